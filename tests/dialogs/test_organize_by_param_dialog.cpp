// The organize dialog offscreen: its initial state and record, the handlers, the level rows, the
// target tree and the preview refresh.
#include "dialogs/editor_services.h"
#include "dialogs/organize_by_param_dialog.h"
#include "support/item_builder.h"
#include "support/workspace_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Gives the dialog a real workspace and a parent widget, and answers the remaining services with
// empty bodies. The QWidget member needs a running QApplication, so an Editor can't be built
// before main has made one.
class Editor : public EditorServices {
public:
    LibraryWorkspace ws;
    QWidget parent;
    LibraryWorkspace& workspace() override { return ws; }
    QWidget* dialog_parent() override { return &parent; }
    void refresh_properties() override {}
    void _refresh_tree_and_collect(bool) override {}
    void undo_step() override {}
    void redo_step() override {}
    bool jump_to_history_state(std::optional<int>) override { return false; }
    void report_error(const QString&, const QString&) override {}
    void set_property_order_template(const PropertyOrderTemplate&) override {}
};

// A small library: Body holds Items, which holds one folder and, beside it, two elements. The
// members initialise in the order declared, so items and folder can each be built from the one
// before.
struct Library {
    ElementPtr body = Element::create("Body");
    ElementPtr items = body->sub("Items");
    ElementPtr folder = items->sub("Item");
    QList<ElementPtr> elements;
    Editor editor;

    Library() {
        folder->set("Caption", "Папка");
        // SDR differs between the elements (11 and 17) while the material is the same, so a level
        // by MAT gathers both into one folder.
        for (const auto& [caption, sdr] : {std::pair{"a", "11"}, std::pair{"b", "17"}}) {
            ElementPtr e = test::make_item(caption, caption, {{"Труба|SDR", sdr, "SDR"}, {"Труба|Материал", "ПЭ", "MAT"}});
            e->set("Content", "m.3ds");
            items->append(e);
            elements << e;
        }
        // The workspace takes the tree once both elements are in it; the name given here shows up
        // again as the root of the target tree.
        test::adopt_named_libraries(editor.ws, {{body, "lib.libx"}});
    }
};

// Returns the numbering labels in row order, so index 1 is the label of the second row still
// present. Other labels in a row lack the "level_label" property; an unset property reads as
// false, which leaves them out.
QList<QLabel*> level_labels(OrganizeByParamDialog& d) {
    QList<QLabel*> out;
    for (const auto& [row, combo, prefix] : d.level_widgets())
        for (QLabel* l : row->findChildren<QLabel*>())
            if (l->property("level_label").toBool())
                out << l;
    return out;
}

} // namespace

class TestOrganizeByParamDialog : public QObject {
    Q_OBJECT
private slots:
    void accepting_at_once_gives_the_defaults() {
        Library lib;
        OrganizeByParamDialog d(nullptr, lib.elements, &lib.editor);
        QCOMPARE(d.windowTitle(), QString("Раскладка элементов по папкам"));
        // The header isn't among the widgets the dialog hands out, so it is looked for by its
        // text, with the count of 2 taken from the elements passed in.
        bool header = false;
        for (QLabel* l : d.findChildren<QLabel*>())
            header = header || l->text() == "Раскладка 2 элементов по папкам";
        QVERIFY(header);
        // The preview and its statistics start empty, as nothing has asked for a refresh yet.
        QCOMPARE(d.widgets().preview_tree->topLevelItemCount(), 0);
        QVERIFY(d.widgets().stats_label->text().isEmpty());
        QVERIFY(d.widgets().mode_by_param_rb->isChecked());
        QVERIFY(!d.widgets().new_folder_name_le->isEnabled());
        // The dialog isn't shown in these tests, so isVisible() would be false for every widget in
        // it. isHidden() reports the explicit hiding alone.
        QVERIFY(d.widgets().no_value_folder_widget->isHidden());
        const OrganizationData r = d.get_organization_data();
        QCOMPARE(r.elements, lib.elements);
        QVERIFY(r.tags.isEmpty());
        QVERIFY(!r.simple_mode);
        // No folder is chosen on opening, so both parts of the target are null in the record.
        QVERIFY(!r.target_folder && !r.target_meta);
        QVERIFY(!r.create_new_folder);
        QVERIFY(r.new_folder_name.isEmpty());
        QVERIFY(r.create_folders && r.case_insensitive);
        QCOMPARE(r.no_param_action, 0);
        QCOMPARE(r.no_value_folder_location, QString("target"));
        QCOMPARE(r.no_value_folder_name, QString("Без значения"));
    }

    // Handlers keep the window in step; text fields are read trimmed, a blank folder name falls back.
    void the_controls_keep_in_step() {
        Library lib;
        OrganizeByParamDialog d(nullptr, lib.elements, &lib.editor);
        d.widgets().mode_simple_rb->setChecked(true);
        QVERIFY(!d.widgets().levels_group->isEnabled());
        d.widgets().mode_by_param_rb->setChecked(true);
        QVERIFY(d.widgets().levels_group->isEnabled());
        // Of the choices tried, index 1 uses a folder for elements without a value, so its
        // settings appear; index 2 hides them again.
        d.widgets().no_param_combo->setCurrentIndex(1);
        QVERIFY(!d.widgets().no_value_folder_widget->isHidden());
        // The location is set while its widget is shown and then hidden by the next change. The
        // record must still report "root", as hiding doesn't reset a choice.
        d.widgets().no_value_target_combo->setCurrentIndex(1);
        d.widgets().no_param_combo->setCurrentIndex(2);
        QVERIFY(d.widgets().no_value_folder_widget->isHidden());
        d.widgets().create_new_folder_cb->setChecked(true);
        QVERIFY(d.widgets().new_folder_name_le->isEnabled());
        d.widgets().new_folder_name_le->setText("  Новая  ");
        // Unticking the box leaves the typed name in place: the record has create_new_folder false
        // but still holds the trimmed "Новая".
        d.widgets().create_new_folder_cb->setChecked(false);
        d.widgets().no_value_folder_name_le->setText("   ");
        OrganizationData r = d.get_organization_data();
        QCOMPARE(r.no_param_action, 2);
        QCOMPARE(r.no_value_folder_location, QString("root"));
        QVERIFY(!r.create_new_folder);
        QCOMPARE(r.new_folder_name, QString("Новая"));
        QCOMPARE(r.no_value_folder_name, QString("Без значения"));
        d.widgets().no_value_folder_name_le->setText(" Прочее ");
        QCOMPARE(d.get_organization_data().no_value_folder_name, QString("Прочее"));
    }

    // Rows offer the sorted catalogue; a removed row leaves the reading at once and the labels run
    // from 1 again shortly after.
    void level_rows_add_remove_and_renumber() {
        Library lib;
        OrganizeByParamDialog d(nullptr, lib.elements, &lib.editor);
        for (int i = 0; i < 3; ++i)
            d._add_level();
        auto [row1, combo1, prefix1] = d.level_widgets()[0];
        // Both elements carry the same two parameters, and the catalogue offers each once.
        QCOMPARE(combo1->count(), 2);
        QCOMPARE(combo1->itemText(0), QString("SDR - [SDR]"));
        QCOMPARE(combo1->itemText(1), QString("Материал - [MAT]"));
        // The tag travels as item data, so the record doesn't have to be parsed back out of the
        // visible "name - [tag]" text.
        QCOMPARE(combo1->itemData(1).toString(), QString("MAT"));
        // The blanks before a prefix are dropped and the one after it is kept, giving "SDR ", so a
        // prefix can stand apart from the value that follows.
        prefix1->setText("  SDR ");
        d.level_widgets()[2].combo->setCurrentIndex(1);
        d._remove_level(d.level_widgets()[1].widget);
        // The middle row is gone from the reading at once. The first row still has its initial
        // choice, SDR, and the former third has MAT with an empty prefix.
        QCOMPARE(d._get_selected_tags(), (QList<std::pair<QString, QString>>{{"SDR", "SDR "}, {"MAT", ""}}));
        // Renumbering is deferred, so straight after the removal the old number still shows.
        // QTRY_COMPARE then runs the event loop until the label changes.
        QCOMPARE(level_labels(d)[1]->text(), QString("Уровень 3:"));
        QTRY_COMPARE(level_labels(d)[1]->text(), QString("Уровень 2:"));
        d._add_level();
        // The new row is numbered by the rows that remain, so it becomes 3 and not 4.
        QCOMPARE(level_labels(d)[2]->text(), QString("Уровень 3:"));
    }

    // The buttons of the levels block: "+ Добавить уровень" adds a row with the catalogue, "✕" takes it away.
    void level_buttons_add_and_remove_rows() {
        Library lib;
        OrganizeByParamDialog d(nullptr, lib.elements, &lib.editor);
        QPushButton* add = nullptr;
        // The button is reached through its caption, so a change of that text in the dialog has to
        // be made here too.
        for (QPushButton* b : d.widgets().levels_group->findChildren<QPushButton*>())
            if (b->text() == QString("+ Добавить уровень"))
                add = b;
        QVERIFY(add);
        add->click();
        add->click();
        QCOMPARE(d.level_widgets().size(), 2);
        QCOMPARE(d.level_widgets()[1].combo->count(), 2);
        // A row has to sit inside the area of the levels editor, not merely be listed by
        // level_widgets().
        QCOMPARE(d.level_widgets()[1].widget->parentWidget(), d.widgets().levels_editor->area());
        QPushButton* remove = nullptr;
        for (QPushButton* b : d.level_widgets()[0].widget->findChildren<QPushButton*>())
            if (b->text() == QString("✕"))
                remove = b;
        QVERIFY(remove);
        // The pointer is kept before the click because the row moves from index 1 to 0. Comparing
        // it afterwards shows the same widget survived and wasn't rebuilt.
        QWidget* second = d.level_widgets()[1].widget;
        remove->click();
        QCOMPARE(d.level_widgets().size(), 1);
        QCOMPARE(d.level_widgets()[0].widget, second);
        QTRY_COMPARE(level_labels(d)[0]->text(), QString("Уровень 1:"));
    }

    void the_target_tree_and_the_record() {
        Library lib;
        OrganizeByParamDialog d(nullptr, lib.elements, &lib.editor);
        QCOMPARE(d.widgets().target_tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = d.widgets().target_tree->topLevelItem(0);
        QCOMPARE(root->text(0), QString("📁 lib.libx (корень)"));
        QVERIFY(root->isExpanded());
        // Items holds the folder and two elements, but the tree lists the folder alone, as
        // elements can't serve as a target here.
        QCOMPARE(root->childCount(), 1);
        d.widgets().target_tree->setCurrentItem(root->child(0));
        OrganizationData r = d.get_organization_data();
        QCOMPARE(r.target_folder, lib.folder);
        // The record names the source along with the folder, so the target is tied to its library.
        QCOMPARE(r.target_meta, lib.editor.ws.sources().first());
        d.widgets().target_tree->setCurrentItem(root);
        // Choosing the root row yields the Body element itself, not the Items element below it.
        QCOMPARE(d.get_organization_data().target_folder, lib.body);
    }

    // Only the refresh button recomputes the preview.
    void the_preview_follows_the_refresh_only() {
        Library lib;
        OrganizeByParamDialog d(nullptr, lib.elements, &lib.editor);
        d._add_level();
        // Index 1 is MAT in the sorted catalogue. Changing the level must leave the statistics
        // empty until the refresh.
        d.level_widgets()[0].combo->setCurrentIndex(1);
        QVERIFY(d.widgets().stats_label->text().isEmpty());
        d._update_preview();
        // Both elements have "ПЭ", so one row results, with the count 2 in its second column.
        QCOMPARE(d.widgets().preview_tree->topLevelItemCount(), 1);
        QCOMPARE(d.widgets().preview_tree->topLevelItem(0)->text(0), QString("ПЭ"));
        QCOMPARE(d.widgets().preview_tree->topLevelItem(0)->text(1), QString("2"));
        QVERIFY(d.widgets().preview_tree->topLevelItem(0)->isExpanded());
        d.widgets().mode_simple_rb->setChecked(true);
        // The old grouping stays on screen after the mode changes; the next call replaces it with
        // a single row for all elements.
        QCOMPARE(d.widgets().preview_tree->topLevelItem(0)->text(0), QString("ПЭ"));
        d._update_preview();
        QCOMPARE(d.widgets().preview_tree->topLevelItem(0)->text(0), QString("Все элементы (2)"));
        QCOMPARE(d.widgets().stats_label->text(), QString("Будет перемещено элементов: 2"));
    }
};

// Widgets need a QApplication, which this main creates before any slot runs.
QTEST_MAIN(TestOrganizeByParamDialog)
#include "test_organize_by_param_dialog.moc"
