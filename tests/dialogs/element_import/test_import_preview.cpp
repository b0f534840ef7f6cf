/*
 * Drives the import dialog's preview pane without showing it and checks the parameter tree and the
 * model viewer's text. The first test fills the dialog's state, rebuilds the structure tree and
 * then selects rows, so the preview is reached through the selection. The second passes records
 * straight to _update_props_table, whose columns depend on whether the record carries a
 * comparison. Both build a fresh Fixture, so no dialog state passes between them.
 */
#include "dialogs/element_import/import_elements_dialog.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/file_bytes.h"
#include "support/item_builder.h"
#include "support/stdout_capture.h"
#include "tables/import_duplicates.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

QStringList header_of(const QTreeWidget* tree) {
    QStringList out;
    for (int c = 0; c < tree->columnCount(); ++c)
        out << tree->headerItem()->text(c);
    return out;
}

QStringList row_texts(const QTreeWidgetItem* item) {
    QStringList out;
    for (int c = 0; c < item->columnCount(); ++c)
        out << item->text(c);
    return out;
}

// Member order matters: meta is built before d, whose initializer takes it. The body is attached
// only after the dialog exists, through the shared pointer.
struct Fixture {
    SourceMetaPtr meta = std::make_shared<SourceMeta>();
    ImportElementsDialog d{nullptr, {meta}, {}};
    Fixture() { meta->body = xml::Element::create(QStringLiteral("Body")); }
};

} // namespace

class TestImportPreview : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void standard_view_and_model_texts() {
        Fixture f;
        ImportedElementData r;
        r.name = QStringLiteral("Кран");
        r.model = QStringLiteral("kran.3ds");
        // Entries are written as name, tag, value, while the standard view shows value before tag,
        // so {"Ширина", "", "5"} is expected below as "Ширина", "5", "".
        r.custom_params = {{QStringLiteral("Г"), {{"Длина", "L", "10"}, {"Ширина", "", "5"}}},
                           {QStringLiteral("Разное"), {{"x", "X", "1"}}}};
        ImportedElementData none;
        none.name = QStringLiteral("Пусто");
        f.d.mutable_state()._parsed_elements = {r, none};
        // The state was filled behind the dialog's back, so the tree has to be rebuilt before
        // findItems can find the two records.
        f.d._update_structure_tree();
        // Capturing starts before the selection, because selecting the row is what prints the
        // [Preview] line.
        StdoutCapture out;
        f.d.widgets().structure_tree->findItems(QStringLiteral("🔷 Кран"), Qt::MatchRecursive).value(0)->setSelected(true);
        QCOMPARE(header_of(f.d.widgets().props_tree), (QStringList{"Группа", "Параметр", "Значение", "Тег"}));
        QCOMPARE(f.d.widgets().props_tree->topLevelItemCount(), 1);   // "Разное" is not shown
        QTreeWidgetItem* group = f.d.widgets().props_tree->topLevelItem(0);
        // Group rows are headings: expanded, but not selectable.
        QVERIFY(!(group->flags() & Qt::ItemIsSelectable));
        QVERIFY(group->isExpanded());
        QCOMPARE(row_texts(group->child(1)), (QStringList{"", "Ширина", "5", ""}));
        QCOMPARE(f.d.widgets().model_viewer->info_label()->text(), QStringLiteral("Модель не найдена:\nkran.3ds"));
        QCOMPARE(out.finish().value(0), QStringLiteral("[Preview] Выбран: 'Кран' | model='kran.3ds' | model_src=''"));
        // Clearing first leaves "Пусто" as the only selected row, so its missing model decides the
        // viewer text.
        f.d.widgets().structure_tree->clearSelection();
        f.d.widgets().structure_tree->findItems(QStringLiteral("📄 Пусто"), Qt::MatchRecursive).value(0)->setSelected(true);
        QCOMPARE(f.d.widgets().model_viewer->info_label()->text(), QStringLiteral("Модель не указана"));
        f.d.widgets().structure_tree->clearSelection();
        // With nothing selected the preview empties completely, including the message left by the
        // previous record.
        QCOMPARE(f.d.widgets().props_tree->topLevelItemCount(), 0);
        QCOMPARE(f.d.widgets().model_viewer->info_label()->text(), QString());
    }

    void comparison_view() {
        const auto existing = make_item(QStringLiteral("g"), QStringLiteral("Кран"),
                                        {{"Г|Диаметр", "50", "DN"}, {"Г|Имя существующего", "x", "E1"},
                                         {"Г|Второе", "y", "E1"}});
        Fixture f;
        ImportedElementData r;
        r.name = QStringLiteral("Кран");
        r.is_duplicate = r.conflict = true;
        r.existing_elem_ref = existing;
        // Two import entries share the tag DN. The comparison row is expected to take its name
        // from the later one, "Поздний".
        r.custom_params = {{QStringLiteral("Г"), {{"Ранний", "DN", "65"}, {"Поздний", "DN", "65"}, {"Только", "I1", "1"}}}};
        ParamDiff diff;
        diff.differ = {{"DN", "65", "50"}};
        diff.only_import = {{"I1", "1"}};
        // E1 also belongs to two parameters, but on the existing side the first name wins. The
        // value "y" comes from the diff, not from the parameter whose name is shown.
        diff.only_existing = {{"E1", "y"}};
        // Eleven matches are one more than the limit up to which the match group opens beside
        // differences. Their tags belong to no parameter of either side, so the tag also stands in
        // for the name, as in the M00 row.
        for (int i = 0; i < 11; ++i)
            diff.match.append({QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), "v", "v"});
        r.param_diff = diff;
        f.d._update_props_table(&r);
        QCOMPARE(header_of(f.d.widgets().props_tree), (QStringList{"Тег", "Параметр", "Импорт", "Существующий", "Статус"}));
        QCOMPARE(f.d.widgets().props_tree->topLevelItemCount(), 2);
        QTreeWidgetItem* differences = f.d.widgets().props_tree->topLevelItem(0);
        // One differing, one import-only and one existing-only tag make the three, listed in that
        // order.
        QCOMPARE(differences->text(0), QStringLiteral("Различия (3)"));
        QCOMPARE(differences->foreground(0).color(), QColor(200, 50, 50));
        QVERIFY(differences->font(0).bold() && differences->isExpanded());
        QCOMPARE(row_texts(differences->child(0)), (QStringList{"DN", "Поздний", "65", "50", "Различается"}));
        QCOMPARE(row_texts(differences->child(1)), (QStringList{"I1", "Только", "1", "—", "Только в импорте"}));
        QCOMPARE(row_texts(differences->child(2)), (QStringList{"E1", "Г|Имя существующего", "—", "y", "Только в существующем"}));
        QCOMPARE(differences->child(1)->foreground(4).color(), QColor(50, 120, 200));
        QCOMPARE(differences->child(2)->foreground(4).color(), QColor(180, 120, 0));
        QCOMPARE(differences->child(2)->foreground(0), QBrush());   // only the status is coloured
        QTreeWidgetItem* matches = f.d.widgets().props_tree->topLevelItem(1);
        QCOMPARE(matches->text(0), QStringLiteral("Совпадения (11)"));
        QVERIFY(!matches->isExpanded());   // differences and more than ten matches
        QCOMPARE(row_texts(matches->child(0)), (QStringList{"M00", "M00", "v", "v", "Совпадает"}));

        diff.match.removeLast();
        // The shortened diff is assigned again, bringing the record to exactly ten matches.
        r.param_diff = diff;
        f.d._update_props_table(&r);
        QVERIFY(f.d.widgets().props_tree->topLevelItem(1)->isExpanded());   // ten: open

        // A parameter duplicate: the information line, then the matches alone, open.
        ImportedElementData p = r;
        // Only conflict is switched off; is_duplicate and the existing element are carried over
        // from r.
        p.conflict = false;
        // The name contains markup to show that the information line prints it literally.
        p.param_duplicate_name = QStringLiteral("<b>Кран</b>");
        ParamDiff same;
        for (int i = 0; i < 12; ++i)
            same.match.append({QStringLiteral("M%1").arg(i), "v", "v"});
        p.param_diff = same;
        f.d._update_props_table(&p);
        QCOMPARE(f.d.widgets().props_tree->topLevelItemCount(), 2);
        QCOMPARE(f.d.widgets().props_tree->topLevelItem(0)->text(0), QStringLiteral("Совпадение параметров с: «<b>Кран</b>»"));
        QCOMPARE(f.d.widgets().props_tree->topLevelItem(0)->foreground(0).color(), QColor(140, 60, 180));
        // Twelve matches exceed ten, yet the group is open because there are no differences to
        // draw attention to first.
        QVERIFY(f.d.widgets().props_tree->topLevelItem(1)->isExpanded());

        // A duplicate without a comparison falls back to the standard view.
        ImportedElementData plain = r;
        // The record is still flagged as a conflicting duplicate, so the missing diff alone brings
        // back the four-column header.
        plain.param_diff.reset();
        f.d._update_props_table(&plain);
        QCOMPARE(header_of(f.d.widgets().props_tree).size(), 4);
    }
};

QTEST_MAIN(TestImportPreview)
#include "test_import_preview.moc"
