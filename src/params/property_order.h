#pragma once
#include "library/xml_element.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The order of an element's parameters by a template of groups and parameters. A parameter is named
// by its tag (the whole trimmed Tag text, compared exactly) or, without a tag, by its full name
// "Группа|Параметр".
namespace kolmo {

class ProgressSink;

inline const QString ORDER_KIND_TAG = QStringLiteral("tag");
inline const QString ORDER_KIND_NAME = QStringLiteral("name");

// One wanted position: kind "tag" or "name", its key, and the group title it was listed under.
struct OrderEntry {
    QString kind;
    QString key;
    QString group;
    bool operator==(const OrderEntry&) const = default;
};

// The arrangement kept for the next opening: each group title with its (kind, key) entries.
using PropertyOrderTemplate = QList<std::pair<QString, QList<std::pair<QString, QString>>>>;

// "Группа|Параметр" of a stored Name: empty stays empty, a name with "|" stays as it is, any other
// gets NO_GROUP_TITLE and "|" in front. Nothing is trimmed.
QString _normalized_xml_prop_name(const QString& xml_name);

// The position of each (kind, key) in an order, the last of repeated ones; worked out once for a run
// over many elements.
class OrderPositions {
public:
    explicit OrderPositions(const QList<OrderEntry>& order);
    std::optional<qsizetype> of_tag(const QString& tag) const;
    std::optional<qsizetype> of_name(const QString& name_key) const;

private:
    QHash<QString, qsizetype> by_tag_;
    QHash<QString, qsizetype> by_name_;
};

// Puts the element's first <Properties>' <Property> children into the order's positions: by tag first
// when prefer_tag and the property has one, else by full name; the last duplicate entry wins;
// unmatched ones follow in their order; other children of <Properties> stand first. The same element
// objects are re-attached. False, changing nothing, without <Properties> or <Property> children or
// when the order is already so. The caller re-indexes the changed elements.
bool _reorder_properties_in_element(const xml::ElementPtr& elem, const QList<OrderEntry>& order, bool prefer_tag);
bool _reorder_properties_in_element(const xml::ElementPtr& elem, const OrderPositions& positions, bool prefer_tag);

// The same for elements[begin, end), a long run split over several threads: changed[i - begin]
// tells whether elements[i] changed. An element listed twice within the run is reordered at its
// first place only, as one element after the other would leave it. Should one throw, the flags
// still tell what the others changed, and the first exception goes on.
void _reorder_properties_in_elements(const QList<xml::ElementPtr>& elements, qsizetype begin, qsizetype end,
                                     const OrderPositions& positions, bool prefer_tag, std::vector<char>& changed);

// The same over all the elements, by blocks that grow from one element, so that a cancel is seen
// right after the start, to a size several threads share. Before each block `progress` is asked to
// stop and told where the run is, with its label "Элемент i/N…" at most every 40 ms. `reordered`
// gets each element that changed, in order, also those of a block that threw before the exception
// goes on. False when the run was cancelled.
bool _reorder_properties_by_blocks(const QList<xml::ElementPtr>& elements, const OrderPositions& positions,
                                   bool prefer_tag, ProgressSink* progress, QList<xml::ElementPtr>& reordered);

} // namespace kolmo
