// What a verb was handed, looked up in the document as it stands when the verb runs: dialogs and
// boxes hold elements across turns of the event loop, in which they may be deleted or their
// library closed or replaced. Every verb that writes into what it was handed asks here first.
#include "workspace/library_workspace.h"

namespace kolmo {

StandingTargets LibraryWorkspace::standing_targets(const QList<xml::ElementPtr>& held, HeldBy by) const {
    // Per node of the document met on the way up: whether it lies under a loaded <Body>. Elements
    // mostly share their folders, so most look-ups end at the first parent.
    QHash<quint64, bool> under_body;
    under_body.reserve(set_.sources.size() + held.size() / 8 + 1);
    for (const SourceMetaPtr& meta : set_.sources)
        if (meta->body)
            under_body.insert(meta->body->id(), true);
    QList<quint64> way;
    const auto stands = [&](const xml::ElementPtr& node) {
        if (const auto it = under_body.constFind(node->id()); it != under_body.constEnd())
            return *it;
        way.clear();
        bool found = false;
        for (xml::ElementPtr up = node->parent(); up; up = up->parent()) {
            if (const auto it = under_body.constFind(up->id()); it != under_body.constEnd()) {
                found = *it;
                break;
            }
            way.append(up->id());
        }
        for (const quint64 passed : std::as_const(way))
            under_body.insert(passed, found);
        return found;
    };
    StandingTargets out;
    out.standing.reserve(held.size());
    for (const xml::ElementPtr& node : held) {
        if (!node) {
            ++out.left;
            continue;
        }
        if (by == HeldBy::Guid) {
            if (const QString guid = node->get(u"Guid"); !guid.isEmpty()) {
                if (const xml::ElementPtr now = index_.guid_to_element().value(guid))
                    out.standing.append(now);
                else
                    out.gone.append(node);
                continue;
            }
        }
        (stands(node) ? out.standing : out.gone).append(node);
    }
    out.left += out.gone.size();
    return out;
}

bool LibraryWorkspace::stands(const xml::ElementPtr& node) const {
    return node && standing_targets({node}).left == 0;
}

} // namespace kolmo
