#include "params/props_paste_apply.h"

namespace kolmo {

namespace {

xml::ElementPtr pasted_property(const PropertyAttributes& source) {
    xml::ElementPtr prop = xml::Element::create(QStringLiteral("Property"));
    prop->reserveAttributes(source.size());
    for (const xml::Attribute& a : source)
        if (a.first != u"Tag" || !a.second.isEmpty())
            prop->addAttribute(a.first, a.second);
    return prop;
}

} // namespace

void _apply_props_paste_operations(xml::Element& props_node, const QList<PropsPasteOperation>& operations) {
    for (const PropsPasteOperation& op : operations) {
        // The first record of the name marks where the pasted ones go.
        const QList<xml::ElementPtr> children = props_node.children();
        qsizetype insert_at = children.size();
        QList<qsizetype> matching;
        for (qsizetype i = 0; i < children.size(); ++i) {
            const xml::Element& child = *children[i];
            if (child.tag() == u"Property" && child.get(u"Name") == op.name) {
                if (matching.isEmpty())
                    insert_at = i;
                matching.append(i);
            }
        }
        // From the back, so the positions still to be taken stay valid; all lie at or after insert_at.
        for (qsizetype n = matching.size() - 1; n >= 0; --n)
            props_node.takeAt(matching[n]);
        for (const PropertyAttributes& source : op.sources)
            props_node.insert(insert_at++, pasted_property(source));
    }
}

} // namespace kolmo
