// The window's XLSX commands end to end: the file dialogs, the questions, the boxes and what they
// leave in the libraries, the index and the undo history.
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/file_dialog_answers.h"
#include "tables/param_template.h"
#include "tables/xlsx_reader.h"
#include "tables/xlsx_writer.h"
#include "undo/parameter_snapshot_command.h"

#include <QPushButton>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

using Seen = SeenFileOrBox;

// Plays the user while action runs: paths are handed to the file dialogs in order and buttons to
// the message boxes in order, and everything that opened comes back in the order it appeared. A
// null path stands for a cancelled file dialog. Boxes beyond the end of buttons still get closed,
// so plain notices at the end need no entry.
QList<Seen> run(const std::function<void()>& action, QStringList paths, QList<QMessageBox::StandardButton> buttons = {}) {
    return answer_files_and_boxes(action, std::move(paths), std::move(buttons));
}

// File dialogs appear here with a "file: " prefix, so one list comparison checks both which
// windows opened and their order.
QStringList titles(const QList<Seen>& seen) { return titles_of(seen); }

// A fresh main window over one in-memory library of two filtered elements. The values are awkward
// on purpose: markup in a caption, leading zeros in "0012" and a formula-like "=A1" must all
// travel through a sheet as plain text. Three values share two parameter names, which is where the
// counts in the tests come from.
struct Window {
    XMLParamEditor win;
    // The same elements that sit in the library, in the order g1, g2, so tests edit and inspect
    // the library's parameters through this list.
    QList<xml::ElementPtr> items;
    Window() {
        items << make_item(QStringLiteral("g1"), QStringLiteral("<b>Стул</b>"),
                           {{QStringLiteral("Г|Длина"), QStringLiteral("450"), QStringLiteral("L")}, {QStringLiteral("Цвет"), QStringLiteral("0012"), {}}})
              << make_item(QStringLiteral("g2"), QStringLiteral("Стол"), {{QStringLiteral("Г|Длина"), QStringLiteral("=A1"), QStringLiteral("L")}});
        const xml::ElementPtr body = xml::Element::create(QStringLiteral("Body"));
        const xml::ElementPtr container = body->sub(QStringLiteral("Items"));
        for (const auto& item : items) {
            item->set(QStringLiteral("ModelFileName"), QStringLiteral("m.3ds"));
            container->append(item);
        }
        test::adopt_libraries(win.workspace(), {body}, QStringLiteral("lib.xml"));
        win.workspace().set_filter({items});
    }
    // Any name other than "export" yields the import button, so a misspelt name does not fail
    // here.
    QToolButton* button(const char* name) {
        auto* panel = win.findChild<FilteredElementsPanel*>();
        return QString::fromLatin1(name) == QLatin1String("export") ? panel->export_excel_btn : panel->import_excel_btn;
    }
};

} // namespace

// Each test builds its own Window, so library, index and undo state never carry over, but all of
// them write into the one temporary directory. A new test therefore needs file names of its own.
class TestXlsxWindow : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;
    QTemporaryDir dir;

private slots:
    // Qt Test calls this before the first test function, so the redirected user directories are in
    // place before any window is constructed.
    void initTestCase() { dirs.apply_to_current_process(); }

    void export_needs_filtered_elements_and_a_file() {
        Window w;
        QVERIFY(w.button("export")->isEnabled() && w.button("import")->isEnabled());
        // With no filter the export must stop at the warning: the single title below proves that
        // the check comes before the file dialog.
        w.win.workspace().set_filter({});
        const auto seen = run([&] { w.button("export")->click(); }, {});
        QCOMPARE(titles(seen), QStringList{QStringLiteral("Внимание")});
        QCOMPARE(seen[0].text, QStringLiteral("Сначала примените фильтр для выбора элементов"));
        w.win.workspace().set_filter({w.items});
        // Cancelling the file dialog ends the command silently, with no box after it.
        QCOMPARE(titles(run([&] { w.win.export_elements_to_xlsx(); }, {QString()})), QStringList{QStringLiteral("file: Экспорт элементов в XLSX")});
    }

    void export_appends_the_suffix_and_reports() {
        Window w;
        const QString chosen = dir.filePath(QStringLiteral("параметры"));
        const auto seen = run([&] { w.win.export_elements_to_xlsx(); }, {chosen});
        QCOMPARE(titles(seen), (QStringList{QStringLiteral("file: Экспорт элементов в XLSX"), QStringLiteral("Готово")}));
        // Two parameters, not three: both elements have "Г|Длина" and share its column, and "Цвет"
        // adds the second.
        QCOMPARE(seen[1].text, QStringLiteral("Экспортировано 2 элементов\nПараметров в таблице: 2\nВсе ячейки имеют текстовый формат, лист защищён."));
        QVERIFY(seen[1].plain);
        const auto rows = tables::read_xlsx_sheet_texts(chosen + QStringLiteral(".xlsx"), QStringLiteral("шаблон")).to_rows();
        // A header row plus one row per element; column 1 holds the caption, whose tags must
        // arrive as literal text.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].value(1), QStringLiteral("<b>Стул</b>"));
    }

    void a_file_behind_the_appended_suffix_is_replaced_only_when_agreed() {
        Window w;
        const QString chosen = dir.filePath(QStringLiteral("старый"));
        // The dialog is answered with the name without suffix, so the existing file only comes
        // into play once ".xlsx" is appended, and the window has to ask about it itself.
        QVERIFY(write_file(chosen + QStringLiteral(".xlsx"), "keep me"));
        auto seen = run([&] { w.win.export_elements_to_xlsx(); }, {chosen}, {QMessageBox::No});
        QCOMPARE(titles(seen), (QStringList{QStringLiteral("file: Экспорт элементов в XLSX"), QStringLiteral("Подтверждение")}));
        QVERIFY(seen[1].text.contains(QStringLiteral("старый.xlsx")));
        QCOMPARE(read_file(chosen + QStringLiteral(".xlsx")), QByteArray("keep me"));
        seen = run([&] { w.win.export_elements_to_xlsx(); }, {chosen}, {QMessageBox::Yes});
        QCOMPARE(titles(seen).last(), QStringLiteral("Готово"));
        // An XLSX file is a ZIP archive, and those begin with "PK"; this shows the old text was
        // really replaced.
        QVERIFY(read_file(chosen + QStringLiteral(".xlsx")).startsWith("PK"));
    }

    void a_failed_export_shows_the_error_and_keeps_the_old_file() {
        Window w;
        // An Excel cell holds at most 32767 characters, so 40000 makes the export fail on the data
        // while the path itself is fine.
        properties_of(w.items[1]).first()->set(QStringLiteral("Value"), QString(40000, QLatin1Char('x')));
        const QString path = dir.filePath(QStringLiteral("fail.xlsx"));
        QVERIFY(write_file(path, "old"));
        const auto seen = run([&] { w.win.export_elements_to_xlsx(); }, {path});
        QCOMPARE(titles(seen).last(), QStringLiteral("Ошибка экспорта"));
        QVERIFY2(seen.last().text.contains(QStringLiteral("32767")), qPrintable(seen.last().text));
        // The target must stay untouched until the whole sheet is known to be writable.
        QCOMPARE(read_file(path), QByteArray("old"));
    }

    void unedited_round_trip_changes_nothing() {
        Window w;
        const QString path = dir.filePath(QStringLiteral("round.xlsx"));
        run([&] { w.win.export_elements_to_xlsx(); }, {path});
        // The export writes "Разное|Цвет" for the bare name, so no column lacks its group.
        const auto seen = run([&] { w.button("import")->click(); }, {path});
        // No deletion question and no confirmation: if "0012" came back as 12, it would count as
        // an update and more boxes would open.
        QCOMPARE(titles(seen), (QStringList{QStringLiteral("file: Импорт параметров из XLSX"), QStringLiteral("Импорт")}));
        QCOMPARE(seen.last().text, QStringLiteral("Изменений нет (операций 0 из 0)."));
    }

    void an_applied_import_updates_the_index_clears_the_undo_cache_and_offers_the_report() {
        Window w;
        const QString path = dir.filePath(QStringLiteral("edited.xlsx"));
        {
            tables::XlsxSheetWriter writer(path, QStringLiteral("шаблон"));
            // "Цвет" has no column here, which triggers the question about missing parameters.
            // "[[L]]" carries the third field of the parameter next to its name.
            writer.write_row({QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Г|Длина[[L]]"), QStringLiteral("Г|Новый")});
            writer.write_row({QStringLiteral("g1"), QString(), QStringLiteral("500"), QStringLiteral("да")});
            // "[[None]]" deletes a parameter the element has, here the length of g2. For
            // "Г|Новый", which g2 lacks, it counts as no operation.
            writer.write_row({QStringLiteral("g2"), QString(), QStringLiteral("[[None]]"), QStringLiteral("[[None]]")});
            writer.save();
        }
        // One recorded step beforehand.
        const auto before = test::access(w.win.workspace())._capture_parameter_snapshots({w.items[1]});
        // Changed after the snapshot was taken, so the recorded step has a real difference to
        // hold.
        properties_of(w.items[1]).first()->set(QStringLiteral("Value"), QStringLiteral("=A2"));
        QVERIFY(test::access(w.win.workspace())._record_parameter_change(before, QStringLiteral("правка")));
        QVERIFY(w.win.workspace().undo_manager().can_undo());

        // Neither the folder "отчёты" nor the suffix exists yet; saving the report has to supply
        // both.
        const QString log = dir.filePath(QStringLiteral("отчёты/журнал"));
        const auto seen = run([&] { w.win.import_parameters_from_xlsx(); }, {path, log},
                              {QMessageBox::Yes /* delete "Цвет" */, QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes});
        QCOMPARE(titles(seen), (QStringList{QStringLiteral("file: Импорт параметров из XLSX"), QStringLiteral("Удаление отсутствующих параметров"),
                                            QStringLiteral("Подтверждение импорта"), QStringLiteral("Импорт завершён"),
                                            QStringLiteral("Отчёт об изменениях"), QStringLiteral("file: Сохранить отчёт об изменениях"),
                                            QStringLiteral("Отчёт сохранён")}));
        // Created: "Г|Новый" on g1. Updated: the length of g1, 450 to 500. Deleted: "Цвет" on g1
        // through its missing column and the length of g2 through "[[None]]".
        QCOMPARE(seen[2].text, QStringLiteral("Будут внесены изменения по 2 элементам:\n• Создать: 1\n• Обновить: 1\n• Удалить: 2\n\nПрименить?"));
        QCOMPARE(seen[3].text, QStringLiteral("Изменения применены по 2 элементам.\nСоздано: 1, обновлено: 1, удалено: 2"));
        // The step recorded above must be gone once the import has been applied.
        QVERIFY(!w.win.workspace().undo_manager().can_undo());
        const auto triples = w.win.workspace().params().find_triples(QStringLiteral("g1"), QStringLiteral("Г|Длина"));
        QVERIFY(triples && !triples->isEmpty());
        QCOMPARE(triples->first().raw, QStringLiteral("500"));
        // A deleted parameter may leave either no index entry or an empty one; both are accepted.
        QVERIFY(!w.win.workspace().params().find_triples(QStringLiteral("g2"), QStringLiteral("Г|Длина")) ||
                w.win.workspace().params().find_triples(QStringLiteral("g2"), QStringLiteral("Г|Длина"))->isEmpty());
        const auto report = tables::read_xlsx_sheet_texts(log + QStringLiteral(".xlsx"), QStringLiteral("Отчёт")).to_rows();
        // A header plus the four operations: one created, one updated, two deleted. Row 1 is the
        // deletion of "Цвет", the parameter without a column.
        QCOMPARE(report.size(), 5);
        QCOMPARE(report[1].value(6), QStringLiteral("Удалено (отсутствует в XLSX)"));
        QCOMPARE(report[1].value(7), QStringLiteral("Да"));
    }

    void declined_confirmation_and_damaged_files_change_nothing() {
        Window w;
        const QString path = dir.filePath(QStringLiteral("decline.xlsx"));
        {
            tables::XlsxSheetWriter writer(path, QStringLiteral("шаблон"));
            writer.write_row({QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Г|Длина[[L]]")});
            writer.write_row({QStringLiteral("g1"), QString(), QStringLiteral("1")});
            writer.save();
        }
        // The first No keeps "Цвет", which has no column, but the import goes on with the change
        // of 450 to 1; only the second No calls it off.
        auto seen = run([&] { w.win.import_parameters_from_xlsx(); }, {path}, {QMessageBox::No, QMessageBox::No});
        QCOMPARE(titles(seen).last(), QStringLiteral("Подтверждение импорта"));
        QCOMPARE(properties_of(w.items[0]).first()->get(u"Value"), QStringLiteral("450"));

        QVERIFY(write_file(dir.filePath(QStringLiteral("broken.xlsx")), "not a workbook"));
        seen = run([&] { w.win.import_parameters_from_xlsx(); }, {dir.filePath(QStringLiteral("broken.xlsx"))});
        QCOMPARE(titles(seen).last(), QStringLiteral("Ошибка импорта"));
        QVERIFY(seen.last().plain);

        {
            tables::XlsxSheetWriter writer(path, QStringLiteral("шаблон"));
            writer.write_row({QStringLiteral("GUID"), QStringLiteral("Caption")});
            // A GUID of blanks does not make a data row, so this sheet counts as empty although it
            // has a second row.
            writer.write_row({QStringLiteral(" "), QString()});
            writer.save();
        }
        seen = run([&] { w.win.import_parameters_from_xlsx(); }, {path});
        QCOMPARE(seen.last().text, QStringLiteral("Не найдены строки данных в листе XLSX."));
    }

    void change_log_boxes() {
        Window w;
        // An empty log ends in a notice, before any file dialog.
        auto seen = run([&] { w.win._save_import_changelog({}); }, {});
        QCOMPARE(titles(seen), QStringList{QStringLiteral("Отчёт")});
        QCOMPARE(seen[0].text, QStringLiteral("Нет изменений для сохранения."));
        // A regular file sits where the report path needs a folder, so saving fails without
        // relying on access rights.
        QVERIFY(write_file(dir.filePath(QStringLiteral("файл")), "x"));
        seen = run([&] { w.win._save_import_changelog({{QStringLiteral("g"), {}, {}, QStringLiteral("create-ok"), {}, {}}}); },
                   {dir.filePath(QStringLiteral("файл/отчёт.xlsx"))});
        QCOMPARE(titles(seen).last(), QStringLiteral("Ошибка сохранения отчёта"));
    }
};

QTEST_MAIN(TestXlsxWindow)
#include "test_xlsx_window.moc"
