/*
 * Saves the open data, either each source back into its own file or everything into one .libx or
 * .xml path. The command waits its turn, passes the deletion question and the guard for each
 * source, and only then picks a route. Each route writes first and clears the history of confirmed
 * deletions afterwards, so a failed write keeps that history. The ids of the confirmed deletions
 * are the state shared between the checks before the write and the purge after it.
 */
#include "dialogs/file_dialogs.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/save_result_box.h"
#include "main_window/xml_param_editor.h"

#include "app/error.h"
#include "dialogs/guarded_slot.h"
#include "files/library_backups.h"
#include "library/library_xml_bytes.h"
#include "library/safe_replace.h"
#include "library/save_baseline.h"
#include "library/save_report_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>

#include <exception>
#include <memory>

namespace kolmo {

namespace {

bool ends_with_ci(const QString& path, QStringView suffix) { return path.endsWith(suffix, Qt::CaseInsensitive); }

// The window-modal progress dialog of a save; shown at once.
std::unique_ptr<QProgressDialog> save_progress(QWidget* parent, const QString& label, int maximum, bool cancellable) {
    // A null cancel text makes Qt leave the button out, so a save that cannot be interrupted
    // offers no way to try.
    auto dialog = std::make_unique<QProgressDialog>(label, cancellable ? QStringLiteral("Отмена") : QString(), 0,
                                                    maximum, parent);
    dialog->setWindowTitle(QStringLiteral("В процессе"));
    dialog->setWindowModality(Qt::WindowModal);
    // Without this, Qt holds the dialog back until the work has lasted a while.
    dialog->setMinimumDuration(0);
    return dialog;
}

void step(QProgressDialog& dialog, const QString& label, int value) {
    dialog.setLabelText(label);
    dialog.setValue(value);
    // The work after this call blocks the event loop, so the new label would not be painted
    // without it.
    QApplication::processEvents();
}

} // namespace

void XMLParamEditor::save_xml() {
    // It waits for a running verb and the changes handed on before it, as the other commands do.
    _workspace->after_verbs(this, [this] { _save_now(); });
}

void XMLParamEditor::_save_now() {
    // The command's own steps catch nothing; what escapes them (the deletion question, the history
    // purge) is reported here, never passed to the menu or the close handler.
    run_guarded(this, [this] { _run_save_command(); }, QStringLiteral("Ошибка сохранения"));
}

void XMLParamEditor::_run_save_command() {
    // Reached from a verb's own boxes, it would write the verb's work half done.
    if (_workspace->document_held()) {
        plain_box::warning(this, QStringLiteral("Внимание"), LibraryWorkspace::DOCUMENT_HELD);
        return;
    }
    if (_workspace->bodies().isEmpty()) {
        plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Нет данных для сохранения"));
        return;
    }
    // Consent given for an earlier save that then failed or was stopped must not count for this
    // one; the check below leaves the set alone when it finds no deletions.
    _history_delete_bodies_pending.clear();
    // Has to come before the guard: a Yes here fills the pending ids that the guard looks up, and
    // in the other order a deletion the user is about to allow would be judged unconfirmed.
    if (!_check_deletions_before_save())
        return;
    // Every library passes the guard before any is written.
    for (const SourceMetaPtr& meta : _workspace->sources())
        if (!_validate_source_before_save(*meta, meta->body))
            return;

    if (_workspace->bodies_with_names() && !_workspace->bodies_with_names()->isEmpty() && !_workspace->sources().isEmpty()) {
        _save_all_back_to_sources();
        return;
    }
    // Anything not ending in .libx goes the XML way. A loaded path such as "a.dat" is not reused
    // there, since that route takes over only a .xml path, so the user is asked for a new one.
    if (!_workspace->loaded_file_path().isEmpty()) {
        if (ends_with_ci(_workspace->loaded_file_path(), u".libx"))
            _save_to_libx();
        else
            _save_to_xml();
        return;
    }
    const QString path =
        _choose_save_path(QStringLiteral("Сохранить"), QStringLiteral("LIBX files (*.libx);;XML files (*.xml)"));
    if (path.isEmpty())
        return;
    // The suffix of the returned path decides the format; the filter picked in the dialog is not
    // consulted.
    if (ends_with_ci(path, u".libx"))
        _save_to_libx(path);
    else
        _save_to_xml(path);
}

QString XMLParamEditor::_choose_save_path(const QString& caption, const QString& filter) {
    // A prompt function, when set, answers in place of the file dialog; an empty answer means no
    // save in either case.
    if (_save_path_prompt)
        return _save_path_prompt(caption, filter);
    return get_save_file_name(this, caption, filter);
}

void XMLParamEditor::_save_all_back_to_sources() {
    if (_workspace->sources().isEmpty()) {
        plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Нет загруженных источников для сохранения"));
        return;
    }
    const int n = int(_workspace->sources().size());
    auto progress = save_progress(this, QStringLiteral("Сохранение в исходные файлы..."), n, true);

    int saved = 0;
    QList<SaveFailure> failures;
    QList<xml::ElementPtr> saved_bodies;
    QStringList not_written;
    QList<UnwrittenPending> unwritten_pending;
    // The metas are shared, so a source list changed by a nested event cannot pull one from under us.
    const QList<SourceMetaPtr> metas = _workspace->sources();
    // Counts from 1 so that i is both the progress value and the numerator of the percentage: with
    // n = 3 the labels read 33, 66 and 100. The number belongs to the library about to be written,
    // so 100% is shown while the last one is still being saved.
    for (int i = 1; i <= n; ++i) {
        const SourceMeta& meta = *metas[i - 1];
        const int percent = i * 100 / n;
        progress->setLabelText(QStringLiteral("Сохранение: ") + meta.filename + QStringLiteral("… %1%").arg(percent));
        // A press during the previous write counts before the last value closes (and resets) the dialog.
        bool cancelled = progress->wasCanceled();
        if (!cancelled) {
            progress->setValue(i);
            QApplication::processEvents();
            cancelled = progress->wasCanceled();
        }
        if (cancelled) {
            // Library i has not been written yet, so the list starts with it: cancelled at i = 3
            // of 5, it names 3, 4 and 5, and whatever was already written for 1 and 2 stays.
            for (int j = i; j <= n; ++j)
                not_written << metas[j - 1]->path;
            break;
        }
        if (!meta.body) {
            failures.append({meta.path, QStringLiteral("Не найден body")});
            continue;
        }
        // A failure is kept for the summary and the loop goes on to the next library. The count
        // and the body list come after the write, so a throw skips both and they hold successful
        // saves only.
        try {
            unwritten_pending << _workspace->save_library(metas[i - 1]).unwritten_pending;
            ++saved;
            saved_bodies.append(meta.body);
        } catch (const std::exception& e) {
            failures.append({meta.path, exception_text(e)});
        }
    }
    // Takes the dialog down before the result box, also when the loop ended early.
    progress->reset();

    show_save_result(this, _save_result(QStringLiteral("Сохранение завершено"),
                                        _save_summary_text(saved, failures, not_written), unwritten_pending));
    // The purge acts only if a body with a confirmed deletion is among those written; with an
    // empty list, the history stays.
    _purge_delete_history_after_successful_save(saved_bodies);
    if (saved > 0)
        _workspace->clear_new_elem_marks();
}

void XMLParamEditor::_save_to_libx(const QString& path) {
    QString target = path;
    // An empty path means the caller has no target: the loaded file is reused if its suffix fits
    // this format, otherwise the user is asked, and cancelling ends the save without a message.
    if (target.isEmpty()) {
        if (!_workspace->loaded_file_path().isEmpty() && ends_with_ci(_workspace->loaded_file_path(), u".libx"))
            target = _workspace->loaded_file_path();
        else
            target = _choose_save_path(QStringLiteral("Сохранить LIBX"), QStringLiteral("LIBX files (*.libx)"));
        if (target.isEmpty())
            return;
    }
    // The scale of 100 is nominal: 30, 60 and 100 mark stages, not measured work.
    auto progress = save_progress(this, QStringLiteral("Сохранение LIBX..."), 100, false);
    progress->setValue(0);
    progress->setLabelText(QStringLiteral("Сохранение…"));
    QApplication::processEvents();
    run_guarded_or([&] {
        step(*progress, QStringLiteral("Сборка…"), 30);
        step(*progress, QStringLiteral("Запись в библиотеку…"), 60);
        const ArchiveRewriteReport report = _workspace->save_library(target);
        progress->setValue(100);
        progress->close();
        // Reached only if the write did not throw, so after a failure the baseline and the
        // deletion history are still those from before the save.
        _refresh_source_baseline_for_path(target);
        // This route passes all bodies, not a selection of them, unlike the save back to the
        // sources.
        _purge_delete_history_after_successful_save(_workspace->bodies());
        show_save_result(this, _save_result(QStringLiteral("Успех"), QStringLiteral("Сохранено в ") + target,
                                            report.unwritten_pending));
    }, [&](const std::exception& e) {
        // The dialog is window-modal, so it is closed before the error box opens, just as on the
        // successful way out.
        progress->close();
        plain_box::critical(this, QStringLiteral("Ошибка сохранения"), exception_text(e));
    });
}

void XMLParamEditor::_save_to_xml(const QString& path) {
    QString target = path;
    if (target.isEmpty()) {
        if (!_workspace->loaded_file_path().isEmpty() && ends_with_ci(_workspace->loaded_file_path(), u".xml"))
            target = _workspace->loaded_file_path();
        else
            target = _choose_save_path(QStringLiteral("Сохранить XML"), QStringLiteral("XML files (*.xml)"));
        if (target.isEmpty())
            return;
    }
    auto progress = save_progress(this, QStringLiteral("Сохранение библиотеки"), 100, false);
    progress->setValue(0);
    progress->setLabelText(QStringLiteral("Сохранение библиотеки…"));
    QApplication::processEvents();
    run_guarded_or([&] {
        step(*progress, QStringLiteral("Сборка библиотеки…"), 40);
        // The whole document is built in memory before the target is touched, so an error while
        // building leaves the file on disk as it was.
        const QByteArray bytes = _build_xml_bytes(_workspace->bodies(), _workspace->stg_context());
        step(*progress, QStringLiteral("Запись файла…"), 80);
        // Over a loaded library, only into the file it was loaded from.
        const SourceMetaPtr loaded = _workspace->source_for_path(target);
        // Filled by the write through the pointer below, then handed to the sources, so they get
        // the signature of the file just written and not the one from loading.
        DiskSignature written;
        _atomic_write_library_bytes(target, bytes, SaveOrigin{loaded ? loaded->_disk_signature : std::nullopt, &written});
        ::kolmo::_refresh_source_disk_signature_for_path(_workspace->sources(), target, written);
        progress->setValue(100);
        progress->close();
        _refresh_source_baseline_for_path(target);
        _purge_delete_history_after_successful_save(_workspace->bodies());
        plain_box::information(this, QStringLiteral("Успех"), QStringLiteral("Сохранено в ") + target);
    }, [&](const std::exception& e) {
        progress->close();
        plain_box::critical(this, QStringLiteral("Ошибка сохранения"), exception_text(e));
    });
}

void XMLParamEditor::_refresh_source_baseline_for_path(const QString& path) {
    ::kolmo::_refresh_source_baseline_for_path(_workspace->sources(), path);
}

bool XMLParamEditor::_has_unsaved_library_changes() const {
    return _workspace->has_unsaved_library_changes();
}

} // namespace kolmo
