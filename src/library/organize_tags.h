#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

#include <optional>

// The organize dialog's view of its elements' tags. A tag here is a property's whole Tag text,
// trimmed and compared exactly (a value-editor description after the semantic tag is part of it).
namespace kolmo::organize {

struct OrganizeTag {
    QString tag;
    QString group;          // the trimmed text before the first "|" of the Name; empty without "|"
    QString display_name;   // the parameter name, else the whole name, else the tag
};

// One record per distinct tag in order of first occurrence (elements in order, properties in document
// order); the first property carrying a tag fixes its group and display name.
QList<OrganizeTag> collect_available_tags(const QList<xml::ElementPtr>& elements);

// The trimmed Value of the element's first property whose trimmed Tag is tag; empty text when none.
QString get_tag_value(const xml::ElementPtr& elem, const QString& tag);

// The catalogue as a level's choices: by lower-cased display name, then lower-cased tag, in code-point
// order.
QList<OrganizeTag> level_choices(QList<OrganizeTag> catalogue);
// "display name - [tag]".
QString level_choice_text(const OrganizeTag& tag);

// The tag a level row names: its current entry's tag, else the tag a typed "… - [tag]" text names;
// nothing when neither gives a non-empty tag.
std::optional<QString> level_tag(const QString& current_data, const QString& current_text);

} // namespace kolmo::organize
