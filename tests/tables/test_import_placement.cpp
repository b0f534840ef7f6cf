/*
 * Checks how imported records are given a library folder: names and paths are cleaned, then
 * _apply_distribution writes lib_path and a label into each record according to the placement
 * settings. The scenario slots build small records with rec, run the distribution several times
 * over the same list while changing the settings, and compare the outcome through placed. Each run
 * therefore has to replace what the previous one wrote. The last slot checks the row markers and
 * the summary line, which depend on the same duplicate flags.
 */
#include "tables/import_placement.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;

namespace {

// Builds a record with just the fields that matter for placement; the others keep the defaults of
// ImportedElementData. Each pair in tags becomes one entry that uses the tag as its name too.
ImportedElementData rec(const QString& rel_path, bool dup = false, bool conflict = false,
                        const QList<QPair<QString, QString>>& tags = {}) {
    ImportedElementData r;
    r.name = QStringLiteral("n");
    r.rel_path = rel_path;
    r.is_duplicate = dup;
    r.conflict = conflict;
    ImportParamGroup g{QStringLiteral("Г"), {}};
    for (const auto& [t, v] : tags)
        g.entries.append({t, t, v});
    // Without tags the record gets no group at all rather than an empty one.
    if (!g.entries.isEmpty())
        r.custom_params = {g};
    return r;
}

// Joins path and label with a bar, so one list comparison checks both for each record and also
// their order.
QStringList placed(const QList<ImportedElementData>& records) {
    QStringList out;
    for (const auto& r : records)
        out << r.lib_path + u'|' + r.distribution_label;
    return out;
}

} // namespace

class TestImportPlacement : public QObject {
    Q_OBJECT
private slots:
    void folder_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("forbidden") << "Трубы: ПВХ/ПЭ" << "Трубы_ ПВХ_ПЭ";
        // Each forbidden character becomes its own underscore: nine characters in, nine
        // underscores out.
        QTest::newRow("all nine") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("blanks and dots") << "  Фитинги...  " << "Фитинги";
        QTest::newRow("dot then blank") << "Ду 50. " << "Ду 50";
        // Blanks are trimmed first and trailing dots removed after that, with no second trim. So
        // "Ду 50 ." loses its dot and keeps the blank before it, while "Ду 50. " above ends up
        // without either.
        QTest::newRow("blank before dots stays") << "Ду 50 ." << "Ду 50 ";
        QTest::newRow("only the last dots") << ". . ." << ". . ";
        QTest::newRow("angle brackets") << "<Кран>" << "_Кран_";
        QTest::newRow("leading dot") << ".hidden" << ".hidden";
        // The dots are stripped, nothing is left, and the fallback name takes over, as it does for
        // empty and blank names.
        QTest::newRow("dots") << "..." << "unnamed";
        QTest::newRow("empty") << "" << "unnamed";
        QTest::newRow("blank") << "   " << "unnamed";
        QTest::newRow("no-break space trimmed") << "\u00A0a\u00A0" << "a";
        QTest::newRow("drive") << "C:" << "C_";
    }
    void folder_names() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(_sanitize_folder_name(name), folder);
    }

    void paths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::newRow("mixed separators") << " Трубы\\Отводы//DN50 " << "Трубы/Отводы/DN50";
        // A part made of blanks is still a part and becomes "unnamed", whereas the empty part
        // between two separators in the row above is dropped.
        QTest::newRow("blank part") << "A/ /B" << "A/unnamed/B";
        // ".." consists of trailing dots only, so it is emptied and renamed; the path cannot climb
        // out of its folder.
        QTest::newRow("climbing part") << "../x" << "unnamed/x";
        QTest::newRow("root") << "" << "";
        QTest::newRow("separators only") << "//\\" << "";
        QTest::newRow("blank only") << "  " << "unnamed";
    }
    void paths() {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QCOMPARE(_sanitize_path(path), result);
    }

    void modes() {
        QList<ImportedElementData> records = {rec("Трубы\\Отводы"), rec("A:B"), rec("")};
        PlacementSettings s;
        _apply_distribution(records, s);
        // Placement by path copies rel_path unchanged: the backslash and the colon survive, unlike
        // in the folder mode below, where the target goes through the path cleaning.
        QCOMPARE(placed(records), (QStringList{"Трубы\\Отводы|По пути", "A:B|По пути", "|По пути"}));
        s.mode = QStringLiteral("folder");
        s.target_folder = QStringLiteral(" A:B\\C ");
        _apply_distribution(records, s);
        QCOMPARE(placed(records), (QStringList{"A_B/C|В папку", "A_B/C|В папку", "A_B/C|В папку"}));
        // An empty target folder means the library root, not "unnamed".
        s.target_folder.clear();
        _apply_distribution(records, s);
        QCOMPARE(records[0].lib_path, QString());
        s.mode = QStringLiteral("rules");   // no rules accepted: by path
        _apply_distribution(records, s);
        QCOMPARE(records[1].distribution_label, QStringLiteral("По пути"));
        QVERIFY(records[0].checked);   // the placement never touches the ticks
    }

    void rules() {
        QList<ImportedElementData> records = {
            rec("p", false, false, {{"Тип", "Отвод"}, {"DN", "50"}}),
            rec("p", false, false, {{"Тип", "1/2"}, {"DN", "..."}}),
            rec("p", false, false, {{"Тип", "Отвод"}, {"dn", "50"}}),   // tags compare with case
            rec("q\\r", false, false, {{"Тип", ""}, {"Тип", "later"}, {"DN", "1"}}),
        };
        PlacementSettings s;
        s.mode = QStringLiteral("rules");
        // Two levels, each a tag with a prefix, then what to do with a record that cannot fill
        // them: 0 keeps its own path, 1 uses the folder given last, 2 uses the root.
        s.rules = ImportRules{{{"Тип", ""}, {"DN", "DN "}}, 0, QStringLiteral("Без параметров")};
        _apply_distribution(records, s);
        QCOMPARE(placed(records), (QStringList{"Отвод/DN 50|По правилу", "1_2/DN |По правилу",
                                              "p|По пути (без параметров)", "q\\r|По пути (без параметров)"}));
        s.rules->no_param_action = 1;
        s.rules->no_param_folder_path = QStringLiteral("Без: параметров");
        _apply_distribution(records, s);
        QCOMPARE(records[2].lib_path + u'|' + records[2].distribution_label,
                 QStringLiteral("Без_ параметров|В папку (без параметров)"));
        s.rules->no_param_action = 2;
        _apply_distribution(records, s);
        QCOMPARE(records[3].lib_path + u'|' + records[3].distribution_label, QStringLiteral("|В корень (без параметров)"));
    }

    void duplicates_and_extra_folder() {
        QList<ImportedElementData> records = {rec(""), rec("A\\B"), rec("A", true), rec("C", true, true)};
        PlacementSettings s;
        s.conflict_folder = QStringLiteral("Требуют решения");
        s.extra_folder_on = true;
        s.extra_folder = QStringLiteral("Новые");
        _apply_distribution(records, s);
        // The extra folder goes in front of the path with a slash, and stands alone when the path
        // is empty. Duplicates that will be skipped still get a path.
        QCOMPARE(placed(records), (QStringList{"Новые|По пути", "Новые/A\\B|По пути", "Новые/A|Пропускается",
                                              "Новые/C|Пропускается"}));
        s.dup_action = QStringLiteral("folder");
        _apply_distribution(records, s);
        // Duplicates sent to the conflict folder do not get the extra folder in front; new records
        // still do.
        QCOMPARE(placed(records), (QStringList{"Новые|По пути", "Новые/A\\B|По пути",
                                              "Требуют решения|Дубликат → папка",
                                              "Требуют решения|Дубликат (отл.) → папка"}));
        // "//" cleans to an empty path, so nothing is prefixed even though the switch is on.
        s.extra_folder = QStringLiteral("//");
        s.conflict_folder.clear();
        _apply_distribution(records, s);
        QCOMPARE(placed(records), (QStringList{"|По пути", "A\\B|По пути", "|Дубликат → папка",
                                              "|Дубликат (отл.) → папка"}));
        s.extra_folder_on = false;
        s.extra_folder = QStringLiteral("X");
        _apply_distribution(records, s);
        QCOMPARE(records[0].lib_path, QString());
    }

    void kinds_markers_counts() {
        // One record per kind: a and e are new, b is a full duplicate, c a duplicate with
        // differences, d a duplicate by parameters. Among new rows the model alone decides the
        // marker.
        ImportedElementData a = rec(""), b = rec("", true), c = rec("", true, true), d = rec("", true);
        d.param_duplicate_name = QStringLiteral("X");
        a.model = QStringLiteral("m.3ds");
        ImportedElementData e = rec("");
        QCOMPARE(import_row_marker(a), QStringLiteral("🔷"));
        QCOMPARE(import_row_marker(e), QStringLiteral("📄"));
        QCOMPARE(import_row_marker(b), QStringLiteral("🔴"));
        QCOMPARE(import_row_marker(c), QStringLiteral("🔶"));
        QCOMPARE(import_row_marker(d), QStringLiteral("🟣"));
        QList<ImportedElementData> records = {b, b, c, d, d, a};
        // The six records split into one new and five duplicates: b twice, c once, d twice. The
        // three kinds add up to the duplicate count.
        QCOMPARE(placement_stats_text(records),
                 QStringLiteral("Всего: 6 | Новых: 1 | Дубликатов: 5 (🔴 полных: 2, 🔶 с отл.: 1, 🟣 по парам.: 2)"));
        // A kind with no records is left out, and with no duplicates the brackets go as well.
        QCOMPARE(placement_stats_text({a}), QStringLiteral("Всего: 1 | Новых: 1 | Дубликатов: 0"));
        QCOMPARE(placement_stats_text({c}), QStringLiteral("Всего: 1 | Новых: 0 | Дубликатов: 1 (🔶 с отл.: 1)"));
    }
};

QTEST_GUILESS_MAIN(TestImportPlacement)
#include "test_import_placement.moc"
