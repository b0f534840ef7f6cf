// Commands on one loaded library from its tree row: rename, save alone, disconnect.
#include "dialogs/plain_message_box.h"
#include "dialogs/save_result_box.h"
#include "main_window/xml_param_editor.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/progress_dialog_sink.h"

#include "app/error.h"
#include "app/text.h"
#include "library/item_children.h"
#include "library/save_report_text.h"
#include "library/xml_chars.h"
#include "dialogs/tree_rows.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>

#include <memory>

namespace kolmo {

namespace {

// The library's name in questions and reports: its caption with the file name, or the file name.
QString library_display_name(const xml::ElementPtr& body, const QString& file_name) {
    // A caption "Pumps" in the file pumps.xml gives "Pumps (pumps.xml)"; an empty caption leaves
    // the file name alone.
    const QString caption = _library_caption_from_body(body);
    return caption.isEmpty() ? file_name : caption + QStringLiteral(" (") + file_name + QLatin1Char(')');
}

} // namespace

// Finds the loaded library by the file name in column 1. Among several of that name the one whose
// body is the row's own wins; failing that, the first of them is returned, and null when no loaded
// library has the name.
SourceMetaPtr XMLParamEditor::_source_for_library_row(const QTreeWidgetItem* item) const {
    if (!item)
        return nullptr;
    const QString file_name = item->text(1);
    const xml::ElementPtr body = tree_row_element(item);
    SourceMetaPtr first;
    for (const SourceMetaPtr& meta : _workspace->sources()) {
        if (meta->filename != file_name)
            continue;
        // Libraries added from different folders may share a file name: the row's own body decides.
        if (body && meta->body == body)
            return meta;
        if (!first)
            first = meta;
    }
    return first;
}

void XMLParamEditor::_rename_library(QTreeWidgetItem* item) {
    run_guarded(this, [&] {
        const SourceMetaPtr meta = _source_for_library_row(item);
        if (!meta || !meta->body)
            return;
        const xml::ElementPtr body = meta->body;
        const QString current = strip(body->get(u"Caption"));
        bool ok = false;
        const QString entered = QInputDialog::getText(this, QStringLiteral("Изменить имя библиотеки"),
                                                      QStringLiteral("Новое имя:"), QLineEdit::Normal, current, &ok);
        const QString name = strip(entered);
        // Both names are stripped, so a difference in outer spaces alone is no change: with
        // "Valves" as the current name, entering " Valves " ends here. Cancelling and an empty
        // name end here too.
        if (!ok || name.isEmpty() || name == current)
            return;
        // Such a name could never be written: every later save of the library would fail.
        if (const std::optional<char32_t> bad = _first_xml_forbidden_char(name)) {
            // The code point is shown in upper-case hex, padded to four digits: 0x0B appears as
            // U+000B.
            plain_box::warning(this, QStringLiteral("Изменить имя библиотеки"),
                                 QStringLiteral("Имя библиотеки содержит недопустимый символ (код U+%1).\n"
                                                "Такое имя нельзя сохранить в файл библиотеки.")
                                     .arg(QString::number(uint(*bad), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
            return;
        }
        _workspace->rename_library(body, name);
    });
}

void XMLParamEditor::_save_single_library(QTreeWidgetItem* item) {
    if (!item)
        return;
    // The row may not outlive a verb the save waits for: its library is taken now.
    const QString file_name = item->text(1);
    const SourceMetaPtr meta = _source_for_library_row(item);
    _workspace->after_verbs(this, [this, file_name, meta] { _save_library_of_row(file_name, meta); });
}

// Runs the checks before the save: the library is still loaded, it has a path, the deletions are
// accepted and the source validates. The first that fails ends the command with nothing written by
// save_library.
void XMLParamEditor::_save_library_of_row(const QString& file_name, const SourceMetaPtr& meta) {
    // Declared outside the guarded block so that the failure handler can reach it; it is still
    // null when the failure comes before the dialog.
    std::unique_ptr<QProgressDialog> progress;
    run_guarded_or([&] {
        // A change that ran before this one may have unloaded it: nothing is left to save.
        if (!meta || !_workspace->sources().contains(meta)) {
            plain_box::warning(this, QStringLiteral("Ошибка"),
                                 QStringLiteral("Не найден источник для библиотеки: ") + file_name);
            return;
        }
        if (meta->path.isEmpty()) {
            plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Путь к файлу не найден"));
            return;
        }
        // Cleared before the deletion check, so that leftovers of an earlier attempt do not mix
        // with this one.
        _history_delete_bodies_pending.clear();
        if (!_check_deletions_before_save(meta->body))
            return;
        if (!_validate_source_before_save(*meta, meta->body))
            return;

        // The null button text gives a dialog without a Cancel button. The range of 0 to 100
        // matches the final value set after the save.
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Сохранение библиотеки..."), QString(), 0, 100, this);
        progress->setWindowTitle(QStringLiteral("В процессе"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setValue(0);
        progress->setLabelText(QStringLiteral("Сохранение: ") + file_name + QStringLiteral("… 0%"));
        QApplication::processEvents();

        DialogProgressSink stages(*progress);
        const QList<UnwrittenPending> unwritten = _workspace->save_library(meta, &stages).unwritten_pending;
        progress->setValue(100);
        progress->close();
        // Runs after save_library has returned: if that throws, control goes to the failure
        // handler and the deletion history is not purged.
        _purge_delete_history_after_successful_save(QList<xml::ElementPtr>{meta->body});
        show_save_result(this, _save_result(QStringLiteral("Успешно"), QStringLiteral("Библиотека сохранена:\n") + file_name,
                                            unwritten));
    }, [&](const std::exception& e) {
        // Closed first, so that the window-modal progress dialog does not stay open beneath the
        // error box.
        if (progress)
            progress->close();
        plain_box::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить:\n") + exception_text(e));
    });
}

void XMLParamEditor::_disconnect_library(QTreeWidgetItem* item) {
    // The row may not outlive a verb the closing waits for: its library is taken now.
    const xml::ElementPtr body = item ? tree_row_element(item) : nullptr;
    // A null row and a row without an element both end here in silence.
    if (!body)
        return;
    // The name is built now and captured by value, because the last message needs it when the row
    // may be gone and the library is unloaded. It stays empty if building it throws.
    QString display;
    run_guarded(this, [&] { display = library_display_name(body, item->text(1)); });
    _workspace->after_verbs(this, [this, body, display] {
        run_guarded(this, [&] {
            // A change that ran before this one may have unloaded it already: nothing to ask or tell.
            if (!_workspace->stands(body))
                return;
            // No is the default button, so pressing Enter keeps the library and its unsaved
            // changes.
            const auto answer = plain_box::question(
                this, QStringLiteral("Отключить библиотеку"),
                QStringLiteral("Отключить библиотеку «") + display +
                    QStringLiteral("»?\n\nБиблиотека будет выгружена из рабочего пространства.\n"
                                   "Все несохранённые изменения в ней будут потеряны.\n"
                                   "Элементы, ранее скопированные из неё, останутся в буфере."),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return;

            // A false result ends the command without the closing message.
            if (!_workspace->disconnect_library(body))
                return;

            // Read after the disconnect, so it counts what is still loaded: with three libraries
            // before, the message says 2; with one before, 0 selects the other wording.
            const qsizetype left = _workspace->sources().size();
            plain_box::information(this, QStringLiteral("Библиотека отключена"),
                                     left > 0 ? QStringLiteral("Библиотека «") + display +
                                                    QStringLiteral("» отключена.\nОсталось загружено: ") +
                                                    QString::number(left)
                                              : QStringLiteral("Библиотека «") + display +
                                                    QStringLiteral("» отключена.\nВсе библиотеки выгружены."));
        });
    });
}

} // namespace kolmo
