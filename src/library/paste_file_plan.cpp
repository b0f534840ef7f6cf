/*
 * Turns one clipboard entry at a time into an additive plan: which bytes go to which archive path,
 * and which new name each model reference gets. plan_entry_files first settles names, then plans
 * the model files, then the related folders, whose new names come from the mapping that the first
 * step filled. The plan and the PasteNames are shared by successive calls, so an entry sees the
 * names and paths taken by those before it. Nothing is written to the library here;
 * update_file_references later applies an entry's mapping to its element tree.
 */
#include "library/paste_file_plan.h"

#include "app/text.h"
#include "library/console.h"
#include "library/content_references.h"
#include "library/unique_file_name.h"

namespace kolmo {

namespace {

QString entry_caption(const xml::ElementPtr& elem) {
    const QString caption = strip(elem->get(u"Caption"));
    return caption.isEmpty() ? QStringLiteral("(элемент)") : caption;
}

// The archive path the plan may write: below "Content/", no absolute path, drive, or empty, "." or
// ".." component.
bool writable_path(const QString& archive_path) {
    return _checked_pending_archive_path(archive_path).has_value();
}

} // namespace

// The order of the steps matters: assign fills the mapping that the folder loop reads, and
// plan_file adds each accepted path to names.existing_names so that later files see it. An entry
// without an element returns at once and leaves no mapping under its index.
void plan_entry_files(PasteFilePlan& plan, PasteNames& names, qsizetype index, const ClipboardEntry& entry) {
    if (!entry.xml_element)
        return;
    const QString cap = entry_caption(entry.xml_element);
    EntryFileMapping mapping;
    QHash<QString, QString> assigned;   // key (lower-cased logical form) -> assigned name

    // The name a reference gets in the target, the same for every reference of this entry with the key.
    const auto assign = [&](const QString& written) -> std::optional<QString> {
        const QString logical = normalise_model_reference(written);
        if (logical.isEmpty())
            return std::nullopt;
        // The key ignores letter case, so "Pump.3ds" and "Content\PUMP.3ds" share one name,
        // generated from whichever spelling came first.
        const QString key = lower(logical);
        QString name = assigned.value(key);
        if (name.isEmpty()) {
            name = _generate_unique_filename(logical, names.reserved_model_names);
            assigned.insert(key, name);
            // Reserved at once, so a different reference of this entry, or a later entry using the
            // same PasteNames, cannot be given this name.
            names.reserve_model_name(name);
            if (name != logical)
                ++plan.files_renamed;
        }
        // Both spellings are recorded when either differs from the name. With "Pump.3ds" free, a
        // reference written "Content\Pump.3ds" maps to "Pump.3ds" and so does the logical form; a
        // reference already equal to its name adds nothing, so the mapping may stay empty.
        if (name != written || name != logical) {
            mapping.insert(written, name);
            mapping.insert(logical, name);
        }
        return name;
    };

    // Plans one file unless its path could leave Content/ or is taken (in the target or planned).
    const auto plan_file = [&](QList<PasteFile>& list, const QString& archive_path, const QByteArray& bytes) {
        if (!writable_path(archive_path)) {
            console_line(QStringLiteral("[Paste] Пропущен файл с недопустимым путём: ") + archive_path);
            ++plan.files_unsafe;
            return false;
        }
        // existing_names holds lower-cased archive paths, so "Content/Pump.3ds" is looked up as
        // "content/pump.3ds". A taken path is skipped silently, unlike an unsafe one, which is
        // reported and counted.
        const QString key = lower(archive_path);
        if (names.existing_names.contains(key))
            return false;
        list.append({archive_path, bytes});
        names.existing_names.insert(key);
        return true;
    };

    // Names are given in reference order before any file is planned, so a reference whose file was
    // not copied still gets its name and mapping. Without listed references the file names take
    // their place.
    QStringList references = entry.model_references;
    if (references.isEmpty())
        for (const CopiedFile& file : entry.content_files)
            references.append(file.first);
    for (const QString& reference : std::as_const(references))
        assign(reference);

    for (const CopiedFile& file : entry.content_files) {
        const std::optional<QString> name = assign(file.first);
        if (!name)
            continue;
        // The counter follows plan_file's answer, so a file left out for its path or as already
        // present is not counted as copied.
        if (plan_file(plan.files_to_write, QStringLiteral("Content/") + *name, file.second))
            ++plan.files_copied;
    }

    if (!entry.content_folders.isEmpty())
        console_line(QStringLiteral("[Paste] Entry '") + cap + QStringLiteral("': найдено ") +
                     QString::number(entry.content_folders.size()) + QStringLiteral(" папок с вложениями"));
    for (const CopiedFolder& folder : entry.content_folders) {
        // The folder follows its model's new name. A reference that the mapping does not hold
        // keeps its own name.
        const QString new_folder_name = mapping.value(folder.reference, folder.reference);
        // The folder's files begin with its name, in any letter case (the copy matched them so): the
        // leading component is replaced, never a deeper occurrence.
        const QString prefix = folder.reference + QLatin1Char('/');
        QStringList archive_paths;
        qsizetype unsafe = 0;
        for (const CopiedFile& file : folder.files) {
            QString relative = file.first;
            // With reference "Pump.3ds" and a new name N, "pump.3DS/doc/a.pdf" becomes
            // "N/doc/a.pdf". A path that does not begin with the folder's name is kept unchanged.
            if (lower(QStringView(relative).left(prefix.size())) == lower(prefix))
                relative = new_folder_name + QLatin1Char('/') + relative.mid(prefix.size());
            archive_paths.append(QStringLiteral("Content/") + relative);
            unsafe += writable_path(archive_paths.last()) ? 0 : 1;
        }
        // A folder of which nothing may be written is not announced; its files are told as left out.
        if (folder.files.isEmpty() || unsafe < folder.files.size())
            console_line(QStringLiteral("[Paste] Папка: ") + folder.reference + QStringLiteral(" -> ") + new_folder_name +
                         QStringLiteral(", файлов: ") + QString::number(folder.files.size()));
        // Only an accepted file adds to folder_of_file, which keeps that list parallel to
        // folders_to_write. The number stored is folders_copied before its increment, so the first
        // folder's files get 0.
        for (qsizetype i = 0; i < folder.files.size(); ++i) {
            if (plan_file(plan.folders_to_write, archive_paths[i], folder.files[i].second)) {
                plan.folder_of_file.append(plan.folders_copied);
                console_line(QStringLiteral("[Paste] Добавлен файл: ") + archive_paths[i]);
            }
        }
        // Counted even when no file of the folder was accepted, so folder numbers may have gaps in
        // folder_of_file.
        ++plan.folders_copied;
    }
    plan.entry_file_mappings.insert(index, mapping);
}

void update_file_references(const xml::ElementPtr& el, const EntryFileMapping& mapping) {
    if (mapping.isEmpty())
        return;
    // Looks up the text as written first, then its logical form: "/content/Pump.3ds" may be
    // unknown, yet "Pump.3ds" is found. Both lookups heed letter case. An empty result means no
    // replacement, and the callers then leave the value alone.
    const auto replacement = [&](const QString& value) -> QString {
        if (const auto it = mapping.constFind(value); it != mapping.cend())
            return *it;
        return mapping.value(normalise_model_reference(value));
    };
    for (const xml::ElementPtr& e : el->iter()) {
        for (const QString& attribute : {QStringLiteral("Content"), QStringLiteral("ModelFileName")}) {
            const std::optional<QString> value = e->attr(attribute);
            if (!value)
                continue;
            if (const QString r = replacement(*value); !r.isEmpty())
                e->set(attribute, r);
        }
        if (const xml::ElementPtr content = e->find(u"Content"))
            if (const QString r = replacement(content->text()); !r.isEmpty())
                content->setText(r);
    }
}

} // namespace kolmo
