// A decimal typed key by key into each number field of a float tag, under the locales the editor's
// users run it in: a point or a comma is taken as the separator in every one of them, and what is
// stored has a point, as the library's numbers have it.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/edit_property_dialog.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/named_widget.h"
#include "support/test_locale.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/dialog_turns.h"
#include "support/widgets/flat_library_window.h"
#include "support/widgets/modal_driver.h"
#include "workspace/library_workspace.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The property dialog and the bulk-edit cells get this as the property's Tag, the tag dialog as
// the definition it opens on.
const QString FLOAT_TAG = QStringLiteral("N info float|m|false");

// Keys typed, and the value stored.
const QList<std::pair<QString, QString>> TYPED = {
    {"2.5", "2.5"},   {"2,5", "2.5"},       {"-0.125", "-0.125"}, {"-0,125", "-0.125"},
    {",5", "0.5"},    {"1,5e-3", "1.5e-3"}, {"12", "12"},
};

// A real mouse click on the dialog's own OK button, so the commit runs through whatever the button
// is connected to.
void click_ok(const QDialog& d) {
    QTest::mouseClick(named<QDialogButtonBox>(d, "button_box")->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// The field's line edit, focused as a click leaves it, the keys typed into it.
void type_into(QLineEdit* edit, const QString& keys) {
    edit->setFocus();
    // keyClicks sends one key at a time, so the field meets each unfinished text on the way:
    // "-0,125" passes through "-", "-0" and "-0,".
    QTest::keyClicks(edit, keys);
}

QString through_property_dialog(const QString& keys) {
    auto prop = xml::Element::create(QStringLiteral("Property"));
    prop->set(QStringLiteral("Name"), QStringLiteral("G|N"));
    // Empty at the start, so that the keys make up the whole text.
    prop->set(QStringLiteral("Value"), QString());
    prop->set(QStringLiteral("Tag"), FLOAT_TAG);
    EditPropertyDialog d(nullptr, {}, prop);
    show_active(d);
    type_into(named<QLineEdit>(d, "value_le"), keys);
    click_ok(d);
    // The marker takes the value's place in the joined result, so a refused text shows up in the
    // comparison beside its keys.
    if (d.result() != QDialog::Accepted)
        return QStringLiteral("(not accepted)");
    return d.getData().value;
}

QString through_tag_dialog(const QString& keys) {
    KolmoTagDefinitionDialog d(nullptr, FLOAT_TAG, {.include_value = true});
    show_active(d);
    type_into(named<QLineEdit>(d, "current_value_le"), keys);
    // A message box raised by the click comes back in the list, and its text is then returned as
    // if it were the value: the failed comparison quotes it.
    const QList<ShownBox> boxes = boxes_shown_by([&] { click_ok(d); });
    if (!boxes.isEmpty())
        return boxes.first().text;
    return d.get_value();
}

} // namespace

class TestTypedDecimals : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // Holds the library file of the bulk-edit rows, which use the same file name in it.
    QTemporaryDir tmp;

    // One element per typed text, each value typed into its own cell and committed with Enter.
    QStringList through_bulk_edit_cells() {
        QList<FlatItem> items;
        // The index ties things together: element "e1" belongs to TYPED[1], and its result must
        // land at place 1 of the returned list.
        for (qsizetype i = 0; i < TYPED.size(); ++i)
            items.append({QStringLiteral("e%1").arg(i), QStringLiteral("Э%1").arg(i), {{"G|N", "1", FLOAT_TAG}}});
        const std::unique_ptr<XMLParamEditor> win = flat_library_window(tmp.filePath(QStringLiteral("typed.xml")), items);
        if (!win)
            return {QStringLiteral("(no window)")};
        // Declared after the window it refers to, so it is destroyed first.
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        show_active(dlg);
        select_overview_rows(dlg, {QStringLiteral("G|N")});
        QTableView* table = dlg.widgets().table;
        QStringList stored;
        for (qsizetype i = 0; i < TYPED.size(); ++i) {
            const QString guid = QStringLiteral("e%1").arg(i);
            // Looked up by guid in each round, so no index is carried over a commit.
            const QModelIndex cell = entries_cell(dlg, guid);
            table->setCurrentIndex(cell);
            table->edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(cell));
            if (!editor) {
                // A placeholder keeps the list in step with TYPED; a skipped entry would shift the
                // later values onto the wrong keys.
                stored << QStringLiteral("(no editor)");
                continue;
            }
            // The cell starts with "1". Selecting it lets the first key replace it; otherwise
            // "2.5" could end up as "12.5".
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            type_into(editor, TYPED[i].first);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::sendPostedEvents();   // the delegate commits in a queued call
            // Read from the workspace's element rather than from the table, so the check covers
            // what was stored and not what is displayed.
            const xml::ElementPtr element = win->workspace().guid_to_element().value(guid);
            stored << element->find(u"Properties")->children().first()->get(u"Value");
        }
        return stored;
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    // Runs after each row, failed ones too, so one row's locale does not reach the next.
    void cleanup() { QVERIFY(use_locale("C")); }

    void stored_with_a_point_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("locale");
        // Three fields by three locales give nine rows, named like "tag dialog, de_DE.UTF-8".
        for (const char* field : {"property dialog", "tag dialog", "bulk-edit cell"})
            for (const char* locale : {"ru_RU.UTF-8", "C", "de_DE.UTF-8"})
                QTest::addRow("%s, %s", field, locale) << QString::fromLatin1(field) << QByteArray(locale);
    }
    void stored_with_a_point() {
        QFETCH(QString, field);
        QFETCH(QByteArray, locale);
        // Set before any dialog is built, so that its widgets are created under the row's locale.
        QVERIFY2(use_locale(locale.constData()), "the system lacks the locale");

        QStringList expected;
        for (const auto& [keys, value] : TYPED)
            expected << keys + QStringLiteral(" → ") + value;
        // The cells are filled in one go, in a single window, before the loop; the dialogs are
        // opened anew for each text inside it.
        const QStringList in_cells = field == u"bulk-edit cell" ? through_bulk_edit_cells() : QStringList();
        QStringList stored;
        for (qsizetype i = 0; i < TYPED.size(); ++i) {
            const QString& keys = TYPED[i].first;
            // value(i) gives an empty string past the end, so a lone "(no window)" still leads to
            // a readable mismatch.
            const QString value = field == u"property dialog" ? through_property_dialog(keys)
                                  : field == u"tag dialog"    ? through_tag_dialog(keys)
                                                              : in_cells.value(i);
            stored << keys + QStringLiteral(" → ") + value;
        }
        // One comparison of the joined texts, such as "2,5 → 2.5; ...", shows all the results of a
        // row instead of stopping at the first wrong one.
        QCOMPARE(stored.join(QStringLiteral("; ")), expected.join(QStringLiteral("; ")));
    }
};

QTEST_MAIN(TestTypedDecimals)
#include "test_typed_decimals.moc"
