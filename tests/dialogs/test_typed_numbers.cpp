// A number typed key by key into each number field of an "int" and a "float" tag, under the locales
// the editor's users run it in. A float takes a point or a comma as its separator in every one of
// them; a whole number takes no thousands grouping, whatever the locale groups with. What is stored
// is written as the library writes its numbers.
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

const QString NBSP = QString(QChar(0x00a0));

// Keys typed, and the value stored.
using TypedList = QList<std::pair<QString, QString>>;

const TypedList TYPED_FLOAT = {
    {"2.5", "2.5"},     {"2,5", "2.5"},       {"-0.125", "-0.125"}, {"-0,125", "-0.125"},
    {",5", "0.5"},      {"1,5e-3", "1.5e-3"}, {"12", "12"},         {"1 000", "1000"},
    {"1" + NBSP + "000,5", "1000.5"},
};

const TypedList TYPED_INT = {
    {"1000", "1000"},   {"-5", "-5"},       {"1 000", "1000"},        {"1" + NBSP + "000", "1000"},
    {"1.000", "1000"},  {"1,000", "1000"},  {"-12 345 678", "-12345678"},
    {"-12" + NBSP + "345" + NBSP + "678", "-12345678"},
};

QString tag_of(const QString& kind) { return QStringLiteral("N info ") + kind + QStringLiteral("|m|false"); }
const TypedList& typed_of(const QString& kind) { return kind == u"int" ? TYPED_INT : TYPED_FLOAT; }

// The field's line edit, focused as a click leaves it, the keys typed into it.
void type_into(QLineEdit* edit, const QString& keys) {
    edit->setFocus();
    QTest::keyClicks(edit, keys);
}

// "OK" clicks the dialog's button with the mouse; "Enter" presses Return in the field.
void commit_dialog(const QDialog& d, QLineEdit* edit, const QString& commit) {
    if (commit == u"Enter")
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(named<QDialogButtonBox>(d, "button_box")->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

QString through_property_dialog(const QString& kind, const QString& keys, const QString& commit) {
    auto prop = xml::Element::create(QStringLiteral("Property"));
    prop->set(QStringLiteral("Name"), QStringLiteral("G|N"));
    prop->set(QStringLiteral("Value"), QString());
    prop->set(QStringLiteral("Tag"), tag_of(kind));
    EditPropertyDialog d(nullptr, {}, prop);
    show_active(d);
    auto* edit = named<QLineEdit>(d, "value_le");
    type_into(edit, keys);
    commit_dialog(d, edit, commit);
    if (d.result() != QDialog::Accepted)
        return QStringLiteral("(not accepted)");
    return d.getData().value;
}

QString through_tag_dialog(const QString& kind, const QString& keys, const QString& commit) {
    KolmoTagDefinitionDialog d(nullptr, tag_of(kind), {.include_value = true});
    show_active(d);
    auto* edit = named<QLineEdit>(d, "current_value_le");
    type_into(edit, keys);
    const QList<ShownBox> boxes = boxes_shown_by([&] { commit_dialog(d, edit, commit); });
    if (!boxes.isEmpty())
        return boxes.first().text;
    if (d.result() != QDialog::Accepted)
        return QStringLiteral("(not accepted)");
    return d.get_value();
}

} // namespace

class TestTypedNumbers : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;

    // One element per typed text, each value typed into its own cell and committed with the key.
    QStringList through_bulk_edit_cells(const QString& kind, Qt::Key commit) {
        const TypedList& typed = typed_of(kind);
        QList<FlatItem> items;
        for (qsizetype i = 0; i < typed.size(); ++i)
            items.append({QStringLiteral("e%1").arg(i), QStringLiteral("Э%1").arg(i), {{"G|N", "1", tag_of(kind)}}});
        const std::unique_ptr<XMLParamEditor> win = flat_library_window(tmp.filePath(QStringLiteral("typed.xml")), items);
        if (!win)
            return {QStringLiteral("(no window)")};
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        show_active(dlg);
        select_overview_rows(dlg, {QStringLiteral("G|N")});
        QTableView* table = dlg.widgets().table;
        QStringList stored;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QString guid = QStringLiteral("e%1").arg(i);
            const QModelIndex cell = entries_cell(dlg, guid);
            table->setCurrentIndex(cell);
            table->edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(cell));
            if (!editor) {
                stored << QStringLiteral("(no editor)");
                continue;
            }
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            type_into(editor, typed[i].first);
            QTest::keyClick(editor, commit);
            QCoreApplication::sendPostedEvents();   // the delegate commits Enter in a queued call
            const xml::ElementPtr element = win->workspace().guid_to_element().value(guid);
            stored << element->find(u"Properties")->children().first()->get(u"Value");
        }
        return stored;
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void cleanup() { QVERIFY(use_locale("C")); }

    void stored_as_the_library_writes_numbers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QByteArray>("locale");
        const QList<std::pair<const char*, const char*>> fields = {
            {"property dialog", "OK"}, {"property dialog", "Enter"}, {"tag dialog", "OK"},
            {"tag dialog", "Enter"},   {"bulk-edit cell", "Enter"},  {"bulk-edit cell", "Tab"}};
        for (const char* kind : {"int", "float"})
            for (const auto& [field, commit] : fields)
                for (const char* locale : {"ru_RU.UTF-8", "C", "de_DE.UTF-8"})
                    QTest::addRow("%s, %s by %s, %s", kind, field, commit, locale)
                        << QString::fromLatin1(kind) << QString::fromLatin1(field) << QString::fromLatin1(commit)
                        << QByteArray(locale);
    }
    void stored_as_the_library_writes_numbers() {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, commit);
        QFETCH(QByteArray, locale);
        QVERIFY2(use_locale(locale.constData()), "the system lacks the locale");

        const TypedList& typed = typed_of(kind);
        QStringList expected;
        for (const auto& [keys, value] : typed)
            expected << keys + QStringLiteral(" → ") + value;
        const QStringList in_cells = field == u"bulk-edit cell"
                                         ? through_bulk_edit_cells(kind, commit == u"Tab" ? Qt::Key_Tab : Qt::Key_Return)
                                         : QStringList();
        QStringList stored;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QString& keys = typed[i].first;
            const QString value = field == u"property dialog" ? through_property_dialog(kind, keys, commit)
                                  : field == u"tag dialog"    ? through_tag_dialog(kind, keys, commit)
                                                              : in_cells.value(i);
            stored << keys + QStringLiteral(" → ") + value;
        }
        QCOMPARE(stored.join(QStringLiteral("; ")), expected.join(QStringLiteral("; ")));
    }
};

QTEST_MAIN(TestTypedNumbers)
#include "test_typed_numbers.moc"
