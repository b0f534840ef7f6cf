#pragma once
#include "library/xml_element.h"
#include "params/props_copy_buffer.h"

#include <QList>
#include <QString>

// Planning a paste of the parameter clipboard into elements, without changing anything. The paste
// never destroys: a pasted record replaces only the target's properties of exactly its full name,
// and a record whose tag key another property of the target holds (or an earlier planned record)
// is left out rather than re-tagging or removing anything.
namespace kolmo {

// The new properties that take the place of the target's properties named `name` (or are added
// when it has none), in buffer order; never empty. The records are shared by every target of one
// plan (implicitly shared lists), so a consumer copies before changing one.
struct PropsPasteOperation {
    QString name;
    QList<PropertyAttributes> sources;
    // The same records as <Property> nodes, made once per plan and never put into a tree: each
    // target gets copies, which share their texts.
    QList<xml::ElementPtr> nodes;
};

struct PropsPasteTarget {
    xml::ElementPtr element;
    QList<PropsPasteOperation> operations;   // in the order of the buffer's names
};

struct PropsPasteStats {
    qsizetype targets = 0;                   // distinct target elements
    qsizetype existing_elements = 0;         // targets where an operation replaces something
    qsizetype existing_group_elements = 0;   // group buffer: targets already holding the group
    qsizetype replaced_records = 0;          // existing properties that give way
    qsizetype added_records = 0;             // records of names the target did not have
    qsizetype inserted_records = 0;          // all new properties
    qsizetype tag_conflicts = 0;             // records left out for their tag key, per target
    bool operator==(const PropsPasteStats&) const = default;
    PropsPasteStats& operator+=(const PropsPasteStats& o) {
        targets += o.targets;
        existing_elements += o.existing_elements;
        existing_group_elements += o.existing_group_elements;
        replaced_records += o.replaced_records;
        added_records += o.added_records;
        inserted_records += o.inserted_records;
        tag_conflicts += o.tag_conflicts;
        return *this;
    }
};

struct PropsPastePlan {
    QList<xml::ElementPtr> targets;          // distinct <Item>s, first-occurrence order
    QList<PropsPasteTarget> plan;            // only targets with operations, in target order
    PropsPasteStats stats;
};

// The group of a full name: the text before the first "|", else NO_GROUP_TITLE. Nothing trimmed.
QString _property_group_name(const QString& full_name);

// Targets are the <Item> elements among `elements` (null and other tags skipped), each object
// once. Names compare exactly; tag keys compare casefolded, and the empty key never conflicts.
PropsPastePlan _build_props_paste_plan(const QList<xml::ElementPtr>& elements, const PropsCopyBuffer& buf);

} // namespace kolmo
