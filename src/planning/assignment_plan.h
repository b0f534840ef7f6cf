#pragma once
#include "library/xml_element.h"
#include "params/tag_key_cache.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

// Adding, editing or renaming one property without leaving a second property of the same tag key
// or the same full name in the element. A plan names live <Property> elements of the planned
// <Properties> node; it is valid only while that node's properties are unchanged.
namespace kolmo {

struct PropertyAssignmentPlan {
    xml::ElementPtr survivor;                         // null when a property is created
    QList<xml::Attribute> updates;                    // Name, Value[, Tag] for the survivor
    QStringList remove_attrs;                         // removed from the survivor before the updates
    QList<xml::ElementPtr> removals;                  // merged into the survivor
    std::optional<QList<xml::Attribute>> create;      // the new property's Name, Value[, Tag]
};

// Планирует добавление/редактирование без создания повторного тега.
// `desired_value` is already the stored value. `source` is the property edited or renamed (a child
// of `props_node`), null when one is added. With `prefer_existing_tag_target` an existing property
// of the desired tag key survives and the source merges into it; otherwise the source survives.
// A refusal gives the reason, starting in lower case, and changes nothing. A planner of many
// elements passes its `tag_keys`, shared by all of them.
std::expected<PropertyAssignmentPlan, QString> _plan_property_assignment(
    const xml::ElementPtr& props_node, const QString& desired_name, const QString& desired_value,
    const QString& desired_tag, const xml::ElementPtr& source = nullptr,
    bool prefer_existing_tag_target = false, TagKeyCache* tag_keys = nullptr);

// Texts written into many properties at once, each stored once: a rename gives thousands of
// properties the same Name. `set` does what Element::set does (in place, else appended).
class SharedTexts {
public:
    void set(xml::Element& e, const QString& name, const QString& value);

private:
    QHash<QPair<const QChar*, qsizetype>, xml::SharedText> texts_;   // by the characters written
};

// Carries a plan out on the node it was made for; never refuses. Returns the property that now
// carries the assignment: the created one or the survivor. A caller applying many plans that
// write the same Name passes `names` to store it once.
xml::ElementPtr _apply_property_assignment_plan(const xml::ElementPtr& props_node,
                                                const PropertyAssignmentPlan& plan, SharedTexts* names = nullptr);

struct CompatibleValue {
    bool compatible = true;    // at most one distinct semantic value
    QString chosen;            // the first filled value, trimmed
    QStringList variants;      // the first text of each distinct value, in order of appearance
};

// Выбирает первое заполненное значение либо сообщает о конфликте.
// `values` pairs a value with the property it comes from (or null).
CompatibleValue _resolve_compatible_property_value(
    const QString& tag, const QList<QPair<QString, xml::ElementPtr>>& values);

// The first attribute of that name as stored, without a copy (empty when there is none): for
// planners that read the Name and Tag of every property of many elements.
const QString& stored_attribute(const xml::Element& e, QStringView name);

// "Caption (GUID)" of an <Item> for lists of affected elements; "Без названия" without a caption.
QString _element_caption_for_message(const xml::ElementPtr& elem);

} // namespace kolmo
