#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo::test {

// One <Property> to build; an absent field leaves its attribute out.
struct PropFields {
    std::optional<QString> name = std::nullopt;
    std::optional<QString> value = std::nullopt;
    std::optional<QString> tag = std::nullopt;
};

// An <Item> with the given Guid and Caption (absent ones left out) and one <Properties> child
// holding the properties in order.
xml::ElementPtr make_item(const std::optional<QString>& guid, const std::optional<QString>& caption,
                          const QList<PropFields>& props = {});

// Appends a <Property> to the item's first <Properties> (created when missing).
xml::ElementPtr add_property(const xml::ElementPtr& item, const PropFields& prop);

// The <Body> of a library document given as text; a fixture that does not parse stops the test.
xml::ElementPtr body_of(const QString& xml);

// The Guid attribute of each element, in order.
QStringList guids_of(const QList<xml::ElementPtr>& elements);

// The item's first <Properties> child's direct <Property> children.
QList<xml::ElementPtr> properties_of(const xml::ElementPtr& item);

} // namespace kolmo::test
