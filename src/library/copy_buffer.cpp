/*
 * Merges the entries of one copy into a single buffer, words the report about it and counts the
 * elements below a folder. While entries are added, two sets and an index map mirror the merged
 * lists, so duplicates are found without searching them. take() moves the buffer out but leaves
 * those lookups filled, so it must come after the last add().
 */
#include "library/copy_buffer.h"

#include "app/text.h"
#include "library/item_children.h"

namespace kolmo {

void CopyBufferMerge::add(ClipboardEntry entry) {
    for (const CopiedFile& file : std::as_const(entry.content_files))
        if (!files_.contains(file.first)) {
            files_.insert(file.first);
            buffer_.all_content_files.append(file);
        }
    for (const CopiedFolder& folder : std::as_const(entry.content_folders))
        if (!folders_.contains(folder.reference)) {
            folders_.insert(folder.reference);
            buffer_.all_content_folders.append(folder);
        }
    for (const auto& [key, definition] : std::as_const(entry.krvt_types)) {
        const auto it = types_.constFind(key);
        if (it != types_.cend()) {
            // The map holds positions in the merged list: keys A, B and then A again leave A, B in
            // that order, with A's later definition.
            buffer_.all_krvt_types[*it].second = definition;
        } else {
            types_.insert(key, buffer_.all_krvt_types.size());
            buffer_.all_krvt_types.append({key, definition});
        }
    }
    // Moved only now, because the loops above still read the entry's own lists.
    buffer_.entries.append(std::move(entry));
}

// first_caption matters only when there is exactly one entry; closing is joined without a
// separator, so it brings its own punctuation.
QString copy_report_text(const CopyBuffer& buffer, const QString& first_caption, const QString& closing) {
    QString text = buffer.entries.size() == 1
                       ? QStringLiteral("Скопировано: ") + first_caption
                       : QStringLiteral("Скопировано элементов: ") + QString::number(buffer.entries.size());
    if (!buffer.all_content_files.isEmpty())
        text += QStringLiteral(", ") + QString::number(buffer.all_content_files.size()) + QStringLiteral(" файл(ов) модели");
    if (!buffer.all_content_folders.isEmpty())
        text += QStringLiteral(", ") + QString::number(buffer.all_content_folders.size()) +
                QStringLiteral(" вложенных папок");
    if (!buffer.all_krvt_types.isEmpty())
        text += QStringLiteral(", ") + QString::number(buffer.all_krvt_types.size()) + QStringLiteral(" KRVT тип(ов)");
    return text + closing;
}

qsizetype _count_child_items(const xml::ElementPtr& el) {
    qsizetype count = 0;
    // The starting element is treated as a folder without a look at its attributes and is not
    // counted. A folder with two models and a subfolder of three gives 5.
    QList<xml::ElementPtr> folders{el};
    while (!folders.isEmpty()) {
        const xml::ElementPtr folder = folders.takeLast();
        for (const xml::ElementPtr& child : _iter_item_children(folder)) {
            if (strip(child->get(u"Content")).isEmpty() && strip(child->get(u"ModelFileName")).isEmpty())
                folders.append(child);
            else
                ++count;
        }
    }
    return count;
}

} // namespace kolmo
