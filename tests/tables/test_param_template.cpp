/*
 * Exercises two workbook writers by writing real files and reading them back. The template export
 * turns a list of elements into one sheet with a row per element and a column per distinct
 * parameter key, reporting to a progress object that can also stop it. The change log writes one
 * row per record plus a derived deletion mark. Most checks compare the sheet's texts with literal
 * rows; the others look at the progress calls, the raw sheet XML, or what is left on disk after a
 * cancelled or failed export.
 */
#include "app/error.h"
#include "support/file_bytes.h"
#include "support/item_builder.h"
#include "support/xlsx_fixture.h"
#include "tables/cancelled.h"
#include "tables/change_log_workbook.h"
#include "tables/param_template.h"
#include "tables/xlsx_reader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// Expected in a cell whose element lacks that column's parameter. A parameter that is present with
// an empty value gives an empty cell instead, so the two cases stay distinguishable in the sheet.
const QString NONE = QStringLiteral("[[None]]");

// Writes down the progress calls in order, so a test can compare the whole sequence. Row numbers
// start at 1, so the default cancel_at of -1 matches no row and the export runs to its end.
struct Recorder : ExportProgress {
    qsizetype cancel_at = -1;
    QStringList log;
    void rows_start(qsizetype n) override { log << QStringLiteral("start %1").arg(n); }
    bool before_row(qsizetype k, qsizetype n) override {
        log << QStringLiteral("row %1/%2").arg(k).arg(n);
        // Returning false is the request to stop: with cancel_at 2 the first row goes ahead and
        // the export ends before the second.
        return k != cancel_at;
    }
    void saving(qsizetype n) override { log << QStringLiteral("save %1").arg(n); }
};

// Returns the whole sheet, header row included, as texts, so cell types are not visible to the
// comparisons built on it.
QList<QStringList> sheet(const QString& path) { return read_xlsx_sheet_texts(path, QStringLiteral("шаблон")).to_rows(); }

} // namespace

class TestParamTemplate : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // The first two columns are fixed and the parameter keys follow in sorted order.
    // "Габариты|Длина" precedes "Габариты|Длина[[L]]" because it is a prefix of it, and both
    // precede the Разное key since Г comes before Р.
    void example_layout_with_key_forms_and_code_point_column_order() {
        const QList<xml::ElementPtr> elements{
            make_item(QStringLiteral("a1"), QStringLiteral("Стул"),
                      {{QStringLiteral("Габариты|Длина"), QStringLiteral("450"), {}},
                       {QStringLiteral("Материал"), QStringLiteral("Дуб"), QStringLiteral("MAT")}}),
            make_item(QStringLiteral("b2"), QStringLiteral("Стол"),
                      {{QStringLiteral("Габариты|Длина"), QString(), {}},
                       {QStringLiteral("Габариты|Длина"), QStringLiteral("1200"), QStringLiteral("L")}}),
        };
        const QString path = dir.filePath(QStringLiteral("example.xlsx"));
        Recorder progress;
        const auto result = write_param_template(path, elements, progress);
        QCOMPARE(result.elements, 2);
        // Four properties give three keys, because the untagged "Габариты|Длина" occurs in both
        // elements and is counted once.
        QCOMPARE(result.params, 3);
        QCOMPARE(progress.log, (QStringList{QStringLiteral("start 2"), QStringLiteral("row 1/2"),
                                            QStringLiteral("row 2/2"), QStringLiteral("save 2")}));
        const auto wb = XlsxWorkbook::open(path);
        QCOMPARE(wb->sheet_titles(), QStringList{QStringLiteral("шаблон")});
        QCOMPARE(sheet(path), (QList<QStringList>{
            {QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Габариты|Длина"),
             QStringLiteral("Габариты|Длина[[L]]"), QStringLiteral("Разное|Материал[[MAT]]")},
            {QStringLiteral("a1"), QStringLiteral("Стул"), QStringLiteral("450"), NONE, QStringLiteral("Дуб")},
            {QStringLiteral("b2"), QStringLiteral("Стол"), QString(), QStringLiteral("1200"), NONE},
        }));
    }

    void keys_and_columns_data() {
        QTest::addColumn<QList<PropFields>>("props");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("values");
        // A blank name still yields a key, "Разное|", with the tag appended when there is one. The
        // properties are listed in the opposite order to the columns, which shows that sorting
        // decides the position.
        QTest::newRow("no name, tag kept whole")
            << QList<PropFields>{{{}, QStringLiteral("1"), QStringLiteral("L info float|мм|false")}, {{}, {}, {}}}
            << QStringList{QStringLiteral("Разное|"), QStringLiteral("Разное|[[L info float|мм|false]]")}
            << QStringList{QString(), QStringLiteral("1")};
        // Unlike in a normalised key, the empty group is not replaced by Разное in a header. The
        // bar (U+007C) sorts before Cyrillic letters, which puts "|Длина" first.
        QTest::newRow("first bar splits, empty group stays empty")
            << QList<PropFields>{{QStringLiteral("Размеры|Длина|Полная"), QStringLiteral("5"), {}},
                                 {QStringLiteral("|Длина"), QStringLiteral("6"), {}}}
            << QStringList{QStringLiteral("|Длина"), QStringLiteral("Размеры|Длина|Полная")}
            << QStringList{QStringLiteral("6"), QStringLiteral("5")};
        // Both spellings lead to the key "Разное|Длина", so there is one column and the value 2
        // replaces the 1 read before it.
        QTest::newRow("bare and Разное names share a column, later wins")
            << QList<PropFields>{{QStringLiteral("Длина"), QStringLiteral("1"), {}},
                                 {QStringLiteral("Разное|Длина"), QStringLiteral("2"), {}}}
            << QStringList{QStringLiteral("Разное|Длина")} << QStringList{QStringLiteral("2")};
        // Plain code point comparison, not alphabetical order for a language: Ё (U+0401) comes
        // before А (U+0410), capital Д before small д, and "Длина2" before "Длина[[L]]" because
        // the digit 2 (U+0032) is below the bracket (U+005B).
        QTest::newRow("code point order")
            << QList<PropFields>{{QStringLiteral("Разное|длина"), {}, {}}, {QStringLiteral("Разное|Длина"), {}, {}},
                                 {QStringLiteral("Габариты|Длина"), {}, QStringLiteral("L")},
                                 {QStringLiteral("Габариты|Длина2"), {}, {}}, {QStringLiteral("Габариты|Длина"), {}, {}},
                                 {QStringLiteral("Ёмкость|V"), {}, {}}, {QStringLiteral("Z|z"), {}, {}},
                                 {QStringLiteral("Армирование|A"), {}, {}}}
            << QStringList{QStringLiteral("Z|z"), QStringLiteral("Ёмкость|V"), QStringLiteral("Армирование|A"),
                           QStringLiteral("Габариты|Длина"), QStringLiteral("Габариты|Длина2"),
                           QStringLiteral("Габариты|Длина[[L]]"), QStringLiteral("Разное|Длина"),
                           QStringLiteral("Разное|длина")}
            << QStringList(8, QString());
        // Values must come back exactly as given: no formula from "=A1+1", no lost zeros in
        // "0012", no date from "1/2", no trimmed spaces.
        QTest::newRow("texts kept as texts")
            << QList<PropFields>{{QStringLiteral("a"), QStringLiteral("=A1+1"), {}}, {QStringLiteral("b"), QStringLiteral("0012"), {}},
                                 {QStringLiteral("c"), QStringLiteral("1/2"), {}}, {QStringLiteral("d"), QStringLiteral(" x "), {}}}
            << QStringList{QStringLiteral("Разное|a"), QStringLiteral("Разное|b"), QStringLiteral("Разное|c"), QStringLiteral("Разное|d")}
            << QStringList{QStringLiteral("=A1+1"), QStringLiteral("0012"), QStringLiteral("1/2"), QStringLiteral(" x ")};
    }
    void keys_and_columns() {
        QFETCH(QList<PropFields>, props);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, values);
        // The data rows share this path, so from the second row on the export also replaces an
        // existing workbook.
        const QString path = dir.filePath(QStringLiteral("keys.xlsx"));
        ExportProgress quiet;
        write_param_template(path, {make_item(QStringLiteral("g"), QStringLiteral("c"), props)}, quiet);
        const auto rows = sheet(path);
        QCOMPARE(rows.size(), 2);
        // Skips GUID and Caption, which precede the parameter columns.
        QCOMPARE(rows[0].mid(2), columns);
        QCOMPARE(rows[1].mid(2), values);
    }

    // Values are looked up by GUID, so of two elements with the same GUID the last one supplies
    // the parameters for both rows, while each row keeps its own caption. Columns are gathered
    // from all the elements, which is why the first one's key still appears.
    void only_direct_properties_of_the_first_container_count_and_duplicate_guids_share_the_last() {
        auto first = make_item(QStringLiteral("dup"), QStringLiteral("Первый"), {{QStringLiteral("Только|первый"), QStringLiteral("1"), {}}});
        auto second = make_item(QStringLiteral("dup"), QStringLiteral("Второй"), {{QStringLiteral("Общий|p"), QStringLiteral("2"), {}}});
        // A second <Properties> and a nested <Property> are not read.
        auto extra = second->sub(QStringLiteral("Properties"))->sub(QStringLiteral("Property"));
        extra->set(QStringLiteral("Name"), QStringLiteral("Второй|контейнер"));
        // find gives the first container, so this property sits one level too deep in the
        // container that is otherwise read.
        auto nested = second->find(u"Properties")->sub(QStringLiteral("Group"))->sub(QStringLiteral("Property"));
        nested->set(QStringLiteral("Name"), QStringLiteral("Вложенный|p"));
        auto bare = xml::Element::create(QStringLiteral("Item"));   // no Guid, no Caption, no Properties
        const QString path = dir.filePath(QStringLiteral("dup.xlsx"));
        ExportProgress quiet;
        QCOMPARE(write_param_template(path, {first, second, bare}, quiet).params, 2);
        // The key only the earlier of the two "dup" elements has keeps its column, empty in both rows.
        QCOMPARE(sheet(path), (QList<QStringList>{
            {QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Общий|p"), QStringLiteral("Только|первый")},
            {QStringLiteral("dup"), QStringLiteral("Первый"), QStringLiteral("2"), NONE},
            {QStringLiteral("dup"), QStringLiteral("Второй"), QStringLiteral("2"), NONE},
            {QString(), QString(), NONE, NONE},
        }));
    }

    // With no keys at all the sheet must still have its header and one row per element, not come
    // out empty.
    void elements_without_parameters_give_two_columns() {
        const QString path = dir.filePath(QStringLiteral("bare.xlsx"));
        ExportProgress quiet;
        const auto r = write_param_template(path, {make_item(QStringLiteral("g"), QStringLiteral("c"))}, quiet);
        QCOMPARE(r.params, 0);
        QCOMPARE(sheet(path), (QList<QStringList>{{QStringLiteral("GUID"), QStringLiteral("Caption")},
                                                  {QStringLiteral("g"), QStringLiteral("c")}}));
    }

    void cancel_or_failure_keeps_an_existing_file_byte_for_byte_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancel at the second row") << true;
        QTest::newRow("refused value") << false;
    }
    // Runs the export over an existing file and stops it in one of two ways. Each handler also
    // checks which way was asked for, so an error in the cancel run, or a cancellation in the
    // other, fails the test.
    void cancel_or_failure_keeps_an_existing_file_byte_for_byte() {
        QFETCH(bool, cancel);
        // A directory of its own, because the listing at the end must see nothing but this test's
        // files.
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("old.xlsx"));
        QVERIFY(write_file(path, "previous export"));
        const QList<xml::ElementPtr> elements{
            make_item(QStringLiteral("1"), QStringLiteral("a"), {{QStringLiteral("p"), QStringLiteral("v"), {}}}),
            make_item(QStringLiteral("2"), QStringLiteral("b"), {{QStringLiteral("p"), cancel ? QStringLiteral("v") : QStringLiteral("\uffff"), {}}}),
        };
        Recorder progress;
        progress.cancel_at = cancel ? 2 : -1;
        try {
            write_param_template(path, elements, progress);
            QFAIL("the export finished");
        } catch (const Cancelled& c) {
            QVERIFY(cancel);
            QCOMPARE(c.message(), QStringLiteral("Экспорт отменён пользователем"));
        } catch (const Error& e) {
            QVERIFY2(!cancel, qPrintable(e.message()));
        }
        QCOMPARE(read_file(path), QByteArray("previous export"));
        // Hidden files are listed too, so a temporary file left behind by the interrupted export
        // would be noticed.
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xlsx")});
    }

    // DeletedAuto is derived from the record and is set for the first one alone. The last record
    // has the same action, but its note ends in an extra space; the third has another action and a
    // note starting with a small letter. The note must therefore match exactly.
    void change_log_columns_and_deleted_auto_mark() {
        QTemporaryDir here;
        // Neither folder exists yet, so the writer has to create the whole chain before saving.
        const QString path = here.filePath(QStringLiteral("новая/вложенная/отчёт.xlsx"));
        const QList<ChangeRecord> records{
            {QStringLiteral("g1"), QStringLiteral("Стул"), QStringLiteral("Длина"), QStringLiteral("delete-ok"), QStringLiteral("5"), QString(), QStringLiteral("Удалено (отсутствует в XLSX)")},
            {QStringLiteral("g1"), QStringLiteral("Стул"), QStringLiteral("Длина[[L]]"), QStringLiteral("update-ok"), QStringLiteral("=A1+1"), QStringLiteral("0012")},
            {QString(), QString(), QStringLiteral("Ш"), QStringLiteral("error"), QString(), QStringLiteral("x"), QStringLiteral("удалено (отсутствует в XLSX)")},
            {QStringLiteral("g2"), QStringLiteral("c"), QStringLiteral("k"), QStringLiteral("delete-ok"), QStringLiteral("1"), QString(), QStringLiteral("Удалено (отсутствует в XLSX) ")},
        };
        write_change_log(path, records);
        const auto wb = XlsxWorkbook::open(path);
        QCOMPARE(wb->sheet_titles(), QStringList{QStringLiteral("Отчёт")});
        const auto rows = read_xlsx_sheet_texts(path, QStringLiteral("Отчёт")).to_rows();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0], (QStringList{QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Parameter"), QStringLiteral("Action"),
                                       QStringLiteral("OldValue"), QStringLiteral("NewValue"), QStringLiteral("Note"), QStringLiteral("DeletedAuto")}));
        for (qsizetype i = 0; i < records.size(); ++i) {
            const ChangeRecord& r = records[i];
            QStringList expected{r.guid, r.caption, r.param_key, r.action, r.old_value, r.new_value, r.note, i == 0 ? QStringLiteral("Да") : QString()};
            // Trailing empty cells are still written (valueless, styled); a row reads to its last cell.
            QCOMPARE(rows[i + 1], expected);
        }
        // Protection and view settings do not show in the cell texts, so they are checked in the
        // sheet's raw XML.
        const QString xml = QString::fromUtf8(xlsx_part(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        QVERIFY(xml.contains(QLatin1String("<sheetProtection sheet=\"1\"/>")));
        // The scrolling area starts at A2, which keeps the header row in view.
        QVERIFY(xml.contains(QLatin1String("topLeftCell=\"A2\"")));
    }

    // A regular file already has the name that the target folder needs, so the folder cannot be
    // created. The writer must report this by throwing Error, not return as if the log had been
    // saved.
    void change_log_into_a_folder_that_cannot_be_made_fails() {
        QTemporaryDir here;
        QVERIFY(write_file(here.filePath(QStringLiteral("файл")), "x"));
        QVERIFY_THROWS_EXCEPTION(Error, write_change_log(here.filePath(QStringLiteral("файл/отчёт.xlsx")),
                                                         {{QStringLiteral("g"), {}, {}, QStringLiteral("create-ok"), {}, {}}}));
    }
};

QTEST_GUILESS_MAIN(TestParamTemplate)
#include "test_param_template.moc"
