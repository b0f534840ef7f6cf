#pragma once
#include "library/xml_element.h"
#include "params/ordered_map.h"
#include "params/property_order.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What the property order dialog shows and reads back, free of widgets: the key statistics of its
// elements, the groups and rows of its order tree, and the order and template read from the rows.
namespace kolmo {

// Sets are kept as the keys of ordered maps, first met first, so that ties of the lower-cased
// orderings below fall the same way on every run.
struct TagKeyInfo {
    OrderedMap<QString, int> groups;      // group title -> properties with this tag there
    OrderedMap<QString, bool> params;     // non-empty parameter names
    OrderedMap<QString, bool> xml_names;  // raw Name texts, the empty one included
};

struct NameKeyInfo {
    QString group;
    QString param;
};

struct PropertyKeyInfo {
    OrderedMap<QString, TagKeyInfo> tag_info;     // trimmed Tag text -> its uses
    OrderedMap<QString, NameKeyInfo> name_info;   // normalised Name of untagged properties
};

// (group title, parameter name) of a raw Name, neither trimmed; NO_GROUP_TITLE without a group.
std::pair<QString, QString> _split_name(const QString& xml_name);

// One pass over the first <Properties> of every element.
PropertyKeyInfo _build_key_info(const QList<xml::ElementPtr>& elements);

// One row of the order tree: a tag row has its tag, a name row only its XML name key.
struct OrderTreeRow {
    QString param;
    QString tag;
    QString xml_name;
    bool operator==(const OrderTreeRow&) const = default;
};

struct OrderTreeGroup {
    QString title;
    QList<OrderTreeRow> rows;
    bool operator==(const OrderTreeGroup&) const = default;
};

// The tree's groups: the template's groups and entries first (keys no element has give no row), then
// every other tag under the group that carries it most often, then every other untagged name under
// its own group; tags and names by lower-cased text in code-point order.
QList<OrderTreeGroup> _order_tree_groups(const PropertyKeyInfo& info, const std::optional<PropertyOrderTemplate>& order_template);

// A group title as the tree shows it, and the (tag cell, XML name cell) of each of its rows.
struct OrderTreeReading {
    QString title;
    QList<std::pair<QString, QString>> cells;
};

// Top to bottom: a row with a trimmed tag gives a "tag" entry, else one with a trimmed XML name a
// "name" entry keyed by its normalised name, else nothing. An empty title reads as NO_GROUP_TITLE.
QList<OrderEntry> _collect_order(const QList<OrderTreeReading>& tree);
// The same entries grouped, one pair per group, empty groups included.
PropertyOrderTemplate _collect_template(const QList<OrderTreeReading>& tree);

} // namespace kolmo
