/*
 * Merges the clipboard's type definitions into the target's catalogue and renumbers the elements
 * that use them. A Type is the position of its definition among the catalogue's Item children, so
 * merge_krvt_types yields a map from old to new position text, and update_types applies that map
 * to a pasted tree. Existing entries are never moved, which keeps the Types already used in the
 * target valid.
 */
#include "library/paste_type_merge.h"

namespace kolmo {

KrvtTypeMerge merge_krvt_types(const KrvtTypeDefinitions& all_krvt_types, const xml::ElementPtr& target_body,
                               SourceMeta& target_meta) {
    KrvtTypeMerge merge;
    if (all_krvt_types.isEmpty())
        return merge;
    // The body's own StgContext wins over the one the meta names; a new one is created only when
    // both are absent.
    xml::ElementPtr context = target_body->find(u"StgContext");
    if (!context)
        context = target_meta.stg_context;
    if (!context)
        context = target_body->sub(QStringLiteral("StgContext"));
    xml::ElementPtr types = context->find(u"types");
    if (!types) {
        types = context->sub(QStringLiteral("types"));
        types->set(QStringLiteral("aType"), QStringLiteral("0"));
    } else if (!types->hasAttribute(u"aType")) {
        types->set(QStringLiteral("aType"), QStringLiteral("0"));
    }

    // Positions count Item children only, since other tags take no number. Where a title or id
    // occurs twice, the later entry is the one found.
    QHash<QString, int> title_to_index;
    QHash<QString, int> id_to_index;
    int item_count = 0;
    for (const xml::ElementPtr& entry : types->children()) {
        if (entry->tag() != u"Item")
            continue;
        if (const QString title = entry->get(u"title"); !title.isEmpty())
            title_to_index.insert(title, item_count);
        if (const QString id = entry->get(u"id"); !id.isEmpty())
            id_to_index.insert(id, item_count);
        ++item_count;
    }

    for (const auto& [old_idx, definition] : all_krvt_types) {
        const QString type_id = definition.xml ? definition.xml->get(u"id") : QString();
        // With A and B in the catalogue at 0 and 1, a clipboard type "5" titled B maps "5" to "1";
        // an unknown C is appended and gets "2". Empty titles and ids never match.
        if (const auto t = title_to_index.constFind(definition.title); !definition.title.isEmpty() && t != title_to_index.cend()) {
            merge.old_to_new_index.insert(old_idx, QString::number(*t));
            continue;
        }
        if (const auto i = id_to_index.constFind(type_id); !type_id.isEmpty() && i != id_to_index.cend()) {
            merge.old_to_new_index.insert(old_idx, QString::number(*i));
            continue;
        }
        // Without its XML an unknown type cannot be appended, so its old position gets no mapping.
        if (!definition.xml)
            continue;
        const xml::ElementPtr copy = definition.xml->deepCopy();
        // childCount is taken before the append and counts children of any tag, so it can exceed
        // the Item position used for Type.
        merge.appended.append({types, copy, types->childCount()});
        types->append(copy);
        const int new_idx = item_count++;
        merge.old_to_new_index.insert(old_idx, QString::number(new_idx));
        // Registered at once, so a later clipboard type with the same title or id maps to this
        // copy and is not appended again.
        if (!definition.title.isEmpty())
            title_to_index.insert(definition.title, new_idx);
        if (!type_id.isEmpty())
            id_to_index.insert(type_id, new_idx);
        ++merge.krvt_types_added;
    }
    target_meta.stg_context = context;
    return merge;
}

void update_types(const xml::ElementPtr& el, const QHash<QString, QString>& old_to_new_index) {
    if (old_to_new_index.isEmpty())
        return;
    QList<xml::ElementPtr> stack{el};
    while (!stack.isEmpty()) {
        const xml::ElementPtr e = stack.takeLast();
        // Each visited element is looked up once, so a map that swaps "0" and "1" works without
        // one replacement feeding the next.
        if (const auto it = old_to_new_index.constFind(e->get(u"Type")); e->hasAttribute(u"Type") && it != old_to_new_index.cend())
            e->set(QStringLiteral("Type"), *it);
        QList<xml::ElementPtr> next;
        for (const xml::ElementPtr& child : e->children())
            if (child->tag() == u"Item")
                next.append(child);
        if (const xml::ElementPtr items = e->find(u"Items"))
            for (const xml::ElementPtr& child : items->children())
                if (child->tag() == u"Item")
                    next.append(child);
        // Pushed in reverse because the stack gives back its last element first; the Items are
        // thus visited in document order.
        for (qsizetype i = next.size() - 1; i >= 0; --i)
            stack.append(next[i]);
    }
}

} // namespace kolmo
