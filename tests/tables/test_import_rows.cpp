/*
 * Exercises the import from sheet rows to records, including the comparison with elements already
 * in the library and the lookup of model and document files. The row tests pass small in-memory
 * tables through process, which hands them to process_import_rows with an index of existing
 * elements and returns the records made. The file tests call lookup_row_files on a temporary
 * folder and check both the result and the lines printed to standard output. Some of them change
 * folder permissions and must restore them before the folder is removed. The two test classes run
 * one after the other from a hand-written main.
 */
#include "app/error.h"
#include "support/file_bytes.h"
#include "support/item_builder.h"
#include "support/ordinary_user.h"
#include "support/recording_progress.h"
#include "support/sheet_rows.h"
#include "support/stdout_capture.h"
#include "tables/import_duplicates.h"
#include "tables/import_files.h"
#include "tables/import_rows.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

using Rows = QList<QStringList>;

// The index is taken by reference, so a test can send several tables through the same one. The
// default empty dir suits tables whose file lookup is not under test.
QList<ImportedElementData> process(const Rows& rows, ExistingElementIndex& existing, const QString& dir = QString()) {
    QList<ImportedElementData> out;
    process_import_rows(test::sheet_of(rows), dir, existing, out);
    return out;
}

// Runs against an empty index: with nothing to match, the records come out as new.
QList<ImportedElementData> process(const Rows& rows) {
    ExistingElementIndex none;
    return process(rows, none);
}

// Keeps the order of the list, because the order of the tags is what the diff test checks.
QStringList tags_of(const QList<DiffTriple>& list) {
    QStringList out;
    for (const auto& t : list)
        out << t.tag;
    return out;
}
QStringList tags_of(const QList<DiffPair>& list) {
    QStringList out;
    for (const auto& t : list)
        out << t.tag;
    return out;
}

} // namespace

// Covers the path from rows to records: parsing, parameter groups, progress and cancelling, GUIDs
// and duplicate detection.
class TestImportRows : public QObject {
    Q_OBJECT
private slots:
    void records_and_row_numbers() {
        const Rows rows = {
            {"Имя", "Ед. изм.", "Путь", "Габариты|Длина[[L]]", "Вес[[W]]", "Габариты|Ширина[[B]]", "Код"},
            {" Кран ", " шт ", "/ Арматура // Краны / ", " 10 ", "[[None]]", "", "X"},
            {"", "", ""},                                   // blank: skipped, still counted
            {"  ", "м", "A", "1"},                          // nameless: skipped
            {"Труба", "м"},                                 // short: nothing beyond its end
            {"Отвод", "", "", "[[none]]", " [[None]] "},
        };
        const auto records = process(rows);
        QCOMPARE(records.size(), 3);
        const ImportedElementData& a = records[0];
        // Row numbers are those of the sheet, counted from 1 with the header included, so the
        // first data row is 2.
        QCOMPARE(a.row, 2);
        QCOMPARE(a.name, QStringLiteral("Кран"));
        QCOMPARE(a.units, QStringLiteral("шт"));
        QCOMPARE(a.rel_path, QStringLiteral("Арматура\\Краны"));
        // Until a placement is applied, the library path is simply the path from the table.
        QCOMPARE(a.lib_path, a.rel_path);
        QCOMPARE(a.custom_params.size(), 1);   // "[[None]]" gives no entry, so no "Разное" group
        QCOMPARE(a.custom_params[0].group, QStringLiteral("Габариты"));
        QCOMPARE(a.custom_params[0].entries.size(), 2);
        QCOMPARE(a.custom_params[0].entries[0].name, QStringLiteral("Длина"));
        QCOMPARE(a.custom_params[0].entries[0].tag, QStringLiteral("L"));
        QCOMPARE(a.custom_params[0].entries[0].value, QStringLiteral("10"));
        // The group gathers its columns in sheet order, even though the "Вес" column stands
        // between them.
        QCOMPARE(a.custom_params[0].entries[1].name, QStringLiteral("Ширина"));
        QCOMPARE(a.custom_params[0].entries[1].value, QString());   // an empty cell is an empty value
        QCOMPARE(a.status, QStringLiteral("Новый"));
        QVERIFY(a.checked && !a.is_duplicate && !a.conflict && !a.param_diff && !a.existing_elem_ref);
        QVERIFY(!a.param_duplicate_name);

        // The blank row 3 and the nameless row 4 yield no record but keep their numbers, so
        // "Труба" is 5.
        QCOMPARE(records[1].row, 5);
        // Cells beyond the end of a short row give no entries, whereas an empty cell that is
        // present gives an entry with an empty value.
        QVERIFY(records[1].custom_params.isEmpty());
        QCOMPARE(records[2].row, 6);
        // "[[none]]" is a value; " [[None]] " trimmed is the marker and gives no "Разное" entry.
        QCOMPARE(records[2].custom_params.size(), 1);
        QCOMPARE(records[2].custom_params[0].group, QStringLiteral("Габариты"));
        QCOMPARE(records[2].custom_params[0].entries[0].value, QStringLiteral("[[none]]"));
    }

    void fixed_column_is_never_a_parameter() {
        // The first header contains "наименование", so it is taken as the name column ahead of
        // "Имя". Its bar and tag must not turn it into a parameter as well, which leaves just the
        // entry for t.
        const auto records = process({{"Общие|Наименование[[caption]]", "Имя", "Г|П[[t]]"}, {"A", "B", "1"}});
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].name, QStringLiteral("A"));
        QCOMPARE(records[0].custom_params.size(), 1);
        QCOMPARE(records[0].custom_params[0].entries[0].tag, QStringLiteral("t"));
        QVERIFY(process({{"Код"}, {"A"}}).isEmpty());   // no name column: every row skipped
    }

    void groups_follow_first_column() {
        // Group A comes first because its first column does, and z joins it there. If the columns
        // were read straight across, the last value for t would be 3 instead of 2.
        const auto records = process({{"Имя", "A|x[[t]]", "B|y[[t]]", "A|z[[t]]"}, {"n", "1", "2", "3"}});
        QCOMPARE(records[0].custom_params.size(), 2);
        QCOMPARE(records[0].custom_params[0].entries.size(), 2);
        // Entries are taken group by group: x, z, then y, so y's value wins.
        QCOMPARE(_get_import_tag_values(records[0].custom_params), (TagValueMap{{"t", "2"}}));
    }

    void progress_steps_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("labels");
        // A step is reported after every tenth row and after the last one: 10, 20, 25. The
        // percentage is the share of rows done, 10 of 25 being 40.
        QTest::newRow("25") << 25
                            << QStringList{"Загрузка элементов… 40%  (10/25)", "Загрузка элементов… 80%  (20/25)",
                                           "Загрузка элементов… 100%  (25/25)"};
        QTest::newRow("3") << 3 << QStringList{"Загрузка элементов… 100%  (3/3)"};
        // 10 of 30 is 33.3 percent and 20 of 30 is 66.6; the fraction is cut off, so the second
        // label shows 66 and not 67.
        QTest::newRow("30 rounds down") << 30
                                        << QStringList{"Загрузка элементов… 33%  (10/30)",
                                                       "Загрузка элементов… 66%  (20/30)",
                                                       "Загрузка элементов… 100%  (30/30)"};
        // With no data rows there is no step to report, and the percentage is never formed from a
        // zero total.
        QTest::newRow("header alone") << 0 << QStringList{};
    }
    void progress_steps() {
        QFETCH(int, rows);
        QFETCH(QStringList, labels);
        Rows table = {{"Имя"}};
        for (int i = 0; i < rows; ++i)
            table.append({QStringLiteral("e%1").arg(i)});
        test::RecordingProgress progress;
        ExistingElementIndex none;
        QList<ImportedElementData> out;
        process_import_rows(test::sheet_of(table), QString(), none, out, &progress);
        for (const test::RecordingProgress::Step& step : std::as_const(progress.steps))
            QCOMPARE(step.total, qsizetype(rows));
        const QStringList seen = progress.labels();
        QCOMPARE(seen, labels);
        QCOMPARE(out.size(), qsizetype(rows));
    }

    void cancel_keeps_rows_made_so_far() {
        Rows table = {{"Имя"}};
        for (int i = 0; i < 30; ++i)
            table.append({QStringLiteral("e%1").arg(i)});
        test::RecordingProgress progress;
        // The stop request is polled once before each row. Polls 1 to 12 let rows e0 to e11
        // through, and poll 13 stops the loop before e12.
        progress.stop = [](const test::RecordingProgress& seen) { return seen.polls > 12; };
        ExistingElementIndex none;
        QList<ImportedElementData> out;
        process_import_rows(test::sheet_of(table), QString(), none, out, &progress);
        QCOMPARE(out.size(), 12);
        QCOMPARE(out.last().name, QStringLiteral("e11"));
        QList<ImportedElementData> nothing;
        // An empty sheet, without even a header, must return quietly and leave the list empty.
        process_import_rows({}, QString(), none, nothing, &progress);
        QVERIFY(nothing.isEmpty());
    }

    void guids_are_fresh_v4_lower_case() {
        // Written in upper case on purpose: the index has to store GUIDs in lower case, the form
        // in which new ones are generated, or a clash between the two would go unnoticed.
        const QString taken = QStringLiteral("0B2C3D4E-0000-4000-8000-000000000001");
        ExistingElementIndex existing({make_item(taken, QStringLiteral("x"))});
        QVERIFY(existing._existing_guids.contains(taken.toLower()));
        // The fixed 4 is the version digit of a random GUID, and the group after it must begin
        // with 8, 9, a or b, the standard variant.
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString g = existing._generate_unique_guid();
            QVERIFY2(form.match(g).hasMatch(), qPrintable(g));
            QVERIFY(!seen.contains(g));
            seen.insert(g);
        }
        // Same table twice: every row gets a new GUID.
        const Rows table = {{"Имя"}, {"a"}, {"a"}};
        const auto first = process(table, existing);
        const auto second = process(table, existing);
        // A set drops equal values, so a size of 4 proves that the four GUIDs differ, both within
        // one run and between runs.
        QCOMPARE(QSet<QString>({first[0].guid, first[1].guid, second[0].guid, second[1].guid}).size(), 4);
        QCOMPARE(first[0].status, QStringLiteral("Новый"));   // rows are never compared with each other
        QCOMPARE(first[1].status, QStringLiteral("Новый"));
    }

    void existing_index() {
        // Four items, each with its own gap: a and b differ only in letter case, c has no GUID and
        // an empty value, d has no caption.
        const auto a = make_item(QStringLiteral("G1"), QStringLiteral("Кран"), {{"n", "1", "t"}});
        const auto b = make_item(QStringLiteral("g1"), QStringLiteral("КРАН"), {{"n", "1", "t"}});
        const auto c = make_item(std::nullopt, QStringLiteral("Кран "), {{"n", "", "t"}});   // no tagged value
        const auto d = make_item(QStringLiteral("G4"), std::nullopt, {{"n", "5", "t"}});
        ExistingElementIndex index({a, b, c, d});
        // "G1" and "g1" fall together once lower-cased, and c adds nothing because it has no GUID.
        QCOMPARE(index._existing_guids, (QSet<QString>{"g1", "g4"}));
        // The keys are "кран" and "кран "; d has no caption and is left out of the name index.
        QCOMPARE(index._existing_names.size(), 2);
        QCOMPARE(index._existing_names.value(QStringLiteral("кран")), b);    // the later one
        QCOMPARE(index._existing_names.value(QStringLiteral("кран ")), c);   // captions are not trimmed
        // Items without a tagged value are not cached, so c is missing and d moves up to position
        // 2. Its absent caption is stored as an empty string.
        QCOMPARE(index._existing_params_cache.size(), 3);
        QCOMPARE(index._existing_params_cache[2].caption, QString());
        QCOMPARE(index._existing_params_cache[2].element, d);
        // The result is a position in the parameter cache. Here a and b hold equal maps and the
        // earlier one is returned, while the name index keeps the later one.
        QCOMPARE(index.find_equal_params({{"t", "1"}}), 0);   // the first of equal maps
        // An empty map matches nothing; otherwise a row without tagged values could be taken for a
        // duplicate of some unrelated element.
        QCOMPARE(index.find_equal_params({}), -1);
    }

    void duplicate_statuses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("cells");   // values for DN, dn, Материал
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<QString>("matched");     // caption of the matched element, empty for none
        // Name and values are compared in lower case with outer blanks removed: " Сталь " equals
        // "сталь". The empty dn cell takes no part, so DN and Материал both match and no
        // difference is left.
        QTest::newRow("full name duplicate")
            << "кран" << QStringList{"50", "", " Сталь "} << "⚠️ Дубликат (полное совпадение)" << false << "Кран";
        // Two differences: DN is 65 against 50, and Материал is filled only in the existing
        // element.
        QTest::newRow("name duplicate with differences")
            << "КРАН" << QStringList{"65", "", ""} << "⚠️ Дубликат (2 отл.)" << true << "Кран";
        QTest::newRow("name is trimmed, captions are not") << "Кран2" << QStringList{"1", "", ""} << "Новый" << false << "";
        // No caption matches, so the parameters decide. Both valves hold dn = 7 and "чугун" once
        // lower-cased, and the first of them is reported.
        QTest::newRow("parameter duplicate")
            << "Другой" << QStringList{"", "7", "чугун"} << "⚠️ Дубликат парам. (=Задвижка)" << false << "Задвижка";
        // Values are compared as text, so "7.0" is not "7" and the row counts as new.
        QTest::newRow("numbers are texts") << "Другой" << QStringList{"", "7.0", "чугун"} << "Новый" << false << "";
        // "Кран2 " has no tagged values either, yet two empty sets of parameters must not count as
        // a match.
        QTest::newRow("no tagged values") << "Другой" << QStringList{"", "", ""} << "Новый" << false << "";
    }
    void duplicate_statuses() {
        QFETCH(QString, name);
        QFETCH(QStringList, cells);
        QFETCH(QString, status);
        QFETCH(bool, conflict);
        QFETCH(QString, matched);
        // The tag " DN " carries blanks that have to be trimmed before it can meet the "DN" of the
        // table header.
        const auto kran = make_item(QStringLiteral("a"), QStringLiteral("Кран"),
                                    {{"Г|DN", "50", " DN "}, {"Г|Материал", "сталь", "Материал"}});
        const auto kran2 = make_item(QStringLiteral("b"), QStringLiteral("Кран2 "), {});
        const auto valve = make_item(QStringLiteral("c"), QStringLiteral("Задвижка"),
                                     {{"Г|dn", "7", "dn"}, {"Г|М", "Чугун", "Материал"}});
        const auto valve2 = make_item(QStringLiteral("d"), QStringLiteral("Задвижка 2"),
                                      {{"Г|dn", "7", "dn"}, {"Г|М", "чугун", "Материал"}});
        ExistingElementIndex existing({kran, kran2, valve, valve2});
        const auto records = process({{"Имя", "Г|DN[[DN]]", "Г|dn[[dn]]", "Г|Материал[[Материал]]"},
                                      QStringList{name} + cells},
                                     existing);
        QCOMPARE(records.size(), 1);
        const ImportedElementData& r = records[0];
        QCOMPARE(r.status, status);
        QCOMPARE(r.conflict, conflict);
        QCOMPARE(r.is_duplicate, !matched.isEmpty());
        // Only new rows are ticked for import; a row matched by name or by parameters starts
        // unticked.
        QCOMPARE(r.checked, matched.isEmpty());
        QCOMPARE(r.existing_elem_ref ? r.existing_elem_ref->get(u"Caption") : QString(), matched);
        // The diff is filled in for each match, even a full one with no differences, and stays
        // unset for new rows.
        QCOMPARE(r.param_diff.has_value(), !matched.isEmpty());
        const bool by_params = status.contains(QStringLiteral("парам."));
        QCOMPARE(r.param_duplicate_name.has_value(), by_params);
        if (by_params)
            QCOMPARE(r.param_duplicate_name.value(), matched);
    }

    // The tag lists must come out in a fixed order whatever order the maps hold them in.
    void param_diff_order() {
        const TagValueMap import{{"dn", "1"}, {"ду", "2"}, {"DN", "3"}, {"Z", "same"}};
        // The emoji is stored as two UTF-16 units, the first of which is 0xD83D. That is below
        // 0xFFFD, so a plain QString comparison would put it ahead of the other character.
        const TagValueMap existing{{"ду", "x"}, {"Z", "same"}, {"A", "only"}, {"😀", "emoji"}, {"\uFFFD", "bmp"}};
        const ParamDiff diff = _build_param_diff(import, existing);
        QCOMPARE(tags_of(diff.match), QStringList{"Z"});
        QCOMPARE(tags_of(diff.differ), QStringList{"ду"});
        // Tags are compared with their case, so DN and dn are two tags, and the upper-case one
        // sorts first.
        QCOMPARE(tags_of(diff.only_import), (QStringList{"DN", "dn"}));
        // Code-point order: U+FFFD before U+1F600, which UTF-16 order would reverse.
        QCOMPARE(tags_of(diff.only_existing), (QStringList{"A", "\uFFFD", "😀"}));
        // One differing tag, two found only in the import and three only in the existing element
        // make 6; the matching Z is not counted.
        QCOMPARE(diff.difference_count(), 6);
        QCOMPARE(diff.differ[0].import_value, QStringLiteral("2"));
        QCOMPARE(diff.differ[0].existing_value, QStringLiteral("x"));
    }

    void existing_tag_values() {
        const auto item = make_item(QStringLiteral("g"), QStringLiteral("c"),
                                    {{"a", " Сталь ", " T "}, {"b", "", "E"}, {"c", "v", ""}, {"d", "Later", "T"}});
        // E is dropped for its empty value and "v" for its empty tag. T appears twice after
        // trimming, and the later value replaces "сталь", itself in lower case.
        QCOMPARE(_get_existing_tag_values(item), (TagValueMap{{"T", "later"}}));
        QCOMPARE(_get_existing_tag_values(xml::Element::create(QStringLiteral("Item"))), TagValueMap{});
    }
};

// Covers the search for model and document files. The temporary folder belongs to the class and is
// shared by its slots, so files made by one test are still there for the next; new tests need
// names of their own.
class TestImportFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString at(const QString& rel) { return dir.filePath(rel); }
    // Parent folders are created along with the file. A failing QVERIFY leaves only this helper,
    // not the test that called it.
    void touch(const QString& rel) { QVERIFY(write_file(at(rel), "x")); }

private slots:
    // Qt Test runs this once before the other slots, so these three models are there for each of
    // them.
    void initTestCase() {
        touch(QStringLiteral("Стул.3ds"));
        touch(QStringLiteral("top.3ds"));
        touch(QStringLiteral("Мебель/Стулья/Кресло.3DS"));
    }

    void rel_path_normalised() {
        // Slashes become backslashes, empty parts disappear, and blanks around each part are
        // trimmed.
        QCOMPARE(normalize_rel_path(QStringLiteral("/ Мебель // Стулья / ")), QStringLiteral("Мебель\\Стулья"));
        QCOMPARE(normalize_rel_path(QStringLiteral("  ")), QString());
    }

    void model_named_in_the_cell() {
        StdoutCapture out;
        // A model named in the cell is looked for exactly as written. "Стул.3ds" exists, but no
        // extension is tried for "Стул", so the cell text is kept and the source path stays empty.
        RowFiles f = lookup_row_files(dir.path(), QStringLiteral("Стул"), QStringLiteral("Стул"), QString(), QString());
        QCOMPARE(f.model, QStringLiteral("Стул"));
        QCOMPARE(f.model_src, QString());
        f = lookup_row_files(dir.path(), QStringLiteral("X"), QStringLiteral("top.3ds"), QString(),
                             QStringLiteral("Мебель/Стулья"));
        QCOMPARE(f.model_src, dir.path() + QStringLiteral("/top.3ds"));   // second try: beside the table
        const QStringList lines = out.finish();
        QCOMPARE(lines.value(0), QStringLiteral("[Parse] Элемент: 'Стул' | Модель: 'Стул' | Путь: ''"));
        QCOMPARE(lines.value(1), QStringLiteral("[Parse] src_folder: %1 | exists: True").arg(dir.path()));
        QCOMPARE(lines.value(2), QStringLiteral("[Parse] !!! Модель НЕ найдена: %1/Стул").arg(dir.path()));
        QCOMPARE(lines.value(3), QStringLiteral("[Parse] Элемент: 'X' | Модель: 'top.3ds' | Путь: 'Мебель\\Стулья'"));
        QCOMPARE(lines.value(4), QStringLiteral("[Parse] src_folder: %1/Мебель/Стулья | exists: True").arg(dir.path()));
        QCOMPARE(lines.value(5), QStringLiteral("[Parse] Модель найдена в _source_dir: %1/top.3ds").arg(dir.path()));
    }

    void model_found_by_name() {
        StdoutCapture out;
        // With an empty model cell the file is searched by the element's name, and the model field
        // receives the name of the file found.
        RowFiles f = lookup_row_files(dir.path(), QStringLiteral("Стул"), QString(), QString(), QString());
        QCOMPARE(f.model, QStringLiteral("Стул.3ds"));
        QCOMPARE(f.model_src, at(QStringLiteral("Стул.3ds")));
        f = lookup_row_files(dir.path(), QStringLiteral("Кресло"), QString(), QString(), QStringLiteral("Мебель\\Стулья"));
        // The extension may be in either case, and the name is returned as it is spelled on disk.
        QCOMPARE(f.model, QStringLiteral("Кресло.3DS"));
        // Never beside the table when the row names a folder.
        f = lookup_row_files(dir.path(), QStringLiteral("top"), QString(), QString(), QStringLiteral("Мебель"));
        QCOMPARE(f.model, QString());
        QCOMPARE(f.model_src, QString());
        const QStringList lines = out.finish();
        QCOMPARE(lines.value(2), QStringLiteral("[Parse] Найдена модель: %1").arg(at(QStringLiteral("Стул.3ds"))));
        // Two opening lines for each of the three lookups, plus one line for each of the two
        // models found: eight in total.
        QCOMPARE(lines.size(), 2 + 1 + 2 + 1 + 2);
    }

    void a_folder_is_no_model() {
        // The name matches "Папка" plus the model extension, so a check for mere existence would
        // accept the folder as a model.
        touch(QStringLiteral("Папка.3ds/x.pdf"));   // a related folder named like the model file
        StdoutCapture out;
        const RowFiles f = lookup_row_files(dir.path(), QStringLiteral("Папка"), QString(), QString(), QString());
        out.finish();
        QCOMPARE(f.model, QString());
        QCOMPARE(f.model_src, QString());
        // The file in that folder is not picked up when the model cell is empty;
        // documents_from_the_model_folder shows the case where the cell names it.
        QVERIFY(f.documents.isEmpty());
    }

    void documents_from_the_cell() {
        touch(QStringLiteral("a.pdf"));
        touch(QStringLiteral("docs/b.pdf"));
        StdoutCapture out;
        // The cell is split at the bars, parts are trimmed and blank ones skipped, and a backslash
        // works as a folder separator.
        const RowFiles f = lookup_row_files(dir.path(), QStringLiteral("N"), QString(), QStringLiteral("a.pdf | | docs\\b.pdf|c.pdf"),
                                            QString());
        QCOMPARE(f.documents.size(), 2);
        QCOMPARE(f.documents[0], (QPair<QString, QString>{"a.pdf", at("a.pdf")}));
        // Each pair holds the bare file name and the full source path, so the "docs" folder shows
        // only in the second.
        QCOMPARE(f.documents[1], (QPair<QString, QString>{"b.pdf", at("docs/b.pdf")}));
        const QStringList lines = out.finish();
        // Skips the two lines printed for each lookup. The missing file is reported here but does
        // not enter the document list.
        QCOMPARE(lines.mid(2), (QStringList{"[Parse] Документ: " + at("a.pdf"), "[Parse] Документ: " + at("docs/b.pdf"),
                                            "[Parse] Документ не найден: " + at("c.pdf")}));
    }

    void documents_from_the_model_folder() {
        touch(QStringLiteral("Шкаф.3ds/паспорт.pdf"));   // a folder named like the (missing) model file
        touch(QStringLiteral("Шкаф.3ds/sub/inner.pdf"));
        StdoutCapture out;
        // The documents cell is empty, so the files come from the folder that the model cell
        // names.
        const RowFiles f = lookup_row_files(dir.path(), QStringLiteral("Шкаф"), QStringLiteral("Шкаф.3ds"), QString(), QString());
        out.finish();
        QCOMPARE(f.documents.size(), 1);   // sub-folders are passed over
        QCOMPARE(f.documents[0].first, QStringLiteral("паспорт.pdf"));
    }

    // A document the row names that cannot be reached says why: missing, or behind a folder the user
    // may not enter.
    void unreachable_document_says_why_data() {
        QTest::addColumn<bool>("closed");
        QTest::newRow("missing") << false;
        QTest::newRow("in a folder that may not be entered") << true;
    }
    void unreachable_document_says_why() {
#ifdef Q_OS_UNIX
        QFETCH(bool, closed);
        // QTemporaryDir creates its folder for the owner alone, so passage has to be opened before
        // another user can reach what lies inside. The shared folder of the class is not touched.
        QTemporaryDir open_dir;   // others may pass through it
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QVERIFY(QFile::setPermissions(open_dir.path(), owner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        const QString folder = open_dir.filePath("Сейф");
        QVERIFY(write_file(folder + "/a.pdf", "pdf"));
        // No permissions at all in the closed case; otherwise others may read and enter, so that
        // only the missing file can be the cause.
        QVERIFY(QFile::setPermissions(folder, closed ? QFileDevice::Permissions()
                                                     : owner | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // In the closed case the file does exist and only the folder hides it; in the open case
        // b.pdf was never written.
        const QString document = closed ? folder + "/a.pdf" : folder + "/b.pdf";
        // Root is not held back by folder modes, so the lookup has to run as another user. An
        // empty result means that there was none to run it as.
        const std::optional<QString> why = as_ordinary_user([&] {
            // If a folder further up is closed to that user, the lookup would fail for a reason
            // that has nothing to do with this test, so that case is told apart and skipped.
            if (!QFileInfo::exists(open_dir.path()))
                return QStringLiteral("unreachable");
            StdoutCapture out;
            const RowFiles f = lookup_row_files(open_dir.path(), QStringLiteral("N"), QString(), QStringLiteral("Сейф\\") +
                                                QFileInfo(document).fileName(), QString());
            out.finish();
            // value(0) gives an empty pair when nothing was left out, so the comparison below
            // fails cleanly instead of reading past the end.
            return f.documents_left_out.value(0).second;
        });
        // Must come before the skips and the comparison, which can leave the function: the
        // temporary folder cannot be cleared while its subfolder is closed.
        QFile::setPermissions(folder, owner);
        if (!why)
            QSKIP("no other user to run the lookup as");
        if (*why == u"unreachable")
            QSKIP("the temporary folder lies where others may not pass");
        QCOMPARE(*why, closed ? "нет доступа: " + document + " (Отказано в доступе)"
                              : "файл не найден: " + document);
#else
        QSKIP("folder modes are a POSIX matter");
#endif
    }

    void unlistable_documents_folder_throws() {
#ifdef Q_OS_UNIX
        // For root the listing would succeed and nothing would be thrown.
        if (::geteuid() == 0)
            QSKIP("root lists every folder");
#endif
        QVERIFY(QDir().mkpath(at(QStringLiteral("locked/Сейф"))));
        // Write permission alone does not allow listing. The row names no model and no document,
        // so the folder called like the element is the one searched.
        QFile::setPermissions(at(QStringLiteral("locked/Сейф")), QFileDevice::WriteOwner);
        StdoutCapture out;
        // A folder that exists but cannot be listed must raise an Error; an empty document list
        // would look as if there were no documents.
        QVERIFY_THROWS_EXCEPTION(Error, lookup_row_files(at(QStringLiteral("locked")), QStringLiteral("Сейф"), QString(),
                                                         QString(), QString()));
        out.finish();
        // Gives the owner full access again so that the temporary folder can be removed at the
        // end.
        QFile::setPermissions(at(QStringLiteral("locked/Сейф")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ExeOwner);
    }
};

// The QTEST_MAIN macros produce a main for one class only, so the two are run by hand here. qExec
// returns the number of failures, and combining the results with OR leaves a non-zero status if
// either class fails. Each object lives in its own block, so the first is gone before the second,
// with its temporary folder, is created.
int main(int argc, char** argv) {
    int status = 0;
    {
        TestImportRows t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestImportFiles t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_import_rows.moc"
