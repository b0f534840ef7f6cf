/*
 * Turns a list of elements and the chosen levels into rows for a preview tree and a line of
 * totals, moving nothing. Simple mode and an empty level list return early. Otherwise one pass
 * over the elements builds a tree of folders in a flat list of nodes, and a second walk over that
 * tree writes the rows. Elements lacking a value stay out of the tree and come last as a group of
 * their own.
 */
#include "library/organize_preview.h"

#include "library/codepoint_order.h"
#include "library/organize_tags.h"

#include <QHash>

#include <algorithm>

namespace kolmo::organize {

namespace {

constexpr qsizetype SIMPLE_LIMIT = 10;
constexpr qsizetype FOLDER_LIMIT = 5;

QString caption_of(const xml::ElementPtr& elem) {
    return elem->attr(u"Caption").value_or(QStringLiteral("(без имени)"));
}

// The folders of all paths as a tree, so each level is grouped in one pass.
struct Node {
    // Nodes refer to each other by index, because the list of nodes grows while the tree is built
    // and a pointer into it could go stale.
    QHash<QString, qsizetype> child_of;   // name -> index in nodes
    QList<qsizetype> children;
    QString name;
    qsizetype count = 0;                  // elements at or below
    QList<xml::ElementPtr> elements;      // elements of a whole path (last level)
};

class PreviewBuilder {
public:
    explicit PreviewBuilder(LayoutPreview& out) : out_(out) {}

    // Returns the new row's index, which the caller passes back as the parent of the rows below
    // it; rows are only appended, so an index stays right.
    qsizetype add(qsizetype parent, QString name, QString count, bool warning = false) {
        out_.rows.append({parent, std::move(name), std::move(count), warning});
        return out_.rows.size() - 1;
    }
    void add_elements(qsizetype parent, const QList<xml::ElementPtr>& elements, qsizetype limit, const QString& indent) {
        for (qsizetype i = 0; i < elements.size() && i < limit; ++i)
            add(parent, indent + caption_of(elements[i]), QString());
        // With 12 elements and a limit of 10, ten rows are followed by one saying that 2 more
        // exist.
        if (elements.size() > limit)
            add(parent, QStringLiteral("  ... и ещё %1").arg(elements.size() - limit), QString());
    }

private:
    LayoutPreview& out_;
};

} // namespace

LayoutPreview build_layout_preview(const QList<xml::ElementPtr>& elements,
                                   const QList<std::pair<QString, QString>>& levels, bool simple_mode,
                                   const TagValueOf& value_of) {
    LayoutPreview preview;
    PreviewBuilder rows(preview);
    const QString element_indent = QStringLiteral("  📄 ");
    if (simple_mode) {
        const QString n = QString::number(elements.size());
        const qsizetype summary = rows.add(-1, QStringLiteral("Все элементы (%1)").arg(n), n);
        rows.add_elements(summary, elements, SIMPLE_LIMIT, element_indent);
        preview.stats = QStringLiteral("Будет перемещено элементов: ") + n;
        return preview;
    }
    if (levels.isEmpty()) {
        preview.stats = NO_LEVELS_TEXT;
        return preview;
    }

    QList<Node> nodes(1);   // nodes[0] is the root
    QList<xml::ElementPtr> without_param;
    qsizetype paths = 0;
    for (const xml::ElementPtr& elem : elements) {
        // The full path is gathered before the tree is touched, so an element that lacks a later
        // level's value leaves no half path and no count behind.
        QStringList names;
        for (const auto& [tag, prefix] : levels) {
            const QString value = value_of(elem, tag);
            if (value.isEmpty())
                break;
            names.append(prefix + value);
        }
        if (names.size() < levels.size()) {
            without_param.append(elem);
            continue;
        }
        qsizetype at = 0;
        for (const QString& name : names) {
            // Each node on the way is counted before stepping down, and the last one after the
            // loop, so a folder's count covers everything below it. Two elements under A/x and A/y
            // give A 2, x 1 and y 1.
            ++nodes[at].count;
            auto it = nodes[at].child_of.constFind(name);
            qsizetype next;
            if (it == nodes[at].child_of.constEnd()) {
                // The child's index is the size before the append below, so the two must stay in
                // step.
                next = nodes.size();
                nodes[at].child_of.insert(name, next);
                nodes[at].children.append(next);
                Node child;
                child.name = name;
                nodes.append(std::move(child));
            } else {
                next = *it;
            }
            at = next;
        }
        ++nodes[at].count;
        // The first element to reach a last-level folder makes it a new path; later ones there add
        // nothing to the total.
        if (nodes[at].elements.isEmpty())
            ++paths;
        nodes[at].elements.append(elem);
    }

    // Depth first: each folder's row, then its sub-folders or its elements.
    struct Pending {
        qsizetype node;
        qsizetype parent_row;
    };
    QList<Pending> stack;
    auto push_children = [&](qsizetype node, qsizetype parent_row) {
        // Sorts a copy and pushes it backwards, since the stack gives up its last entry first: A
        // and B are pushed as B, A and shown as A, B.
        QList<qsizetype> kids = nodes[node].children;
        std::sort(kids.begin(), kids.end(),
                  [&](qsizetype a, qsizetype b) { return codepoint_less(nodes[a].name, nodes[b].name); });
        for (auto it = kids.crbegin(); it != kids.crend(); ++it)
            stack.append({*it, parent_row});
    };
    push_children(0, -1);
    while (!stack.isEmpty()) {
        const Pending p = stack.takeLast();
        // The reference holds because no node is added during this walk; push_children only grows
        // the stack.
        const Node& node = nodes[p.node];
        const qsizetype row = rows.add(p.parent_row, node.name, QString::number(node.count));
        // Every path in the tree has one name per level, so a node holds either sub-folders or
        // elements, never both.
        if (node.children.isEmpty())
            rows.add_elements(row, node.elements, FOLDER_LIMIT, element_indent);
        else
            push_children(p.node, row);
    }

    if (!without_param.isEmpty()) {
        const qsizetype group = rows.add(-1, NO_PARAM_GROUP_TEXT, QString::number(without_param.size()), true);
        rows.add_elements(group, without_param, FOLDER_LIMIT, QStringLiteral("  "));
    }
    preview.stats = QStringLiteral("Уникальных путей: %1 | Элементов с параметрами: %2 | Без параметров: %3")
                        .arg(paths)
                        .arg(elements.size() - without_param.size())
                        .arg(without_param.size());
    return preview;
}

} // namespace kolmo::organize
