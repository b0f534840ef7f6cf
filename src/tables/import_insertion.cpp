/*
 * Turns import records into elements of the library tree and words the result for the user.
 * Insertion runs in record order and keeps a running count, so the records done are always an
 * unbroken run from the start. files_of_inserted relies on that to cut the file plan down to those
 * records after a cancel or an error.
 */
#include "tables/import_insertion.h"

#include "library/xml_structure.h"
#include "tables/import_element_build.h"

#include <algorithm>

namespace kolmo::tables {

QString import_insert_label(qsizetype i, qsizetype total) {
    // Multiplying before the integer division keeps the percentage: 3 of 4 gives 300 / 4 = 75. A
    // total of 0 shows 0%.
    return QStringLiteral("Добавление элементов… %1%  (%2/%3)").arg(total > 0 ? i * 100 / total : 0).arg(i).arg(total);
}

void insert_imported_elements(const QList<const ImportedElementData*>& records, const xml::ElementPtr& body,
                              qsizetype& inserted, ProgressSink* progress) {
    ImportFolderChains chains;
    const qsizetype total = records.size();
    inserted = 0;
    for (qsizetype i = 0; i < total; ++i) {
        if (progress) {
            // The sink gets the records already done, the label the one about to be made: for the
            // third of four, 2 and "75%  (3/4)". A cancel seen after this leaves the earlier
            // elements in the tree.
            progress->step(i, total, import_insert_label(i + 1, total));
            if (progress->cancelled())
                break;
        }
        const ImportedElementData& record = *records[i];
        // Built before the folder is looked up, so a throw here creates no folder for this record.
        const xml::ElementPtr element = _create_element_from_data(record);
        xml::ElementPtr folder = body;
        if (!record.lib_path.isEmpty()) {
            QString path = record.lib_path;
            path.replace(u'\\', u'/');
            folder = chains.find_or_create_folder_path(body, path.split(u'/'));
        }
        _append_child_item_like_existing(folder, element);
        // Counted only once appended, so a throw above leaves the count at the records really in
        // the tree.
        ++inserted;
    }
}

QList<FileToCopy> files_of_inserted(const QList<FileToCopy>& files, qsizetype inserted) {
    QList<FileToCopy> out;
    for (const FileToCopy& file : files)
        if (file.record < inserted)
            out.append(file);
    return out;
}

QString import_report_text(qsizetype added, bool is_libx, qsizetype pending_files,
                           const QList<FileNotCopied>& not_copied) {
    QString text = QStringLiteral("Добавлено элементов: %1").arg(added);
    if (is_libx && pending_files > 0)
        text += QStringLiteral("\n\nФайлов для добавления в архив: %1\n⚠️ Сохраните библиотеку (Ctrl+S), чтобы "
                               "записать файлы моделей в архив.")
                    .arg(pending_files);
    if (!not_copied.isEmpty()) {
        // A box stays readable: the first few are named, the rest counted.
        constexpr qsizetype SHOWN = 20;
        text += QStringLiteral("\n\nНе скопированы файлы: %1").arg(not_copied.size());
        for (qsizetype i = 0; i < std::min(not_copied.size(), SHOWN); ++i)
            text += QStringLiteral("\n• ") + not_copied[i].name + QStringLiteral(" — ") + not_copied[i].reason;
        // With 23 files refused, 20 are named and the last line counts 3 more.
        if (not_copied.size() > SHOWN)
            text += QStringLiteral("\n… и ещё %1").arg(not_copied.size() - SHOWN);
    }
    return text;
}

} // namespace kolmo::tables
