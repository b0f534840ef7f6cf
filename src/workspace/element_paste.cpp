/*
 * Pastes the entries of a copy buffer below a target element, from the first checks and questions
 * to a recorded undo step or a rollback. One ElementPaste serves one paste: run() calls the stages
 * in order, and they hand their results on as members. The entry list must be final before files
 * are planned, since the plan is keyed by an entry's position in it. Files are written first, then
 * KRVT types merged, then copies inserted, because each copy is rewritten with the mappings the
 * earlier stages made. The records of what really changed build the undo command, which serves
 * both the history and the rollback.
 */
#include "workspace/element_paste.h"

#include "app/error.h"
#include "app/text.h"
#include "library/console.h"
#include "library/paste_file_plan.h"
#include "library/paste_guids.h"
#include "library/paste_names.h"
#include "library/paste_type_merge.h"
#include "library/save_report_text.h"
#include "library/xml_structure.h"
#include "undo/paste_asset_writes.h"
#include "undo/paste_elements_command.h"
#include "workspace/library_workspace.h"

#include <QFileInfo>
#include <QSet>

#include <memory>

namespace kolmo {

namespace {

// A caption of nothing but whitespace gets the placeholder too, so a progress label never ends in
// a blank.
QString step_caption(const xml::ElementPtr& elem) {
    const QString caption = strip(elem->get(u"Caption"));
    return caption.isEmpty() ? QStringLiteral("(элемент)") : caption;
}

// A library's name in the report and the history: its file name, else its path's last component.
QString library_name(const SourceMeta* meta, const QString& fallback) {
    if (meta && !meta->filename.isEmpty())
        return meta->filename;
    // A path ending in a slash has an empty last component, so it falls through to the fallback.
    if (meta && !meta->path.isEmpty())
        if (const QString last = QFileInfo(meta->path).fileName(); !last.isEmpty())
            return last;
    return fallback;
}

// Bodies are compared as nodes, not by content: null means that this very <Body> belongs to no
// loaded library.
SourceMetaPtr source_of_body(const LibraryWorkspace& workspace, const xml::ElementPtr& body) {
    for (const SourceMetaPtr& meta : workspace.sources())
        if (meta->body == body)
            return meta;
    return nullptr;
}

// The comment of the archive loaded most recently: what a rewritten archive without its own takes.
QByteArray last_loaded_archive_comment(const LibraryWorkspace& workspace) {
    const QList<SourceMetaPtr>& sources = workspace.sources();
    // Runs from the end, so with an archive, a folder library and a second archive loaded in that
    // order the second archive answers. It answers even when it has no comment: the result is then
    // empty and no older archive is asked.
    for (qsizetype i = sources.size() - 1; i >= 0; --i)
        if (sources[i]->is_libx)
            return sources[i]->zip_comment.value_or(QByteArray());
    return {};
}

// Where a pasted copy goes: the target's first Items, else the target itself when it holds Items
// directly, else a new Items container.
xml::ElementPtr container_for(const xml::ElementPtr& target_elem) {
    // An existing Items wins even when the target also has Item children of its own.
    if (xml::ElementPtr items = target_elem->find(u"Items"))
        return items;
    if (target_elem->find(u"Item"))
        return target_elem;
    return _ensure_items_container(target_elem);
}

} // namespace

// One paste from its intake to its end; the working values pass between the stages as members.
// Outside the unnamed namespace: it rebuilds the workspace's indexes, which only its friends may.
class ElementPaste {
public:
    // Holds references only, so the workspace, the buffer and the dialogs must outlive the paste.
    ElementPaste(LibraryWorkspace& workspace, const CopyBuffer& buffer, ElementPasteUi& ui)
        : ws_(workspace), buffer_(buffer), ui_(ui) {}

    // The order of the stages is the contract: up to write_files neither the libraries nor the
    // disk are touched, so the returns before it need no undo. After it, every way out goes
    // through failed() or finish(), which can take the changes back.
    PasteOutcome run(const xml::ElementPtr& target_elem) {
        if (!resolve_target(target_elem))
            return refused();
        // A default outcome is Stopped: the user declined, and there is nothing to report or take
        // back.
        if (!confirm())
            return {};
        // A working copy: the duplicates question may drop entries from it while the buffer keeps
        // them all for another paste.
        entries_ = buffer_.entries;
        if (entries_.isEmpty()) {
            ui_.refuse(PASTE_BUFFER_EMPTY);
            return refused();
        }
        const SourceMeta* first_source = entries_.first().source_meta.get();
        // The first entry decides for the whole buffer. An entry without a source counts as one
        // with an empty path.
        same_library_ = (first_source ? first_source->path : QString()) == target_meta_->path;
        if (!decide_guids())
            return {};
        // The questions let the events through: the target may have left the libraries meanwhile.
        if (!ws_.stands(target_elem_) || source_of_body(ws_, target_body_) != target_meta_) {
            ui_.refuse(PASTE_NO_TARGET_LIBRARY);
            return refused();
        }
        // From here its progress lets events through: the target stays as found until the end.
        const LibraryWorkspace::VerbHold hold(ws_);
        // Both censuses run over the entries left after the duplicates question, so skipped ones
        // do not reach the closing report.
        missing_models_ = census_missing_models(entries_, target_meta_->path).size();
        unread_files_ = census_unread_files(entries_, target_meta_->path);

        // Every entry takes two steps, one when its files are planned and one when it is inserted:
        // 3 entries make a maximum of 6.
        ui_.open_progress(int(2 * entries_.size()));
        PasteNames names = gather_paste_names(*target_meta_, target_body_, ws_.pending_libx_files());
        plan_files(names);
        // A cancel during planning leaves only a half-made plan in memory, so the outcome says
        // rolled back without any undo.
        if (ui_.cancelled()) {
            ui_.close_progress();
            return {PasteEnd::Cancelled, 0, true};
        }
        const QList<PasteAsset> assets = planned_assets();
        // Asked only of a folder library that has a path, and before the first write, so a refusal
        // leaves the disk as it was.
        if (!target_meta_->is_libx && !target_meta_->path.isEmpty())
            if (const std::optional<QString> refusal = _paste_folder_refusal(target_meta_->path, assets)) {
                ui_.close_progress();
                ui_.refuse(*refusal);
                return refused();
            }
        // Failed file writes are shown as a warning and do not end the paste: the elements still
        // go in.
        write_files(assets);
        try {
            // Must precede insert_entries, which renumbers the type references of the copies by
            // the merge's index map. The types come from the whole buffer, including those of
            // skipped entries.
            merge_ = merge_krvt_types(buffer_.all_krvt_types, target_body_, *target_meta_);
            for (const AppendedKrvtType& type : merge_.appended)
                type_records_.append({type.container, type.element, type.index, nullptr});
            // Also returns normally on a cancel; finish() tells the two apart by asking the dialog
            // again.
            insert_entries();
        } catch (const std::exception& e) {
            return failed(exception_text(e));
        }
        return finish();
    }

private:
    PasteOutcome refused() const { return {PasteEnd::Refused, 0, true}; }

    bool resolve_target(const xml::ElementPtr& target_elem) {
        if (!target_elem) {
            ui_.refuse(PASTE_NO_TARGET_ELEMENT);
            return false;
        }
        target_elem_ = target_elem;
        // The body is found through the workspace's parent index. A target with no body above it
        // is taken as a body itself, and source_of_body then decides whether a loaded library owns
        // it.
        target_body_ = _root_body_for_xml(target_elem, ws_._xml_parent_by_id());
        if (!target_body_)
            target_body_ = target_elem;
        target_meta_ = source_of_body(ws_, target_body_);
        if (!target_meta_ || !ws_.stands(target_elem_)) {
            ui_.refuse(PASTE_NO_TARGET_LIBRARY);
            return false;
        }
        return true;
    }

    // Asks only when the library already holds elements and there is something to paste. An empty
    // buffer passes unasked, so that run() can refuse it with its own message.
    bool confirm() {
        qsizetype existing = 0;
        if (const xml::ElementPtr items = target_body_->find(u"Items"))
            existing = items->iter(u"Item").size();
        if (existing == 0 || buffer_.entries.isEmpty())
            return true;
        qsizetype paste_count = 0;
        // An entry without an XML element counts as one; the others count through their own tree.
        for (const ClipboardEntry& entry : buffer_.entries)
            paste_count += entry.xml_element ? _count_items_in_xml(entry.xml_element) : 1;
        return ui_.confirm(paste_confirmation_text(existing, paste_count));
    }

    // Whether the copies get new GUIDs; false when the paste ends here.
    bool decide_guids() {
        // The census lists positions in entries_, so it is valid only until the list is changed
        // below.
        const GuidCensus census = census_guid_duplicates(target_body_, entries_);
        if (!census.duplicate_entries.isEmpty() && !same_library_) {
            switch (ui_.duplicates(paste_duplicates_text(census.duplicate_entries.size(), census.new_entries.size()))) {
            case DuplicateChoice::Cancel:
                return false;
            // Keeps the entries the census found new, with their own GUIDs: with 5 entries of
            // which 1 and 3 are duplicates, entries 0, 2 and 4 remain and become 0, 1 and 2.
            case DuplicateChoice::Skip: {
                QList<ClipboardEntry> kept;
                kept.reserve(census.new_entries.size());
                for (qsizetype i : census.new_entries)
                    kept.append(entries_[i]);
                entries_ = std::move(kept);
                break;
            }
            case DuplicateChoice::NewGuids:
                generate_new_guids_ = true;
                break;
            }
        } else if (same_library_) {
            // Within one library the originals are still there to clash with, so new GUIDs are
            // made without a question.
            generate_new_guids_ = true;
        } else {
            // No answer differs from No: No pastes with the old GUIDs, no answer ends the paste.
            const std::optional<bool> answer = ui_.new_guids();
            if (!answer)
                return false;
            generate_new_guids_ = *answer;
        }
        // Only the Skip choice can empty the list, when every entry was a duplicate.
        if (entries_.isEmpty()) {
            ui_.information(QStringLiteral("Информация"), PASTE_NOTHING_LEFT);
            return false;
        }
        return true;
    }

    // Takes an entry's progress step; false when the user cancelled before it.
    bool step(const ClipboardEntry& entry, const QString& label) {
        if (ui_.cancelled())
            return false;
        // The counter runs on through both stages: with 3 entries planning shows 1 to 3 and
        // insertion 4 to 6. It moves for an entry without an element too, so the bar still reaches
        // its end.
        ui_.progress_value(++current_step_);
        if (entry.xml_element)
            ui_.progress_label(label + step_caption(entry.xml_element));
        return true;
    }

    void plan_files(PasteNames& names) {
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            if (!step(entries_[i], QStringLiteral("Подготовка файлов: ")))
                return;
            // The position i is the key under which insert_entries later looks up this entry's
            // file mapping, so entries_ must not change from here on.
            plan_entry_files(plan_, names, i, entries_[i]);
        }
    }

    QList<PasteAsset> planned_assets() const {
        QList<PasteAsset> assets;
        for (const QList<PasteFile>* list : {&plan_.files_to_write, &plan_.folders_to_write})
            for (const PasteFile& file : *list)
                assets.append({file.first, file.second});
        return assets;
    }

    // Writes the planned files and keeps in written_assets_ just what arrived, since both the
    // rollback and the report rely on it. The list is taken by value so that it can be moved
    // there.
    void write_files(QList<PasteAsset> assets) {
        console_line(QStringLiteral("[Paste] Итого к записи: %1 файлов модели, %2 файлов из папок")
                         .arg(plan_.files_to_write.size())
                         .arg(plan_.folders_to_write.size()));
        const QString& target_path = target_meta_->path;
        // A library without a path has no place on disk to write to; its elements are inserted all
        // the same.
        if (target_path.isEmpty() || assets.isEmpty())
            return;
        if (target_meta_->is_libx) {
            try {
                _write_paste_assets_to_libx(target_path, assets, last_loaded_archive_comment(ws_), &ws_);
                // Reached only when the archive write did not throw, so a failed one records no
                // file at all.
                written_assets_ = std::move(assets);
            } catch (const std::exception& e) {
                ui_.warning(QStringLiteral("Ошибка"), PASTE_FILES_FAILED + exception_text(e));
            }
            return;
        }
        FolderAssetWrites writes = _write_paste_assets_to_folder(target_path, assets, target_meta_->_library_folder);
        // A folder write can succeed in part: the files that arrived are recorded even when a
        // failure is also reported.
        written_assets_ = std::move(writes.written);
        if (!writes.first_failure.isEmpty())
            ui_.warning(QStringLiteral("Ошибка"), PASTE_FILES_FAILED + writes.first_failure);
    }

    // Makes a fresh copy of each entry, adapts it, appends it and registers it with the workspace.
    // A cancel leaves the loop with the copies so far in place, and finish() takes them back.
    void insert_entries() {
        // The copies are Items, so the target's first Items child cannot change under the loop except
        // by the one this loop creates: it is looked up once, when the first copy goes in.
        xml::ElementPtr container;
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            const ClipboardEntry& entry = entries_[i];
            if (!step(entry, QStringLiteral("Вставка: ")))
                return;
            if (!entry.xml_element)
                continue;
            // The changes below go into the copy, so the buffer's element stays as copied and can
            // be pasted again.
            const xml::ElementPtr copy = entry.xml_element->deepCopy();
            if (generate_new_guids_)
                regenerate_guids(copy);
            if (!merge_.old_to_new_index.isEmpty())
                update_types(copy, merge_.old_to_new_index);
            update_file_references(copy, plan_.entry_file_mappings.value(i));
            if (!container)
                container = container_for(target_elem_);
            // Recorded before the append, while childCount is still the position the copy will
            // get: in a container of 4 children it lands at index 4. After the append the index
            // would be one too high.
            item_records_.append({container, copy, container->childCount(), target_elem_});
            container->append(copy);
            UndoContext& context = ws_;
            // The registered parent is the target element, not the Items container that holds the
            // copy.
            context._set_xml_parent(copy, target_elem_);
            QSet<quint64> new_ids;
            _register_new_recursive(copy, new_ids);
            context._mark_new_elem_ids(new_ids.values(), true);
            ++items_inserted_;
        }
    }

    // Built from the records as they stand, so after a cancel or an exception it covers exactly
    // the part already done. Source names are listed once, in order of first use: entries from A,
    // B, A give A, B.
    std::shared_ptr<PasteElementsCommand> command() const {
        QStringList source_names;
        for (const ClipboardEntry& entry : entries_) {
            const QString name = library_name(entry.source_meta.get(), QStringLiteral("библиотека-источник"));
            if (!source_names.contains(name))
                source_names.append(name);
        }
        return std::make_shared<PasteElementsCommand>(
            &ws_, item_records_, type_records_, QList<PasteRecord>{}, written_assets_, target_meta_->path,
            target_meta_->is_libx, source_names, library_name(target_meta_.get(), QStringLiteral("целевая библиотека")));
    }

    bool has_partial_changes() const {
        return !item_records_.isEmpty() || !type_records_.isEmpty() || !written_assets_.isEmpty();
    }

    // Takes back what the paste changed; true when nothing is left of it.
    bool roll_back(const std::shared_ptr<PasteElementsCommand>& cmd) const { return !has_partial_changes() || cmd->undo(); }

    // Ends a paste that threw. Building the command can throw as well, so it happens inside the
    // try; rolled_back then stays false and the user is told that traces may remain.
    PasteOutcome failed(const QString& message) {
        ui_.close_progress();
        bool rolled_back = false;
        try {
            rolled_back = roll_back(command());
        } catch (const std::exception&) {
        }
        // After a complete rollback the parameter index still matches the libraries and is kept;
        // otherwise it has to be built anew.
        ws_.rebuild(rolled_back ? ParamIndexUpdate::keep() : ParamIndexUpdate::rebuild());
        ui_.warning(QStringLiteral("Ошибка"), message);
        if (!rolled_back)
            ui_.warning(QStringLiteral("Отмена вставки"), PASTE_ROLLBACK_FAILED);
        return {PasteEnd::Failed, 0, rolled_back};
    }

    // The model files and related folders that really reached the target: a failed write reports none.
    void count_written(PasteSummary& summary) const {
        QSet<QString> written;
        for (const PasteAsset& asset : written_assets_)
            written.insert(asset.name);
        // The plan is matched against the names really written, so a planned file that failed is
        // not counted.
        for (const PasteFile& file : plan_.files_to_write)
            summary.files_copied += written.contains(file.first) ? 1 : 0;
        // The plan maps each folder file's position to its folder, and the set counts a folder
        // once: two written files of one folder and one of another give 2.
        QSet<int> folders;
        for (qsizetype i = 0; i < plan_.folders_to_write.size(); ++i)
            if (written.contains(plan_.folders_to_write[i].first))
                folders.insert(plan_.folder_of_file.value(i));
        summary.folders_copied = int(folders.size());
    }

    PasteOutcome finish() {
        // Read once, before the dialog closes. A cancel pressed after the last copy went in still
        // takes the whole paste back.
        const bool was_cancelled = ui_.cancelled();
        ui_.close_progress();
        std::shared_ptr<PasteElementsCommand> cmd;
        try {
            cmd = command();
            if (was_cancelled) {
                const bool rolled_back = roll_back(cmd);
                ws_.rebuild(rolled_back ? ParamIndexUpdate::keep() : ParamIndexUpdate::rebuild());
                if (!rolled_back)
                    ui_.warning(QStringLiteral("Отмена вставки"), PASTE_ROLLBACK_FAILED);
                return {PasteEnd::Cancelled, 0, rolled_back};
            }
            // Recorded, the step brings the indexes along itself.
            if (items_inserted_ > 0)
                ws_.record_executed_command(cmd);
        } catch (const std::exception& e) {
            return failed(exception_text(e));
        }
        // With no element inserted nothing is recorded in the history, but types may have been
        // added, so the command says how the indexes must be updated.
        if (items_inserted_ == 0)
            ws_.rebuild(cmd->index_update(false));
        PasteSummary summary;
        summary.items_inserted = items_inserted_;
        summary.first_caption = entries_.first().xml_element ? entries_.first().xml_element->get(u"Caption") : QString();
        count_written(summary);
        summary.files_renamed = plan_.files_renamed;
        summary.files_unsafe = plan_.files_unsafe;
        summary.missing_models = missing_models_;
        summary.unread_files = unread_files_;
        summary.krvt_types_added = merge_.krvt_types_added;
        ui_.information(QStringLiteral("Готово"), paste_summary_text(summary));
        return {PasteEnd::Done, items_inserted_, false};
    }

    LibraryWorkspace& ws_;
    const CopyBuffer& buffer_;
    ElementPasteUi& ui_;

    xml::ElementPtr target_elem_;
    xml::ElementPtr target_body_;
    SourceMetaPtr target_meta_;
    QList<ClipboardEntry> entries_;
    bool same_library_ = false;
    bool generate_new_guids_ = false;
    qsizetype missing_models_ = 0;
    QStringList unread_files_;
    int current_step_ = 0;
    PasteFilePlan plan_;
    // What reached the target, not what was planned.
    QList<PasteAsset> written_assets_;
    KrvtTypeMerge merge_;
    // Types appended to the library's body, kept apart from the items; their records carry no
    // parent element.
    QList<PasteRecord> type_records_;
    QList<PasteRecord> item_records_;
    int items_inserted_ = 0;
};

QString paste_confirmation_text(qsizetype existing, qsizetype paste_count) {
    return QStringLiteral("В целевой библиотеке уже есть %1 элементов.\nВставить ещё %2 элементов?\n\n"
                          "Не забудьте сохранить библиотеку после вставки.")
        .arg(existing)
        .arg(paste_count);
}

QString paste_duplicates_text(qsizetype dup_count, qsizetype new_count) {
    return QStringLiteral("В целевой библиотеке уже есть %1 элемент(ов) с такими же GUID.\n"
                          "Новых элементов (без дубликатов): %2")
        .arg(dup_count)
        .arg(new_count);
}

QString paste_summary_text(const PasteSummary& s) {
    QString text;
    // One element is named by its caption; any other number, zero included, is given as a count.
    if (s.items_inserted == 1) {
        const QString caption = strip(s.first_caption);
        text = QStringLiteral("Вставлено: ") + (caption.isEmpty() ? QStringLiteral("(без имени)") : caption);
    } else {
        text = QStringLiteral("Вставлено элементов: ") + QString::number(s.items_inserted);
    }
    if (s.files_copied > 0)
        text += QStringLiteral("\nСкопировано файлов моделей: ") + QString::number(s.files_copied);
    if (s.files_renamed > 0)
        text += QStringLiteral("\nПереименовано (конфликт имён): ") + QString::number(s.files_renamed);
    if (s.missing_models > 0)
        text += QStringLiteral("\nСсылок без физического файла модели: ") + QString::number(s.missing_models) +
                QStringLiteral(" (имена безопасно проиндексированы)");
    if (!s.unread_files.isEmpty())
        text += QStringLiteral("\nНе скопированы файлы: %1\n").arg(s.unread_files.size()) + _bullet_lines(s.unread_files);
    if (s.folders_copied > 0)
        text += QStringLiteral("\nСкопировано вложенных папок: ") + QString::number(s.folders_copied);
    if (s.files_unsafe > 0)
        text += QStringLiteral("\nПропущено файлов с недопустимым путём: ") + QString::number(s.files_unsafe);
    if (s.krvt_types_added > 0)
        text += QStringLiteral("\nДобавлено KRVT типов: ") + QString::number(s.krvt_types_added);
    return text;
}

PasteOutcome _paste_into(LibraryWorkspace& workspace, const CopyBuffer& buffer, const xml::ElementPtr& target_elem,
                         ElementPasteUi& ui) {
    return ElementPaste(workspace, buffer, ui).run(target_elem);
}

} // namespace kolmo
