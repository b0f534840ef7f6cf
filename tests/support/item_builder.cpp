/*
 * Builds and reads small library XML trees for tests. Items are made directly as elements, or a
 * whole document is parsed from text, and the readers then pull out properties or GUIDs for
 * comparison.
 */
#include "support/item_builder.h"

#include "library/xml_parse.h"

namespace kolmo::test {

xml::ElementPtr add_property(const xml::ElementPtr& item, const PropFields& prop) {
    xml::ElementPtr props = item->find(u"Properties");
    if (!props)
        props = item->sub(QStringLiteral("Properties"));
    xml::ElementPtr p = props->sub(QStringLiteral("Property"));
    // Presence is tested, not emptiness: a value set to the empty text still writes Value="",
    // which differs from having no Value at all.
    if (prop.name)
        p->set(QStringLiteral("Name"), *prop.name);
    if (prop.value)
        p->set(QStringLiteral("Value"), *prop.value);
    if (prop.tag)
        p->set(QStringLiteral("Tag"), *prop.tag);
    return p;
}

xml::ElementPtr make_item(const std::optional<QString>& guid, const std::optional<QString>& caption,
                          const QList<PropFields>& props) {
    xml::ElementPtr item = xml::Element::create(QStringLiteral("Item"));
    if (caption)
        item->set(QStringLiteral("Caption"), *caption);
    if (guid)
        item->set(QStringLiteral("Guid"), *guid);
    // Made even when props is empty, so an item without properties still carries an empty
    // <Properties>. The add_property calls below find this one and do not create another.
    item->sub(QStringLiteral("Properties"));
    for (const PropFields& p : props)
        add_property(item, p);
    return item;
}

QList<xml::ElementPtr> properties_of(const xml::ElementPtr& item) {
    xml::ElementPtr props = item->find(u"Properties");
    return props ? props->findAll(u"Property") : QList<xml::ElementPtr>();
}

xml::ElementPtr body_of(const QString& xml) {
    auto root = xml::parse_xml_bytes(xml.toUtf8());
    if (!root)
        qFatal("fixture does not parse: %s", qPrintable(root.error()));
    // A document that parses but has no <Body> gives null here and does not stop the test.
    return (*root)->find(u"Body");
}

QStringList guids_of(const QList<xml::ElementPtr>& elements) {
    QStringList out;
    for (const auto& e : elements)
        out << e->get(u"Guid");
    return out;
}

} // namespace kolmo::test
