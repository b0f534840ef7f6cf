#include "params/property_order.h"

#include "app/text.h"
#include "params/param_index.h"

#include <QHash>

#include <algorithm>

namespace kolmo {

namespace {
constexpr qsizetype UNPLACED = 1000000000;
} // namespace

QString _normalized_xml_prop_name(const QString& xml_name) { return _normalized_param_key(xml_name); }

bool _reorder_properties_in_element(const xml::ElementPtr& elem, const QList<OrderEntry>& order, bool prefer_tag) {
    const xml::ElementPtr container = elem ? elem->find(u"Properties") : nullptr;
    if (!container)
        return false;
    QList<xml::ElementPtr> props;
    for (const xml::ElementPtr& child : container->children())
        if (child->tag() == u"Property")
            props.append(child);
    if (props.isEmpty())
        return false;
    QHash<std::pair<QString, QString>, qsizetype> position;
    for (qsizetype i = 0; i < order.size(); ++i)
        position.insert({order[i].kind, order[i].key}, i);   // the last duplicate wins
    auto position_of = [&](const xml::ElementPtr& prop) {
        if (prefer_tag) {
            const QString tag = strip(prop->get(u"Tag"));
            if (!tag.isEmpty())
                if (const auto it = position.constFind({ORDER_KIND_TAG, tag}); it != position.constEnd())
                    return *it;
        }
        return position.value({ORDER_KIND_NAME, _normalized_xml_prop_name(prop->get(u"Name"))}, UNPLACED);
    };
    // One sort over (position, index among the properties): no two keys are equal, so properties
    // of one position keep their document order.
    QList<std::pair<qsizetype, qsizetype>> keys;
    keys.reserve(props.size());
    for (qsizetype i = 0; i < props.size(); ++i)
        keys.append({position_of(props[i]), i});
    std::sort(keys.begin(), keys.end());
    bool same = true;
    for (qsizetype i = 0; i < keys.size() && same; ++i)
        same = keys[i].second == i;
    if (same)
        return false;
    const QList<xml::ElementPtr> children = container->children();
    // The text between the children keeps its place, so the container's layout stays as it was.
    QStringList tails;
    tails.reserve(children.size());
    for (const xml::ElementPtr& child : children)
        tails.append(child->tail());
    container->clearChildren();
    for (const xml::ElementPtr& child : children)
        if (child->tag() != u"Property")
            container->appendNew(child);
    for (const auto& [pos, index] : keys)
        container->appendNew(props[index]);
    for (qsizetype i = 0; i < children.size(); ++i)
        container->child(i)->setTail(tails[i]);
    return true;
}

} // namespace kolmo
