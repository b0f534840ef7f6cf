#include "workspace/element_index.h"

#include "workspace/element_walk.h"

#include <QStringList>

namespace kolmo {

namespace {

QString path_segment(const xml::Element& elem) {
    QString segment = elem.get(u"Caption");
    return segment.isEmpty() ? elem.get(u"Guid") : segment;
}

} // namespace

void ElementIndex::clear() {
    all_items_.clear();
    guid_to_element_.clear();
    parents_.clear();
    library_names_.clear();
}

void ElementIndex::build(const QList<BodyWithName>& libraries) {
    clear();
    for (const auto& [body, file_name] : libraries) {
        if (!body)
            continue;
        library_names_.insert(body->id(), file_name);
        walk_library_elements(body, 0, [this](const xml::ElementPtr& elem, const xml::ElementPtr& parent_xml, int,
                                              const QList<xml::ElementPtr>&) {
            parents_.insert(elem->id(), parent_xml);
            const QString guid = elem->get(u"Guid");
            if (!guid.isEmpty())
                guid_to_element_.insert(guid, elem);
            if (elem->tag() == u"Item" && !_is_folder_item(*elem))
                all_items_.append(elem);
            return 0;
        });
    }
}

QString ElementIndex::guid_to_path(const QString& guid) const {
    const xml::ElementPtr elem = guid_to_element_.value(guid);
    if (!elem)
        return {};
    QStringList segments{path_segment(*elem)};
    xml::ElementPtr up = parents_.value(elem->id());
    while (up && !library_names_.contains(up->id())) {
        segments.prepend(path_segment(*up));
        up = parents_.value(up->id());
    }
    if (up)
        segments.prepend(library_names_.value(up->id()));
    return segments.join(QStringLiteral(" > "));
}

} // namespace kolmo
