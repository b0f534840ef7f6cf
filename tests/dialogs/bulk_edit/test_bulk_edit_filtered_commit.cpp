// The bulk-edit entries table under a filter, a cell edited and its editor ended: a commit that takes
// its own row out of the filter lets the row go only after the editor has closed (the view never
// meets an editor it let go of), and the count beside the filters follows the rows shown.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/open_editor.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/dialog_turns.h"
#include "support/widgets/flat_library_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// b1…b4, each with one parameter G|v: Да/T, Да/T, Нет/S, Да/(no tag).
QList<FlatItem> four_elements() {
    const char* rows[][3] = {{"b1", "Да", "T"}, {"b2", "Да", "T"}, {"b3", "Нет", "S"}, {"b4", "Да", ""}};
    QList<FlatItem> items;
    for (const auto& [guid, value, tag] : rows)
        items.append({QString::fromUtf8(guid), QStringLiteral("Элемент ") + QString::fromUtf8(guid),
                      {{QStringLiteral("G|v"), QString::fromUtf8(value), QString::fromUtf8(tag)}}});
    return items;
}

// The entries table's filters as the user sets them.
struct Filters {
    QString text = QString();
    QString tag = QStringLiteral("-all-");
    bool tag_not = false;
    QString value = QStringLiteral("-all-");
    bool value_not = false;
};

enum class End { Enter, Tab, ClickOnOverview };

} // namespace

Q_DECLARE_METATYPE(Filters)
Q_DECLARE_METATYPE(End)

class BulkEditFilteredCommitTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;

    LibraryWorkspace& ws() { return win->workspace(); }

    // The Guids of the rows the table shows, sorted.
    static QStringList shown(const BulkEditDialog& dlg) {
        QStringList out;
        const QAbstractItemModel* view = dlg.widgets().table->model();
        for (int r = 0; r < view->rowCount(); ++r)
            out << view->index(r, 1).data().toString();
        out.sort();
        return out;
    }
    static void key(QWidget& fallback, Qt::Key k) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &fallback, k);
    }
    static void set_filters(const BulkEditDialog& dlg, const Filters& f) {
        const BulkEditDialogWidgets& w = dlg.widgets();
        w.filter_le->setText(f.text);
        w.tag_combo->setCurrentText(f.tag);
        w.tag_not_cb->setChecked(f.tag_not);
        w.value_combo->setCurrentText(f.value);
        w.value_not_cb->setChecked(f.value_not);
    }
    static void end_editor(BulkEditDialog& dlg, End end) {
        QTableView* table = dlg.widgets().table;
        switch (end) {
        case End::Enter:
            key(*table, Qt::Key_Return);
            break;
        case End::Tab:
            key(*table, Qt::Key_Tab);
            break;
        case End::ClickOnOverview: {
            const QPointer<QWidget> editor = QApplication::focusWidget();
            QTreeWidget* overview = dlg.widgets().params_table;
            const QRect row = overview->visualItemRect(overview_row(dlg, "G|v"));
            QTest::mouseClick(overview->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
            // Where the window system gives the click no focus, or the focus moves without a
            // focus-out, the overview takes it and the editor is told as it would be.
            if (QApplication::focusWidget() == editor)
                overview->setFocus(Qt::MouseFocusReason);
            if (editor && editor->isVisible()) {
                QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(editor, &out);
            }
            break;
        }
        }
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() {
        // Qt's word that a view met an editor it had let go of, which may already be freed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("editor that does not belong to this view")));
        win = flat_library_window(tmp.filePath(QStringLiteral("filtered.xml")), four_elements());
        QVERIFY(win);
        show_active(*win);
    }
    void cleanup() { win.reset(); }

    // Each filter of the table, b2's value or tag cell changed so that its row leaves the filter or
    // stays in it, the editor ended by Enter, Tab or a click on the overview.
    void a_commit_leaves_or_stays_in_the_filter_data() {
        QTest::addColumn<Filters>("filters");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<End>("end");
        struct Case {
            const char* name;
            Filters filters;
            int column;
            const char* typed;
            QStringList rows;
        };
        const Case cases[] = {
            {"value Да, the value changed: leaves", {.value = "Да"}, 2, "22", {"b1", "b4"}},
            {"value Да, the tag changed: stays", {.value = "Да"}, 3, "X", {"b1", "b2", "b4"}},
            {"value not Нет, the value made Нет: leaves", {.value = "Нет", .value_not = true}, 2, "Нет", {"b1", "b4"}},
            {"value not Нет, the value changed: stays", {.value = "Нет", .value_not = true}, 2, "22", {"b1", "b2", "b4"}},
            {"tag T, the tag changed: leaves", {.tag = "T"}, 3, "X", {"b1"}},
            {"tag T, the value changed: stays", {.tag = "T"}, 2, "22", {"b1", "b2"}},
            {"tag not S, the tag made S: leaves", {.tag = "S", .tag_not = true}, 3, "S", {"b1", "b4"}},
            {"blank tag excluded, the tag emptied: leaves", {.tag = "-пуст-", .tag_not = true}, 3, "", {"b1", "b3"}},
            {"text да, the value changed: leaves", {.text = "да"}, 2, "22", {"b1", "b4"}},
            {"text да, the value still holding it: stays", {.text = "да"}, 2, "Дальше", {"b1", "b2", "b4"}},
            {"tag T and value Да, the value changed: leaves", {.tag = "T", .value = "Да"}, 2, "Нет", {"b1"}},
        };
        const std::pair<const char*, End> ends[] = {
            {"Enter", End::Enter}, {"Tab", End::Tab}, {"click on the overview", End::ClickOnOverview}};
        for (const Case& c : cases)
            for (const auto& [end_name, end] : ends)
                QTest::addRow("%s, %s", c.name, end_name)
                    << c.filters << c.column << QString::fromUtf8(c.typed) << c.rows << end;
    }
    void a_commit_leaves_or_stays_in_the_filter() {
        QFETCH(Filters, filters);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        QFETCH(End, end);
        QList<xml::ElementPtr> elements;
        for (const QString guid : {"b1", "b2", "b3", "b4"})
            elements.append(ws().guid_to_element().value(guid));

        BulkEditDialog dlg(*win, elements);
        show_active(dlg);
        QPointer<QLineEdit> editor;
        QStringList seen;
        QString count;
        bool editor_left_open = true;
        run_in_dialog(dlg, [&] {
            // The keys go where the user's would: to the dialog's focus.
            QApplication::setActiveWindow(&dlg);
            select_overview_rows(dlg, {"G|v"});
            set_filters(dlg, filters);
            QTableView* table = dlg.widgets().table;
            const QModelIndex at = entries_cell(dlg, "b2", column);
            if (!at.isValid())
                return;
            table->setFocus();
            table->setCurrentIndex(at);
            table->edit(at);
            editor = qobject_cast<QLineEdit*>(table->indexWidget(at));
            if (!editor)
                return;
            editor->setFocus();
            editor->setText(typed);
            end_editor(dlg, end);
            // Tab opens the next cell's editor (b2's tag after its value): the row waits for it too.
            if (end == End::Tab && open_editor(*table)) {
                QVERIFY(entries_cell(dlg, "b2", column).isValid());
                key(*table, Qt::Key_Escape);
            }
        }, [&] {
            seen = shown(dlg);
            count = dlg.widgets().entries_count_lbl->text();
            editor_left_open = open_editor(*dlg.widgets().table) != nullptr;
        });

        QVERIFY(!editor_left_open);
        QCOMPARE(ws().guid_to_element().value("b2")->find(u"Properties")->children().first()->get(
                     column == 2 ? u"Value" : u"Tag"),
                 typed);
        QCOMPARE(seen, rows);
        QCOMPARE(count, QStringLiteral("%1 записей").arg(rows.size()));
        QVERIFY(!editor);
    }

};

QTEST_MAIN(BulkEditFilteredCommitTest)
#include "test_bulk_edit_filtered_commit.moc"
