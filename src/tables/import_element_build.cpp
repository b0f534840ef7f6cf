#include "tables/import_element_build.h"

#include "app/constants.h"
#include "app/text.h"
#include "library/xml_structure.h"

namespace kolmo::tables {

std::optional<QString> measure_for_units(const QString& units) {
    static const QList<QPair<QString, QStringList>> table = {
        {QStringLiteral("0"), {"м", "m", "метр", "метры", "meters"}},
        {QStringLiteral("1"), {"см", "cm", "сантиметр", "сантиметры", "centimeters"}},
        {QStringLiteral("2"), {"мм", "mm", "миллиметр", "миллиметры", "millimeters"}},
    };
    const QString key = strip(lower(units));
    for (const auto& [measure, texts] : table)
        if (texts.contains(key))
            return measure;
    return std::nullopt;
}

QString import_caption(const QString& name) {
    QString caption = name;
    return caption.replace(QStringLiteral("#U+002F"), QStringLiteral("_"));
}

xml::ElementPtr _create_element_from_data(const ImportedElementData& data) {
    xml::ElementPtr item = xml::Element::create(QStringLiteral("Item"));
    item->set(QStringLiteral("Guid"), data.guid);
    item->set(QStringLiteral("Caption"), import_caption(data.name));
    const QString model = data.model.isEmpty() ? data.name + QStringLiteral(".3ds") : data.model;
    item->set(QStringLiteral("Content"), model);
    item->set(QStringLiteral("ModelFileName"), model);
    if (const auto measure = measure_for_units(data.units))
        item->set(QStringLiteral("Measure"), *measure);
    xml::ElementPtr props;
    for (const ImportParamGroup& group : data.custom_params) {
        if (group.group == NO_GROUP_TITLE)
            continue;
        for (const ImportParamEntry& entry : group.entries) {
            if (!props) {
                props = item->sub(QStringLiteral("Properties"));
                props->set(QStringLiteral("aType"), QStringLiteral("0"));
            }
            xml::ElementPtr prop = props->sub(QStringLiteral("Property"));
            prop->set(QStringLiteral("Name"), group.group + u'|' + entry.name);
            prop->set(QStringLiteral("Value"), entry.value);
            if (!entry.tag.isEmpty())
                prop->set(QStringLiteral("Tag"), entry.tag);
        }
    }
    if (!data.documents.isEmpty()) {
        xml::ElementPtr docs = item->sub(QStringLiteral("Documents"));
        docs->set(QStringLiteral("aType"), QStringLiteral("0"));
        for (const auto& [doc_name, source] : data.documents)
            docs->sub(QStringLiteral("Documents"))->set(QStringLiteral("Name"), doc_name);
    }
    return item;
}

xml::ElementPtr ImportFolderChains::find_or_create_folder_path(const xml::ElementPtr& parent,
                                                               const QStringList& path_parts) {
    xml::ElementPtr current = parent;
    QString current_path;
    for (const QString& segment : path_parts) {
        if (segment.isEmpty())
            continue;
        current_path = current_path.isEmpty() ? segment : current_path + u'/' + segment;
        if (const auto cached = folders_cache_.constFind(current_path); cached != folders_cache_.cend()) {
            current = *cached;
            continue;
        }
        const xml::ElementPtr container = current->find(u"Items");
        const QString wanted = lower(segment);
        xml::ElementPtr found;
        for (const xml::ElementPtr& candidate : (container ? container : current)->children()) {
            if (candidate->tag() != u"Item" || lower(candidate->get(u"Caption")) != wanted)
                continue;
            const bool has_items = bool(candidate->find(u"Items"));
            const bool has_content =
                !candidate->get(u"Content").isEmpty() || !candidate->get(u"ModelFileName").isEmpty();
            if (has_items || !has_content) {
                found = candidate;
                break;
            }
        }
        if (!found) {
            found = xml::Element::create(QStringLiteral("Item"));
            found->set(QStringLiteral("Caption"), import_caption(segment));
            found->set(QStringLiteral("Guid"), _new_guid());
            found->sub(QStringLiteral("Items"))->set(QStringLiteral("aType"), QStringLiteral("0"));
            (container ? container : _ensure_items_container(current))->append(found);
        }
        folders_cache_.insert(current_path, found);
        current = found;
    }
    return current;
}

} // namespace kolmo::tables
