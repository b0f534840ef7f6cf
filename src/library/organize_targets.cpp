/*
 * Lists the places elements can be moved to, as rows for a tree: a root for each library with a
 * body, then its folders. A stack drives the walk, and each entry carries the row of its parent,
 * so a row is always written before the rows that point to it. The library's meta goes into every
 * row, so a chosen folder also tells which library it belongs to.
 */
#include "library/organize_targets.h"

#include "library/item_children.h"

#include <QSet>

namespace kolmo::organize {

namespace {

const QString FOLDER_ICON = QStringLiteral("📁 ");

QList<xml::ElementPtr> candidates(const xml::ElementPtr& parent) {
    QList<xml::ElementPtr> out;
    for (const xml::ElementPtr& child : parent->children())
        if (child->tag() == u"Items")
            for (const xml::ElementPtr& item : child->children())
                if (item->tag() == u"Item")
                    out.append(item);
    for (const xml::ElementPtr& child : parent->children())
        if (child->tag() == u"Item")
            out.append(child);
    return out;
}

} // namespace

QList<TargetFolderRow> target_folder_rows(const QList<SourceMetaPtr>& sources) {
    QList<TargetFolderRow> rows;
    for (const SourceMetaPtr& meta : sources) {
        if (!meta || !meta->body)
            continue;
        rows.append({-1, FOLDER_ICON + meta->filename + QStringLiteral(" (корень)"), meta->body, meta});
        // Made anew for each library, so ids are compared only within one document.
        QSet<quint64> placed;
        // Depth first without recursion: however deep the folders nest, the stack stays flat.
        struct Pending {
            xml::ElementPtr item;
            qsizetype parent_row;
        };
        QList<Pending> stack;
        auto push_folders = [&](const xml::ElementPtr& parent, qsizetype parent_row) {
            const QList<xml::ElementPtr> found = candidates(parent);
            // Pushed backwards so that the first candidate is taken first, and its whole subtree
            // is written before its next sibling.
            for (auto it = found.crbegin(); it != found.crend(); ++it)
                stack.append({*it, parent_row});
        };
        push_folders(meta->body, rows.size() - 1);
        while (!stack.isEmpty()) {
            const Pending p = stack.takeLast();
            // Children are pushed only after this test, so skipping an Item that is not a folder
            // also leaves out any folders nested in it.
            if (placed.contains(p.item->id()) || !is_folder_elem(*p.item))
                continue;
            placed.insert(p.item->id());
            const QString caption = p.item->get(u"Caption");
            rows.append({p.parent_row, FOLDER_ICON + (caption.isEmpty() ? QStringLiteral("(без имени)") : caption), p.item, meta});
            push_folders(p.item, rows.size() - 1);
        }
    }
    return rows;
}

} // namespace kolmo::organize
