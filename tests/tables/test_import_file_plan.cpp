/*
 * Checks the planning half of an import, which decides names and files but copies nothing. Names
 * already used in Content are gathered in lower case from the archive or folder and from the queue
 * of pending files, and that set is what the planner avoids. The planner walks the records in
 * order, writes changed model names back into them, and returns the indices of accepted records
 * with a list of files to copy. Its log lines are captured and checked too. The tests share one
 * temporary folder, so each keeps to its own paths there.
 */
#include "support/file_bytes.h"
#include "support/stdout_capture.h"
#include "support/zip_fixture.h"
#include "tables/import_file_plan.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// Ticked by default, since an unticked record is never planned. An empty model means the file name
// is derived from the record's name.
ImportedElementData rec(const QString& name, const QString& model = QString(), const QString& model_src = QString()) {
    ImportedElementData r;
    r.name = name;
    r.model = model;
    r.model_src = model_src;
    r.checked = true;
    return r;
}

} // namespace

class TestImportFilePlan : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void unique_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("result");
        // Taken names are listed in lower case, the form existing_content_names returns; the
        // result keeps the letter case of the requested name.
        QTest::newRow("free keeps its case") << "Valve.3DS" << QStringList{"pump.3ds"} << "Valve.3DS";
        QTest::newRow("case ignored") << "Valve.3DS" << QStringList{"valve.3ds"} << "Valve_1.3DS";
        QTest::newRow("next free") << "Valve.3DS" << QStringList{"valve.3ds", "valve_1.3ds"} << "Valve_2.3DS";
        // A trailing "_number" is counted up rather than given a second suffix: 7 becomes 8, not
        // "Pump_7_1".
        QTest::newRow("number continued") << "Pump_7.3ds" << QStringList{"pump_7.3ds"} << "Pump_8.3ds";
        QTest::newRow("leading zeros dropped") << "Pump_007.3ds" << QStringList{"pump_007.3ds"} << "Pump_8.3ds";
        QTest::newRow("last number only") << "A_1_2.3ds" << QStringList{"a_1_2.3ds"} << "A_1_3.3ds";
        // Nothing stands before the underscore, so "_5" is the whole stem, not a number to
        // continue, and gets "_1" appended.
        QTest::newRow("underscore and digits alone") << "_5.3ds" << QStringList{"_5.3ds"} << "_5_1.3ds";
        QTest::newRow("no extension") << "Valve" << QStringList{"valve"} << "Valve_1";
        // Only the last dot starts the extension, so the number goes after "a.b".
        QTest::newRow("several dots") << "a.b.3ds" << QStringList{"a.b.3ds"} << "a.b_1.3ds";
        QTest::newRow("cyrillic") << "Насос.3ds" << QStringList{"насос.3ds"} << "Насос_1.3ds";
        // 10000 is no upper bound on the number itself: a name already there still goes on to
        // 10001.
        QTest::newRow("from 10000") << "Valve_10000.3ds" << QStringList{"valve_10000.3ds"} << "Valve_10001.3ds";
    }
    void unique_names() {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, result);
        QCOMPARE(_generate_unique_model_name(name, QSet<QString>(taken.cbegin(), taken.cend())), result);
    }

    void unique_name_last_resort() {
        QSet<QString> taken{QStringLiteral("valve.3ds")};
        // Takes the plain name and every number from 1 to 10000, so counting finds nothing free
        // and the name falls back to eight random-looking hex digits.
        for (int i = 1; i <= 10000; ++i)
            taken.insert(QStringLiteral("valve_%1.3ds").arg(i));
        const QString name = _generate_unique_model_name(QStringLiteral("Valve.3ds"), taken);
        QVERIFY2(QRegularExpression(QStringLiteral("^Valve_[0-9a-f]{8}\\.3ds$")).match(name).hasMatch(), qPrintable(name));
    }

    void existing_names_from_archive_and_folder() {
        const QString libx = dir.filePath(QStringLiteral("lib.libx"));
        // Only the first component below Content counts: the model and the document under
        // "pump.3ds" give one name, the bare "Content/" entry gives none, and "Other" is ignored.
        QVERIFY(write_zip(libx, {utf8_entry("Library.xml", "<Stg/>"), utf8_entry("Content/PUMP.3DS", "x"),
                                 utf8_entry("Content/pump.3ds/manual.pdf", "x"), utf8_entry("Content/", ""),
                                 utf8_entry("Other/valve.3ds", "x")}));
        SourceMeta meta;
        meta.path = libx;
        meta.is_libx = true;
        // Queued files take names before they are in the archive, with either slash kind. The
        // second one is queued for another library and must not count.
        PendingArchiveFiles pending = {{QStringLiteral("/tmp/a"), QStringLiteral("Content\\Queued.3ds"), libx},
                                       {QStringLiteral("/tmp/b"), QStringLiteral("Content/other.3ds"), QStringLiteral("/x.libx")}};
        QCOMPARE(existing_content_names(meta, pending), (QSet<QString>{"pump.3ds", "queued.3ds"}));

        meta.path = dir.filePath(QStringLiteral("broken.libx"));
        QVERIFY(write_file(meta.path, "not a zip"));
        StdoutCapture out;
        // An unreadable archive is logged and yields no names; the error does not reach the
        // caller.
        QCOMPARE(existing_content_names(meta, {}), QSet<QString>{});
        QVERIFY(out.finish().value(0).startsWith(QStringLiteral("[Import] Ошибка чтения архива: ")));

        QVERIFY(write_file(dir.filePath(QStringLiteral("folder/Content/Model.3DS")), "x"));
        QVERIFY(write_file(dir.filePath(QStringLiteral("folder/Content/sub/inner.3ds")), "x"));
        SourceMeta folder;
        // The path names the library file, and Content is looked for beside it. The library file
        // itself is never created here, so only the folder matters.
        folder.path = dir.filePath(QStringLiteral("folder/lib.xml"));
        // A folder takes its name as a file does; what is below it is not directly in Content.
        QCOMPARE(existing_content_names(folder, {}), (QSet<QString>{"model.3ds", "sub"}));
        // So does the Content folder in another letter case, which the files go into.
        QVERIFY(write_file(dir.filePath(QStringLiteral("lower/content/valve.3ds")), "x"));
        SourceMeta lower_case;
        lower_case.path = dir.filePath(QStringLiteral("lower/lib.xml"));
        QCOMPARE(existing_content_names(lower_case, {}), QSet<QString>{"valve.3ds"});
    }

    void plan_order_and_shapes() {
        const QString model = dir.filePath(QStringLiteral("src/pump.3ds"));
        const QString manual = dir.filePath(QStringLiteral("src/manual.pdf"));
        QVERIFY(write_file(model, "3ds"));
        QVERIFY(write_file(manual, "pdf"));
        // The position in this list matters: the plan refers to records by index, from A at 0 to
        // the unticked one at 8.
        QList<ImportedElementData> records = {rec("A", "pump.3ds", model), rec("B", "pump.3ds", model), rec("Насос"),
                                              rec("C", "gone.3ds", dir.filePath(QStringLiteral("src/gone.3ds"))),
                                              rec("D", "sub\\deep/Valve.3ds"), rec("E/F"), rec("G", ".."),
                                              rec("dup", "x.3ds"), rec("unticked")};
        // One document exists and one does not; the missing one stays in the plan with an empty
        // source and a reason, so it can be reported later.
        records[1].documents = {{QStringLiteral("manual.pdf"), manual}, {QStringLiteral("drawing.dwg"), dir.filePath("src/none")}};
        records[7].is_duplicate = true;
        records[8].checked = false;
        StdoutCapture out;
        // The set passed in already holds "насос.3ds", which pushes the name derived for record 2
        // to "Насос_1.3ds". Names handed out during the plan count as taken too, which is why B
        // cannot reuse A's "pump.3ds".
        const ImportFilePlan plan = plan_import(records, QStringLiteral("skip"), {QStringLiteral("насос.3ds")});
        const QStringList lines = out.finish();
        // Index 6 is dropped because ".." is no file name, 7 as a duplicate in "skip" mode, 8 as
        // unticked.
        QCOMPARE(plan.records, (QList<qsizetype>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(records[1].model, QStringLiteral("pump_1.3ds"));
        QCOMPARE(records[2].model, QStringLiteral("Насос_1.3ds"));
        QCOMPARE(records[4].model, QStringLiteral("Valve.3ds"));   // the last component is the file name
        QCOMPARE(records[5].model, QStringLiteral("E_F.3ds"));     // separators of the name become "_"
        // Fields are source, target below Content, stub flag, record index and reason. Each model
        // precedes its documents, whose folder carries the renamed model's name. A model without
        // an existing source becomes a stub, whether the path is empty or the file is gone.
        QCOMPARE(plan.files_to_copy,
                 (QList<FileToCopy>{{model, "pump.3ds", false, 0}, {model, "pump_1.3ds", false, 1},
                                    {manual, "pump_1.3ds/manual.pdf", false, 1},
                                    {QString(), "pump_1.3ds/drawing.dwg", false, 1,
                                     "файл не найден: " + QDir::toNativeSeparators(dir.filePath("src/none"))},
                                    {QString(), "Насос_1.3ds", true, 2},
                                    {QString(), "gone.3ds", true, 3}, {QString(), "Valve.3ds", true, 4},
                                    {QString(), "E_F.3ds", true, 5}}));
        // The duplicate is counted among the ticked ones, as it is dropped only after this line: 9
        // less the unticked one is 8.
        QCOMPARE(lines.value(0), QStringLiteral("[Import] Всего элементов: 9, отмечено: 8"));
        QVERIFY(lines.contains(QStringLiteral("[Import]   + dup (path=)")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Пропущен дубликат (режим 'пропускать'): dup")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Переименование модели: pump.3ds -> pump_1.3ds")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Болванка для создания: Насос_1.3ds")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Документ для копирования: pump_1.3ds/manual.pdf")));
        QVERIFY(lines.contains(QStringLiteral("[Import] Пропущен: G — недопустимое имя файла модели '..'")));

        // A name that stays free is not written into the record: the element derives it too.
        QList<ImportedElementData> plain = {rec("Кран")};
        StdoutCapture quiet;
        QCOMPARE(plan_import(plain, QStringLiteral("folder"), {}).files_to_copy.value(0).name, QStringLiteral("Кран.3ds"));
        QCOMPARE(plain[0].model, QString());
        QList<ImportedElementData> dups = {rec("dup", "x.3ds")};
        dups[0].is_duplicate = true;
        // Outside "skip" mode a duplicate is planned like any other record, but the tick still
        // decides: once it is cleared, the plan is empty.
        QCOMPARE(plan_import(dups, QStringLiteral("folder"), {}).records.size(), 1);
        dups[0].checked = false;
        QVERIFY(plan_import(dups, QStringLiteral("folder"), {}).records.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImportFilePlan)
#include "test_import_file_plan.moc"
