#include "params/props_paste_apply.h"

#include <optional>

namespace kolmo {

void _apply_props_paste_operations(xml::Element& props_node, const QList<PropsPasteOperation>& operations) {
    // The Name of each child that is a Property, in step with the children: each is read once,
    // however many names are pasted.
    QList<std::optional<QString>> names;
    names.reserve(props_node.childCount() + operations.size());
    for (const xml::ElementPtr& child : props_node.children())
        names.append(child->tag() == u"Property" ? std::optional<QString>(child->get(u"Name")) : std::nullopt);
    for (const PropsPasteOperation& op : operations) {
        // The first record of the name marks where the pasted ones go.
        qsizetype insert_at = names.size();
        QList<qsizetype> matching;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i] && *names[i] == op.name) {
                if (matching.isEmpty())
                    insert_at = i;
                matching.append(i);
            }
        }
        // From the back, so the positions still to be taken stay valid; all lie at or after insert_at.
        for (qsizetype n = matching.size() - 1; n >= 0; --n) {
            props_node.takeAt(matching[n]);
            names.removeAt(matching[n]);
        }
        for (const xml::ElementPtr& node : op.nodes) {
            xml::ElementPtr prop = node->deepCopy();
            names.insert(insert_at, prop->get(u"Name"));
            props_node.insert(insert_at++, prop);
        }
    }
}

} // namespace kolmo
