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

OrderPositions::OrderPositions(const QList<OrderEntry>& order) {
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Any other kind matches nothing; a later repeat overwrites an earlier one.
        if (order[i].kind == ORDER_KIND_TAG)
            by_tag_.insert(order[i].key, i);
        else if (order[i].kind == ORDER_KIND_NAME)
            by_name_.insert(order[i].key, i);
    }
}

std::optional<qsizetype> OrderPositions::of_tag(const QString& tag) const {
    const auto it = by_tag_.constFind(tag);
    return it == by_tag_.cend() ? std::nullopt : std::optional(*it);
}

std::optional<qsizetype> OrderPositions::of_name(const QString& name_key) const {
    const auto it = by_name_.constFind(name_key);
    return it == by_name_.cend() ? std::nullopt : std::optional(*it);
}

bool _reorder_properties_in_element(const xml::ElementPtr& elem, const QList<OrderEntry>& order, bool prefer_tag) {
    return _reorder_properties_in_element(elem, OrderPositions(order), prefer_tag);
}

bool _reorder_properties_in_element(const xml::ElementPtr& elem, const OrderPositions& positions, bool prefer_tag) {
    const xml::ElementPtr container = elem ? elem->find(u"Properties") : nullptr;
    if (!container)
        return false;
    QList<xml::ElementPtr> props;
    for (const xml::ElementPtr& child : container->children())
        if (child->tag() == u"Property")
            props.append(child);
    if (props.isEmpty())
        return false;
    auto position_of = [&](const xml::ElementPtr& prop) -> qsizetype {
        if (prefer_tag) {
            const QString tag = strip(prop->get(u"Tag"));
            if (!tag.isEmpty())
                if (const std::optional<qsizetype> at = positions.of_tag(tag))
                    return *at;
        }
        return positions.of_name(_normalized_xml_prop_name(prop->get(u"Name"))).value_or(UNPLACED);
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
    // The text between the children keeps its place, so the container's layout stays as it was;
    // the texts themselves move, never copied.
    QList<xml::SharedText> tails;
    tails.reserve(children.size());
    for (const xml::ElementPtr& child : children)
        tails.append(child->sharedTail());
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
