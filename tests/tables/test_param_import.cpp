/*
 * Follows the import of element parameters from a spreadsheet through its stages, each fed with
 * the result of the one before. Sheet texts become a padded table, the headers are analysed
 * against the loaded elements, a plan lists creates, updates and deletes, and applying the plan
 * changes the elements and returns a log. Planning compares with the elements as they are and
 * leaves them alone, so several rows for one element are planned independently. Recorded progress
 * steps show the reporting and can also request a stop, which arrives as a Cancelled exception.
 * The last tests export a template, read it back and expect an empty plan.
 */
#include "app/error.h"
#include "library/xml_bytes.h"
#include "support/workspace_fixture.h"
#include "support/item_builder.h"
#include "support/recording_progress.h"
#include "support/sheet_rows.h"
#include "support/template_values.h"
#include "support/xlsx_fixture.h"
#include "tables/cancelled.h"
#include "tables/param_import.h"
#include "tables/param_template.h"
#include "tables/xlsx_reader.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// Cell text for a parameter the element does not have. In a plan it deletes a matching property
// and does nothing where there is none, whereas an empty cell stands for an empty value.
const QString NONE = QStringLiteral("[[None]]");

// Loaded elements by GUID, as the window's index holds them.
struct Library {
    QHash<QString, xml::ElementPtr> by_guid;
    // An item added as a folder gets no ModelFileName, and a row naming such an item plans
    // nothing. The returned pointer and the index refer to the same element, so a test sees
    // changes made through the lookup. A repeated GUID replaces the indexed entry.
    xml::ElementPtr add(const QString& guid, const QList<PropFields>& props, bool folder = false) {
        auto item = make_item(guid, QStringLiteral("cap ") + guid, props);
        if (!folder)
            item->set(QStringLiteral("ModelFileName"), QStringLiteral("m.3ds"));
        by_guid.insert(guid, item);
        return item;
    }
    const GuidLookup& lookup() const { return by_guid; }
};

// Each step as "<position> <label>".
QStringList ticks_of(const RecordingProgress& progress) {
    QStringList out;
    for (const RecordingProgress::Step& s : progress.steps)
        out << QString::number(s.done) + u' ' + s.label;
    return out;
}

QString op_text(const ImportOp& o) {
    // Indexed by the numeric value of the operation kind, so the order must match the enumerators.
    // Another kind would need its text here, or the index runs past the array.
    static const char* kinds[] = {"create", "update", "delete"};
    return QStringLiteral("%1 %2 %3 [%4→%5]%6").arg(QLatin1String(kinds[int(o.op)]), o.elem->get(u"Guid"), o.param_key,
                                                    o.old_value, o.new_value, o.missing_from_sheet ? QStringLiteral(" missing") : QString());
}

QStringList plan_texts(const ImportPlan& p) {
    QStringList out;
    for (const ImportOp& o : p.ops)
        out << op_text(o);
    return out;
}

// Runs without a progress object, for tests that do not look at the reading steps.
ImportTable table_of(const SheetTexts& rows) { return prepare_import_table(rows, {}); }
ImportTable table_of(const QList<QStringList>& rows) { return table_of(sheet_of(rows)); }

// A missing Properties node gives an empty text, while an existing node without children still
// serialises to something, so the two states stay distinguishable.
QString props_xml(const xml::ElementPtr& item) {
    const auto props = item->find(u"Properties");
    return props ? QString::fromUtf8(element_bytes(*props)) : QString();
}

} // namespace

// The temporary directory is shared by the methods that write workbooks and disappears with the
// test object. They use different file names, and the rows of one data-driven test overwrite the
// same file in turn.
class TestParamImport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // The fourth cell of the first data row widens the whole table to four columns, headers
    // included, and the header texts are kept untrimmed. Tabs and a no-break space count as blank,
    // so two of the four data rows are dropped, but they still count in total_rows and still tick.
    // "0" is content and stays.
    void table_pads_rows_skips_blank_ones_and_ticks_every_row() {
        const QList<QStringList> raw{{QStringLiteral(" GUID "), QStringLiteral("Caption")},
                                     {QStringLiteral("g1"), QString(), QString(), QStringLiteral("far")},
                                     {QStringLiteral(" \t"), QStringLiteral("\u00a0")},
                                     {},
                                     {QStringLiteral("0")}};
        RecordingProgress reading;
        const ImportTable t = prepare_import_table(sheet_of(raw), &reading);
        const QStringList labels = ticks_of(reading);
        QCOMPARE(t.total_rows, 4);
        QCOMPARE(t.headers, (QStringList{QStringLiteral(" GUID "), QStringLiteral("Caption"), QString(), QString()}));
        QCOMPARE(t.rows.to_rows(), (QList<QStringList>{{QStringLiteral("g1"), QString(), QString(), QStringLiteral("far")},
                                             {QStringLiteral("0"), QString(), QString(), QString()}}));
        QCOMPARE(labels, (QStringList{QStringLiteral("1 Чтение строки 1/4…"), QStringLiteral("2 Чтение строки 2/4…"),
                                      QStringLiteral("3 Чтение строки 3/4…"), QStringLiteral("4 Чтение строки 4/4…")}));
        try {
            RecordingProgress stopping;
            // The stop takes effect while the second row is being read, so the call must throw
            // instead of returning a partial table.
            stopping.stop = [](const RecordingProgress& seen) { return seen.last_done() >= 2; };
            prepare_import_table(sheet_of(raw), &stopping);
            QFAIL("not cancelled");
        } catch (const Cancelled& c) {
            QCOMPARE(c.message(), QStringLiteral("Импорт отменён пользователем"));
        }
    }

    // One header cell far to the right pads every row to its column: the padded cells are bounded
    // as a sheet's cells are, and a table over the bound is refused.
    void padding_is_bounded_data() {
        // XFD is column 16,384. Over 20,000 rows the padding would need 327,680,000 cells, over
        // 100 rows 1,638,400, and column Z over 20,000 rows takes 520,000. The refusal thus
        // depends on width times height, not on either alone.
        QTest::addColumn<QByteArray>("last_header");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a header in XFD over 20,000 rows") << QByteArray("XFD1") << 20000 << true;
        QTest::newRow("a header in XFD over 100 rows") << QByteArray("XFD1") << 100 << false;
        QTest::newRow("a header in Z over 20,000 rows") << QByteArray("Z1") << 20000 << false;
    }
    void padding_is_bounded() {
        QFETCH(QByteArray, last_header);
        QFETCH(int, rows);
        QFETCH(bool, refused);
        // The sheet holds two header cells and one number per data row, so the file itself stays
        // small and the large cell count comes from padding alone. Data rows start at 2, below the
        // header.
        QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>GUID</t></is></c><c r=\"" + last_header +
                          "\" t=\"inlineStr\"><is><t>Дальний</t></is></c></row>";
        for (int r = 2; r <= rows + 1; ++r)
            data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
        XlsxFixture f;
        f.sheets = {{QStringLiteral("шаблон"), data}};
        const QString p = dir.filePath(QStringLiteral("far_header.xlsx"));
        QVERIFY(write_xlsx_fixture(p, f));
        // Stands outside the try block: reading the sparse sheet has to succeed in the refused
        // case too, because the refusal is expected from building the table.
        const SheetTexts sheet = read_xlsx_sheet_texts(p, QStringLiteral("шаблон"));
        try {
            const ImportTable t = prepare_import_table(sheet, {});
            // Together with the check of refused in the handler this makes both outcomes strict: a
            // table that should be refused fails here, and one that should pass fails there.
            QVERIFY(!refused);
            QCOMPARE(t.rows.size(), rows);
            // The last row has a single cell in the file, so an equal size shows that padding
            // reached the end of the table.
            QCOMPARE(t.rows.row_size(t.rows.size() - 1), t.headers.size());
            QCOMPARE(t.headers.last(), QStringLiteral("Дальний"));
        } catch (const Error& e) {
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(QStringLiteral("Лист XLSX слишком велик для импорта")), qPrintable(e.message()));
        }
    }

    void header_analysis_keys_no_group_list_and_deletion_preview() {
        Library lib;
        lib.add(QStringLiteral("abc"), {{QStringLiteral("Длина"), QStringLiteral("1"), {}},
                                        {QStringLiteral("Размеры|Длина"), QStringLiteral("2"), QStringLiteral("L")},
                                        {QStringLiteral("Вес"), QStringLiteral("3"), {}}});
        lib.add(QStringLiteral("other"), {{QStringLiteral("Чужой"), QStringLiteral("1"), {}}});
        const ImportTable t = table_of({{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("Длина"), QStringLiteral("|Ширина"),
                                         QStringLiteral("Длина[[a|b]]"), QStringLiteral("Длина[[]]"), QString(), QStringLiteral("Размеры|Длина")},
                                        {QStringLiteral(" abc "), QStringLiteral("edited caption")},
                                        {QStringLiteral("abc")}, {QStringLiteral("ABC")}, {QStringLiteral("missing")}});
        const HeaderAnalysis a = analyse_headers(t, lib.lookup());
        // The first two columns are taken by position, whatever their headers say, which leaves
        // six parameter columns of the eight, starting at index 2.
        QCOMPARE(a.param_headers.size(), 6);
        QCOMPARE(a.param_headers.first(), std::pair(qsizetype(2), QStringLiteral("Длина")));
        // A bar anywhere in the header keeps it off this list, even with an empty group before it
        // ("|Ширина") or inside the tag ("Длина[[a|b]]"). The empty header is listed.
        QCOMPARE(a.new_params_without_group, (QStringList{QStringLiteral("Длина"), QStringLiteral("Длина[[]]"), QString()}));
        // Six headers give five keys, because an empty tag is dropped and "Длина[[]]" falls
        // together with "Длина". A bar inside the tag does not separate a group, so that key goes
        // under "Разное" like the others without one.
        QCOMPARE(a.csv_param_keys_norm, (QSet<QString>{QStringLiteral("Разное|Длина"), QStringLiteral("Разное|Ширина"),
                                                       QStringLiteral("Разное|Длина[[a|b]]"), QStringLiteral("Разное|"),
                                                       QStringLiteral("Размеры|Длина")}));
        // " abc " and "abc" merge after trimming, "ABC" stays apart because case matters, and
        // "missing" is kept although no loaded element has it.
        QCOMPARE(a.csv_guids, (QSet<QString>{QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("missing")}));
        // The tagged property is not named by the untagged column; "other" is not listed.
        QCOMPARE(a.params_to_delete, (QStringList{QStringLiteral("Размеры|Длина[[L]]"), QStringLiteral("Разное|Вес")}));
    }

    void question_texts_with_their_tails() {
        QStringList ten, twelve;
        // Fills ten with k01 to k10 and twelve with only k11 and k12; the next statement puts the
        // first ten in front.
        for (int i = 1; i <= 12; ++i)
            (i <= 10 ? ten : twelve) << QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
        twelve = ten + twelve;
        const QString no_group_head = QStringLiteral("⚠️ Обнаружены параметры без указания группы:\n\n• k01\n• k02\n• k03\n• k04\n"
                                                     "• k05\n• k06\n• k07\n• k08\n• k09\n• k10");
        const QString no_group_foot = QStringLiteral("\n\nРекомендуемый формат: \"Группа|Параметр[[тег]]\".\nБез правки XLSX эти "
                                                     "параметры будут добавлены в группу \"Разное\".\n\nПродолжить?");
        // Ten names are the limit that is still shown in full, so no tail appears. With twelve the
        // list stops at k10 and the tail counts the other two.
        QCOMPARE(no_group_question_text(ten), no_group_head + no_group_foot);
        QCOMPARE(no_group_question_text(twelve), no_group_head + QStringLiteral("\n… и ещё 2") + no_group_foot);
        const QString list = QStringLiteral("• k01\n• k02\n• k03\n• k04\n• k05\n• k06\n• k07\n• k08\n• k09\n• k10");
        QCOMPARE(delete_missing_question_text(ten),
                 QStringLiteral("В XLSX нет 10 параметров, которые есть у элементов:\n\n") + list + QStringLiteral("\n\nУдалить их у элементов?"));
        // The heading counts the 11 parameters in full, while the tail, a bullet of its own here,
        // counts the one left out.
        QCOMPARE(delete_missing_question_text(ten + QStringList{QStringLiteral("k11")}),
                 QStringLiteral("В XLSX нет 11 параметров, которые есть у элементов:\n\n") + list +
                     QStringLiteral("\n• … и ещё 1 параметров\n\nУдалить их у элементов?"));
    }

    void plan_table_and_order_of_operations() {
        Library lib;
        lib.add(QStringLiteral("b"), {{QStringLiteral("Лишний"), QStringLiteral("x"), {}},
                                      {QStringLiteral("Г|Есть"), QStringLiteral("5"), {}},
                                      {QStringLiteral("Г|Пусто"), QString(), {}},
                                      {QStringLiteral("Г|Удалить"), QStringLiteral("9"), {}},
                                      {QStringLiteral("Г|Т"), QStringLiteral("1"), QStringLiteral("другой")}});
        // This element's row holds nothing but markers, so the deletion of its missing parameter
        // is the only reason it ends up in touched.
        lib.add(QStringLiteral("a"), {{QStringLiteral("Ещё"), QStringLiteral("y"), {}}});
        // Its property has a column, so the missing-parameter pass has nothing to delete, and the
        // 7 in its row must be ignored because it is a folder.
        lib.add(QStringLiteral("folder"), {{QStringLiteral("Г|Есть"), QStringLiteral("1"), {}}}, true);
        lib.add(QStringLiteral("bare"), {});
        lib.by_guid[QStringLiteral("bare")]->clearChildren();   // no <Properties> at all
        const QStringList header{QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Г|Есть"), QStringLiteral("Г|Пусто"),
                                 QStringLiteral("Г|Удалить"), QStringLiteral("Г|Т[[t]]"), QStringLiteral("Г|Нет")};
        const ImportTable t = table_of({header,
            {QStringLiteral("b"), QString(), QStringLiteral("=\"5\""), QString(), NONE, QStringLiteral("2"), NONE},
            {QStringLiteral("folder"), QString(), QStringLiteral("7"), QString(), QString(), QString(), QString()},
            {QStringLiteral(" b "), QString(), QStringLiteral("5 "), QStringLiteral("'007"), QStringLiteral("'[[None]]"), NONE, QStringLiteral(" [[None]]")},
            {QStringLiteral("bare"), QString(), QString(), NONE, NONE, NONE, QStringLiteral("v")},
            {QStringLiteral("a"), QString(), NONE, NONE, NONE, NONE, NONE},
            {QStringLiteral("B"), QString(), QStringLiteral("1"), QString(), QString(), QString(), QString()}});
        const HeaderAnalysis a = analyse_headers(t, lib.lookup());
        RecordingProgress planning;
        const ImportPlan plan = plan_import(t, a, true, lib.lookup(), &planning);
        const QStringList ticks = ticks_of(planning);
        // Old values come from the unchanged elements, not from earlier rows: the second row for
        // "b" still sees 5 and 9, so the deletion of "Г|Удалить" is planned twice. Applying has to
        // cope with such repeats.
        QCOMPARE(plan_texts(plan), (QStringList{
            // Missing parameters first, GUID by GUID in code-point order; the named key of the folder stays.
            QStringLiteral("delete a Ещё [y→] missing"),
            QStringLiteral("delete b Лишний [x→] missing"),
            QStringLiteral("delete b Г|Т[[другой]] [1→] missing"),
            // Row "b": ="5" equals 5, the empty value stays, [[None]] deletes, another tag creates.
            QStringLiteral("delete b Г|Удалить [9→]"),
            QStringLiteral("create b Г|Т[[t]] [→2]"),
            // Row " b " (the folder's row plans nothing): a trailing blank updates, the apostrophe goes,
            // the marker behind an apostrophe is the marker, with a blank before it a value.
            QStringLiteral("update b Г|Есть [5→5 ]"),
            QStringLiteral("update b Г|Пусто [→007]"),
            QStringLiteral("delete b Г|Удалить [9→]"),
            QStringLiteral("create b Г|Нет [→ [[None]]]"),
            // Row "bare": an empty cell creates an empty value; rows "a" and "B" plan nothing.
            QStringLiteral("create bare Г|Есть [→]"),
            QStringLiteral("create bare Г|Нет [→v]"),
        }));
        QCOMPARE(plan.touched, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("bare")}));
        QCOMPARE(ticks.first(), QStringLiteral("1 Анализ отсутствующих параметров…"));
        // Five steps come before the row pass, which starts again at 1 and counts the six data
        // rows, including those that plan nothing.
        QCOMPARE(ticks.mid(5), (QStringList{QStringLiteral("1 Анализ строк… 1/6"), QStringLiteral("2 Анализ строк… 2/6"),
                                            QStringLiteral("3 Анализ строк… 3/6"), QStringLiteral("4 Анализ строк… 4/6"),
                                            QStringLiteral("5 Анализ строк… 5/6"), QStringLiteral("6 Анализ строк… 6/6")}));

        // Without the agreed deletion only the cell operations remain.
        QCOMPARE(plan_import(t, a, false, lib.lookup(), {}).ops.size(), 8);
        // The numbers are operations by kind, 4 + 2 + 5 = 11, whereas the element count comes from
        // distinct GUIDs: "b" has seven operations and counts once.
        QCOMPARE(confirmation_text(plan), QStringLiteral("Будут внесены изменения по 3 элементам:\n• Создать: 4\n• Обновить: 2\n"
                                                         "• Удалить: 5\n\nПрименить?"));
        try {
            RecordingProgress stopping;
            // Lets the missing-parameter pass finish and stops at the first row step, so the
            // cancellation is exercised in the second pass.
            stopping.stop = [](const RecordingProgress& seen) {
                return seen.steps.last().label.startsWith(QStringLiteral("Анализ строк"));
            };
            plan_import(t, a, true, lib.lookup(), &stopping);
            QFAIL("not cancelled");
        } catch (const Cancelled& c) {
            QCOMPARE(c.message(), QStringLiteral("Операция отменена пользователем"));
        }
    }

    void cell_clean_up_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("value");
        QTest::newRow("quoted formula") << "=\"12\"" << "12";
        QTest::newRow("doubled quotes stay") << "=\"a\"\"b\"" << "a\"\"b";
        // The only quote would have to serve as both opening and closing; the result is an empty
        // text, not the cell unchanged.
        QTest::newRow("just the opening") << "=\"" << "";
        QTest::newRow("apostrophe") << "'007" << "007";
        QTest::newRow("two apostrophes") << "''x" << "'x";
        // The wrapper goes first and then one apostrophe: ="'5" becomes '5 and then 5. In the
        // opposite order the apostrophe would not be at the start and would stay.
        QTest::newRow("both") << "=\"'5\"" << "5";
        QTest::newRow("blanks kept") << " 5 " << " 5 ";
        QTest::newRow("plain formula") << "=A1" << "=A1";
    }
    void cell_clean_up() {
        QFETCH(QString, cell);
        QFETCH(QString, value);
        QCOMPARE(clean_import_cell(cell), value);
    }

    // What the cell holds against the stored value: the value as exported is no change, whatever
    // the clean-up would make of it; anything else typed is cleaned up first.
    void cell_against_the_stored_value_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("planned");
        // A null text means there is no second property, which an empty text could not express,
        // since that is a possible value.
        QTest::addColumn<QString>("later");   // the value of a second property of the key, or none
        QTest::newRow("apostrophe as exported") << "'007" << "'007" << "" << QString();
        QTest::newRow("quoted formula as exported") << "=\"12\"" << "=\"12\"" << "" << QString();
        // The comparison with the exported value comes before the marker is interpreted; otherwise
        // leaving this cell untouched would delete the property.
        QTest::newRow("stored marker as exported") << "[[None]]" << "[[None]]" << "" << QString();
        QTest::newRow("apostrophe typed") << "007" << "'007" << "" << QString();
        QTest::newRow("quoted formula typed") << "12" << "=\"12\"" << "" << QString();
        // The raw texts differ, and clean-up leaves 007 as it is, which is not the stored '007, so
        // the value changes. Doubling the apostrophe instead cleans up to '007-style text with one
        // left, which is how a user can type the stored form.
        QTest::newRow("apostrophe removed") << "'007" << "007" << "update r Г|П ['007→007]" << QString();
        QTest::newRow("apostrophe doubled") << "'x" << "''x" << "" << QString();
        QTest::newRow("apostrophe added") << "x" << "''x" << "update r Г|П [x→'x]" << QString();
        QTest::newRow("quoted formula edited") << "=\"12\"" << "=\"13\"" << "update r Г|П [=\"12\"→13]" << QString();
        QTest::newRow("marker") << "5" << "[[None]]" << "delete r Г|П [5→]" << QString();
        // Not the text as exported, so it is cleaned up, and the result is the marker. The marker
        // is acted on before the cleaned text is compared with the stored value, which it equals
        // here.
        QTest::newRow("marker behind apostrophe") << "[[None]]" << "'[[None]]" << "delete r Г|П [[[None]]→]" << QString();
        // One key twice: the export showed the later value, the earlier one is matched.
        QTest::newRow("earlier of two typed") << "'x" << "'x" << "update r Г|П ['x→x]" << "b";
        QTest::newRow("later of two as exported") << "'x" << "b" << "" << "b";
        // Cleaned up, the cell equals the later value, yet it is compared with the earlier
        // property, so an update of that one is planned.
        QTest::newRow("later of two typed") << "'x" << "'b" << "update r Г|П ['x→b]" << "b";
    }
    void cell_against_the_stored_value() {
        QFETCH(QString, stored);
        QFETCH(QString, cell);
        QFETCH(QString, planned);
        QFETCH(QString, later);
        Library lib;
        QList<PropFields> props{{QStringLiteral("Г|П"), stored, {}}};
        // The second property has the same key, so its position after the first decides which one
        // is exported and which one is matched.
        if (!later.isNull())
            props.append({QStringLiteral("Г|П"), later, {}});
        lib.add(QStringLiteral("r"), props);
        const ImportTable t = table_of({{QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Г|П")},
                                        {QStringLiteral("r"), QString(), cell}});
        QCOMPARE(plan_texts(plan_import(t, analyse_headers(t, lib.lookup()), true, lib.lookup(), {})).join(u'\n'), planned);
    }

    void application_records_and_property_forms() {
        Library lib;
        auto b = lib.add(QStringLiteral("b"), {{QStringLiteral("Г|Есть"), QStringLiteral("5"), QString()}, {QStringLiteral("Лишний"), QStringLiteral("x"), {}}});
        auto bare = lib.add(QStringLiteral("bare"), {});
        bare->clearChildren();
        const ImportTable t = table_of({{QStringLiteral("GUID"), QStringLiteral("C"), QStringLiteral("Г|Есть"), QStringLiteral("Новый[[T]]")},
                                        {QStringLiteral("b"), {}, QStringLiteral("6"), NONE},
                                        {QStringLiteral("b"), {}, NONE, QStringLiteral("1")},
                                        {QStringLiteral("b"), {}, NONE, QStringLiteral("2")},
                                        {QStringLiteral("bare"), {}, NONE, QStringLiteral("3")}});
        const ImportPlan plan = plan_import(t, analyse_headers(t, lib.lookup()), true, lib.lookup(), {});
        RecordingWorkspace ctx;
        RecordingProgress applying;
        const ImportApplied done = apply_import(plan, &applying, ctx);
        const QStringList ticks = ticks_of(applying);
        // One step per operation, reported before it runs: the first shows position 0 and the
        // label 1 of 7.
        QCOMPARE(ticks.size(), plan.ops.size());
        QCOMPARE(ticks.first(), QStringLiteral("0 Операция 1/%1…").arg(plan.ops.size()));
        QVERIFY(ctx.reindexed.isEmpty());   // the caller re-indexes once
        // An element with several operations appears once, in the order of first use.
        QCOMPARE(done.touched_elements, (QList<xml::ElementPtr>{b, bare}));
        QStringList actions;
        // The log repeats the old value from the plan. Both deletions of "Г|Есть" show 5, although
        // the update before them had already set 6.
        for (const ChangeRecord& r : done.change_log)
            actions << r.guid + u' ' + r.action + u' ' + r.param_key + u' ' + r.old_value + u'>' + r.new_value + u' ' + r.note;
        QCOMPARE(actions, (QStringList{
            QStringLiteral("b delete-ok Лишний x> Удалено (отсутствует в XLSX)"),
            QStringLiteral("b update-ok Г|Есть 5>6 "),
            // The same property deleted by two rows: the second removes nothing and still succeeds.
            QStringLiteral("b delete-ok Г|Есть 5> "),
            QStringLiteral("b create-ok Новый[[T]] >1 "),
            QStringLiteral("b delete-ok Г|Есть 5> "),
            QStringLiteral("b create-ok Новый[[T]] >2 "),
            QStringLiteral("bare create-ok Новый[[T]] >3 "),
        }));
        // Creates in the default group get the bare name; an element without <Properties> gets one.
        QCOMPARE(props_xml(b), QStringLiteral("<Properties><Property Name=\"Новый\" Value=\"1\" Tag=\"T\" /><Property Name=\"Новый\" Value=\"2\" Tag=\"T\" /></Properties>"));
        // The node added by the import carries aType, while the existing node of "b" keeps its own
        // form. Planning saw no "Новый[[T]]" for either row of "b", so that element received two
        // properties of the same name and tag.
        QCOMPARE(props_xml(bare), QStringLiteral("<Properties aType=\"0\"><Property Name=\"Новый\" Value=\"3\" Tag=\"T\" /></Properties>"));
        // The deletion that found nothing left to remove is counted as well, which gives three.
        QCOMPARE(import_summary_text(done.change_log), QStringLiteral("Изменения применены по 2 элементам.\nСоздано: 3, обновлено: 1, удалено: 3"));
    }

    void update_removes_an_empty_tag_and_a_failed_operation_is_an_error_record() {
        Library lib;
        // Built with an empty tag; after the update the property is written with Name and Value
        // only.
        auto e = lib.add(QStringLiteral("e"), {{QStringLiteral("Р"), QStringLiteral("1"), QString()}});
        ImportPlan plan;
        // Built by hand, because the case needs an update without a property to write to. The
        // fields are initialised by position and must follow the order of the struct.
        plan.ops << ImportOp{ImportOp::Kind::Update, e, properties_of(e).first(), QStringLiteral("Разное"), QStringLiteral("Р"), QString(),
                             QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Р"), QStringLiteral("cap e")}
                 << ImportOp{ImportOp::Kind::Update, e, nullptr, QStringLiteral("Разное"), QStringLiteral("Х"), QString(),
                             QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Х"), QStringLiteral("cap e")};
        plan.touched = {QStringLiteral("e")};
        RecordingWorkspace ctx;
        const ImportApplied done = apply_import(plan, {}, ctx);
        QCOMPARE(props_xml(e), QStringLiteral("<Properties><Property Name=\"Р\" Value=\"2\" /></Properties>"));
        QCOMPARE(done.change_log.size(), 2);
        // The failure becomes a log entry with the planned values and a note instead of an
        // exception, and the update before it stays in place.
        QCOMPARE(done.change_log[1].action, QStringLiteral("error"));
        QCOMPARE(done.change_log[1].guid, QStringLiteral("e"));
        QCOMPARE(done.change_log[1].old_value, QStringLiteral("a"));
        QVERIFY(!done.change_log[1].note.isEmpty());
        // The error line is added only when there are errors, and the failed update is left out of
        // the count of updates.
        QCOMPARE(import_summary_text(done.change_log), QStringLiteral("Изменения применены по 1 элементам.\nСоздано: 0, обновлено: 1, удалено: 0\nОшибок: 1"));
    }

    void a_cancel_while_applying_puts_every_element_back() {
        Library lib;
        auto x = lib.add(QStringLiteral("x"), {{QStringLiteral("Г|a"), QStringLiteral("1"), {}}});
        auto y = lib.add(QStringLiteral("y"), {});
        // Removing the Properties node forces the import to create one, which the rollback then
        // has to take away again.
        y->clearChildren();
        const QString x_before = props_xml(x);
        const ImportTable t = table_of({{QStringLiteral("GUID"), QStringLiteral("C"), QStringLiteral("Г|a"), QStringLiteral("Г|b")},
                                        {QStringLiteral("x"), {}, QStringLiteral("2"), QStringLiteral("3")},
                                        {QStringLiteral("y"), {}, QStringLiteral("4"), QStringLiteral("5")}});
        const ImportPlan plan = plan_import(t, analyse_headers(t, lib.lookup()), false, lib.lookup(), {});
        // Two operations for "x" (update a, create b) and two creates for "y", in row order.
        QCOMPARE(plan.ops.size(), 4);
        RecordingWorkspace ctx;
        try {
            RecordingProgress stopping;
            // Position 3 is reported before the fourth operation, so three have been carried out
            // by then: a changed value, an added property, and a new node with its first property.
            // The rollback has to undo all three kinds of change.
            stopping.stop = [](const RecordingProgress& seen) { return seen.last_done() >= 3; };
            apply_import(plan, &stopping, ctx);
            QFAIL("not cancelled");
        } catch (const Cancelled& c) {
            QCOMPARE(c.message(), QStringLiteral("Импорт отменён пользователем"));
        }
        QCOMPARE(props_xml(x), x_before);
        // An empty node left behind would also be a change to the element, so its absence is
        // checked and not just its content.
        QVERIFY(!y->find(u"Properties"));
    }

    void export_then_import_plans_nothing() {
        Library lib;
        // The values are ones a spreadsheet round trip could alter: outer blanks, formula-like
        // text, something that looks like an escape sequence, leading zeros, a fraction, an
        // apostrophe. The elements hold different parameters, so the sheet also contains cells for
        // absent ones.
        const QList<xml::ElementPtr> elements{
            lib.add(QStringLiteral("r1"), {{QStringLiteral("Размеры|Длина"), QStringLiteral(" 450 "), QStringLiteral("L info float|мм|false")},
                                           {QStringLiteral("|Пустая группа"), QStringLiteral("=A1+1"), {}},
                                           {QStringLiteral("Голый"), QStringLiteral("_x0041_"), {}},
                                           {QStringLiteral("Разное|Полный"), QStringLiteral("0012"), {}},
                                           {QStringLiteral("Г|Пусто"), QString(), {}}}),
            lib.add(QStringLiteral("r2"), {{QStringLiteral("Размеры|Длина"), QStringLiteral("1/2"), QStringLiteral("L info float|мм|false")},
                                           {QStringLiteral("Г|Апостроф"), QStringLiteral("x'"), {}}}),
            // One key twice: the template shows the later value, the import matches the earlier.
            lib.add(QStringLiteral("r3"), {{QStringLiteral("Дубль"), QStringLiteral("1"), {}},
                                           {QStringLiteral("Разное|Дубль"), QStringLiteral("2"), {}},
                                           {QStringLiteral("|Дубль"), QStringLiteral("3"), {}}}),
        };
        const QString path = dir.filePath(QStringLiteral("round.xlsx"));
        ExportProgress quiet;
        write_param_template(path, elements, quiet);
        // The sheet is looked up by name, so the text must equal the name the template writer
        // gives it.
        const ImportTable t = table_of(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")));
        const HeaderAnalysis a = analyse_headers(t, lib.lookup());
        // The exported columns have to name every key of the exported elements; a key written
        // differently from how the analysis forms it would show up here as a deletion.
        QVERIFY(a.params_to_delete.isEmpty());
        // Deletion is switched on so that the pass over missing parameters must come out empty as
        // well.
        const auto again = plan_texts(plan_import(t, a, true, lib.lookup(), {}));
        QVERIFY2(again.isEmpty(), qPrintable(again.join(u'\n')));
    }

    // Each value in a grouped column, in a tagged column without a group, and as the absent marker
    // of an element that lacks it: written by our writer, read back and planned, nothing changes.
    void an_unedited_template_imports_as_no_change_data() {
        QTest::addColumn<QString>("value");
        for (const auto& [name, value] : tricky_template_values())
            QTest::newRow(qPrintable(name)) << value;
        // Kept by our writer and reader, though not by LibreOffice, which reads it as _x0041_.
        QTest::newRow("escaped underscore") << QStringLiteral("_x005F_x0041_");
    }
    void an_unedited_template_imports_as_no_change() {
        QFETCH(QString, value);
        Library lib;
        const QList<xml::ElementPtr> elements{
            lib.add(QStringLiteral("r1"), {{QStringLiteral("Г|П"), value, {}}, {QStringLiteral("П"), value, QStringLiteral("T")}}),
            lib.add(QStringLiteral("r2"), {{QStringLiteral("П"), value, QStringLiteral("T")}}),
        };
        const QString path = dir.filePath(QStringLiteral("tricky.xlsx"));
        ExportProgress quiet;
        write_param_template(path, elements, quiet);
        const ImportTable t = table_of(read_xlsx_sheet_texts(path, QStringLiteral("шаблон")));
        // Row 0, column 2 is the first parameter cell of "r1", and both its parameters hold the
        // same value, so the column order does not matter. Checking the raw text first shows that
        // the file kept it exactly, which an empty plan alone would not prove.
        QCOMPARE(t.rows.cell(0, 2).toString(), value);
        const HeaderAnalysis a = analyse_headers(t, lib.lookup());
        QVERIFY(a.params_to_delete.isEmpty());
        const auto again = plan_texts(plan_import(t, a, true, lib.lookup(), {}));
        // Cuts the failure message to 400 characters, as a plan line repeats the stored value and
        // can be long.
        QVERIFY2(again.isEmpty(), qPrintable(again.join(u'\n').left(400)));
    }
};

QTEST_GUILESS_MAIN(TestParamImport)
#include "test_param_import.moc"
