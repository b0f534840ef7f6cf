/*
 * Exercises the dialog that distributes imported records into folders by the values of chosen
 * tags. The tests add level rows, set their combo and prefix, and read the outcome through
 * get_rules_data, _get_selected_tags or the preview tree. The preview changes only on an explicit
 * _update_preview call, and level captions are renumbered later from the event loop, so the checks
 * separate what holds at once from what has to be waited for.
 */
#include "dialogs/element_import/import_rules_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace kolmo;
using namespace kolmo::tables;

namespace {

// Builds a record with the single group "Г", naming each parameter after its tag: {"M", "1"}
// becomes "П M" with tag M and value 1. An empty list still gives the group, but without entries,
// which is how the preview test makes records lacking the tag.
ImportedElementData valued(const QString& name, const QList<QPair<QString, QString>>& tag_values) {
    ImportedElementData r;
    r.name = name;
    ImportParamGroup group{QStringLiteral("Г"), {}};
    for (const auto& [tag, value] : tag_values)
        group.entries.append({QStringLiteral("П ") + tag, tag, value});
    r.custom_params = {group};
    return r;
}

// Finds the caption by its dynamic property rather than its text, since the text is what the tests
// check. Returns a null string when the row has no such label.
QString level_label(const ImportRulesDialog::LevelRow& row) {
    for (QLabel* l : row.widget->findChildren<QLabel*>())
        if (l->property("level_label").toBool())
            return l->text();
    return QString();
}

// Joins the folder name and its element count, so "ПЭ" holding seven records reads "ПЭ|7".
QStringList top_texts(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0) + u'|' + tree->topLevelItem(i)->text(1);
    return out;
}

QStringList child_texts(const QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

} // namespace

class TestImportRulesDialog : public QObject {
    Q_OBJECT
private slots:
    void opens_empty_with_defaults() {
        const QList<ImportedElementData> records = {valued("a", {{"M", "1"}})};
        ImportRulesDialog dialog(nullptr, records);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Распределение по правилам"));
        QVERIFY(dialog.level_widgets().isEmpty());
        QCOMPARE(dialog.widgets().preview_tree->topLevelItemCount(), 0);
        QCOMPARE(dialog.widgets().stats_label->text(), QStringLiteral("Добавьте хотя бы один уровень для распределения"));
        // The dialog is never shown, so isVisible would be false for each child anyway; isHidden
        // tells whether the widget itself was hidden.
        QVERIFY(dialog.widgets().no_param_folder_widget->isHidden());
        const ImportRules rules = dialog.get_rules_data();
        QVERIFY(rules.tags.isEmpty());
        QCOMPARE(rules.no_param_action, 0);
        QCOMPARE(rules.no_param_folder_path, QStringLiteral("Без параметров"));

        dialog.widgets().no_param_combo->setCurrentIndex(1);
        QVERIFY(!dialog.widgets().no_param_folder_widget->isHidden());
        // The outer blanks are to be trimmed, while the double space inside the name must survive.
        dialog.widgets().no_param_folder_name_le->setText(QStringLiteral("  Требуют  решения "));
        dialog.widgets().no_param_combo->setCurrentIndex(2);
        QVERIFY(dialog.widgets().no_param_folder_widget->isHidden());
        QCOMPARE(dialog.get_rules_data().no_param_action, 2);
        // The folder name is still read although action 2 hides its field.
        QCOMPARE(dialog.get_rules_data().no_param_folder_path, QStringLiteral("Требуют  решения"));
        dialog.widgets().no_param_folder_name_le->setText(QStringLiteral("   "));
        // A name of blanks alone counts as empty and falls back to the default folder.
        QCOMPARE(dialog.get_rules_data().no_param_folder_path, QStringLiteral("Без параметров"));
    }

    void levels_number_read_and_renumber() {
        const QList<ImportedElementData> records = {valued("a", {{"M", "1"}, {"A", "2"}})};
        ImportRulesDialog dialog(nullptr, records);
        for (int i = 0; i < 3; ++i)
            dialog._add_level();
        QCOMPARE(level_label(dialog.level_widgets()[2]), QStringLiteral("Уровень 3:"));
        // Items sorted by display: "Г|П A" before "Г|П M"; the first is current.
        QCOMPARE(dialog.level_widgets()[0].combo->itemText(0), QStringLiteral("Г|П A - [A]"));
        // The item data holds the bare tag, while the visible text combines group, parameter and
        // tag.
        QCOMPARE(dialog.level_widgets()[0].combo->itemData(1).toString(), QStringLiteral("M"));
        dialog.level_widgets()[0].prefix_edit->setText(QStringLiteral("  SDR: "));
        dialog.level_widgets()[2].combo->setCurrentIndex(1);
        dialog.level_widgets()[2].prefix_edit->setText(QStringLiteral("x"));
        // Removing the middle row shows that the outer two keep their own tag and prefix. Rows are
        // identified by widget, not by index.
        QWidget* middle = dialog.level_widgets()[1].widget;
        dialog._remove_level(middle);
        QCOMPARE(dialog.level_widgets().size(), 2);
        QCOMPARE(dialog.get_rules_data().tags,
                 (QList<QPair<QString, QString>>{{"A", "SDR: "}, {"M", "x"}}));   // leading blanks go, trailing stay
        QCOMPARE(level_label(dialog.level_widgets()[1]), QStringLiteral("Уровень 3:"));   // not yet
        // Renumbering runs after _remove_level has returned. The QTRY macro spins the event loop
        // until the caption changes, or gives up after ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(level_label(dialog.level_widgets()[1]), QStringLiteral("Уровень 2:"), 10000);
        dialog._add_level();
        QCOMPARE(level_label(dialog.level_widgets()[2]), QStringLiteral("Уровень 3:"));
        // A row without a tag is skipped whole.
        dialog.level_widgets()[2].combo->setCurrentIndex(-1);
        // Index -1 drops the item data, leaving only the typed text. "typed" has no bracketed tag,
        // so the row adds nothing to the two complete ones.
        dialog.level_widgets()[2].combo->setEditText(QStringLiteral("typed"));
        QCOMPARE(dialog._get_selected_tags().size(), 2);
        // Free text ending in a tag in brackets is accepted even when no list item matches: this
        // one yields Z.
        dialog.level_widgets()[2].combo->setEditText(QStringLiteral("whatever - [Z]"));
        QCOMPARE(dialog._get_selected_tags().value(2).first, QStringLiteral("Z"));
    }

    // The buttons of the levels block: "+ Добавить уровень" adds a row with the sorted tags, a row's
    // "✕" takes that row away; neither refreshes the preview.
    void level_buttons_add_and_remove_rows() {
        const QList<ImportedElementData> records = {valued("a", {{"M", "1"}, {"A", "2"}})};
        ImportRulesDialog dialog(nullptr, records);
        // The button is looked up by caption because the dialog's widgets() is not used to reach
        // it.
        QPushButton* add = nullptr;
        for (QPushButton* b : dialog.widgets().levels_group->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("+ Добавить уровень"))
                add = b;
        QVERIFY(add);
        add->click();
        add->click();
        QCOMPARE(dialog.level_widgets().size(), 2);
        QCOMPARE(dialog.level_widgets()[1].combo->itemText(0), QStringLiteral("Г|П A - [A]"));
        QCOMPARE(level_label(dialog.level_widgets()[1]), QStringLiteral("Уровень 2:"));
        QPushButton* remove = nullptr;
        for (QPushButton* b : dialog.level_widgets()[0].widget->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("✕"))
                remove = b;
        QVERIFY(remove);
        // Kept to prove that the surviving row is the same widget moved up, not a rebuilt one.
        QWidget* second = dialog.level_widgets()[1].widget;
        remove->click();
        QCOMPARE(dialog.level_widgets().size(), 1);
        QCOMPARE(dialog.level_widgets()[0].widget, second);
        QTRY_COMPARE_WITH_TIMEOUT(level_label(dialog.level_widgets()[0]), QStringLiteral("Уровень 1:"), 10000);
        // The opening hint still stands after two additions and a removal, so none of them touched
        // the preview.
        QCOMPARE(dialog.widgets().stats_label->text(), QStringLiteral("Добавьте хотя бы один уровень для распределения"));
    }

    void preview_tree_on_refresh_only() {
        // Seven records share "ПЭ", one has "Сталь" and six have no tag at all, which takes both
        // the value folder and the lacking group past five listed names.
        QList<ImportedElementData> records;
        for (int i = 0; i < 7; ++i)
            records << valued(QStringLiteral("p%1").arg(i), {{"M", "ПЭ"}});
        records << valued("steel", {{"M", "Сталь"}});
        for (int i = 0; i < 6; ++i)
            records << valued(QStringLiteral("n%1").arg(i), {});
        ImportRulesDialog dialog(nullptr, records);
        dialog._add_level();
        // M is the only tag among the records, so index 0 selects it.
        dialog.level_widgets()[0].combo->setCurrentIndex(0);
        QCOMPARE(dialog.widgets().preview_tree->topLevelItemCount(), 0);   // adding a level does not refresh
        dialog._update_preview();
        QCOMPARE(top_texts(dialog.widgets().preview_tree),
                 (QStringList{"ПЭ|7", "Сталь|1", "⚠ Без нужных параметров|6"}));
        // Five names are listed and the rest are counted: 7 - 5 = 2 here, and 6 - 5 = 1 in the
        // group without parameters.
        QCOMPARE(child_texts(dialog.widgets().preview_tree->topLevelItem(0)),
                 (QStringList{"  📄 p0", "  📄 p1", "  📄 p2", "  📄 p3", "  📄 p4", "  ... и ещё 2"}));
        QTreeWidgetItem* lacking = dialog.widgets().preview_tree->topLevelItem(2);
        QCOMPARE(child_texts(lacking), (QStringList{"  n0", "  n1", "  n2", "  n3", "  n4", "  ... и ещё 1"}));
        QCOMPARE(lacking->foreground(0).color(), QColor(QStringLiteral("#e0922a")));
        QVERIFY(lacking->isExpanded());
        // The two paths are "ПЭ" and "Сталь"; 7 + 1 records have the tag and 6 do not.
        QCOMPARE(dialog.widgets().stats_label->text(),
                 QStringLiteral("Уникальных путей: 2 | Элементов с параметрами: 8 | Без параметров: 6"));
        dialog._remove_level(dialog.level_widgets()[0].widget);
        QCOMPARE(dialog.widgets().preview_tree->topLevelItemCount(), 3);   // removal does not refresh either
    }
};

// Supplies main with an application object, which widgets need before they can be built. The moc
// include has to follow because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestImportRulesDialog)
#include "test_import_rules_dialog.moc"
