// A number typed key by key, or pasted with Ctrl+V, into each number field of an "int" and a "float"
// tag, under the locales the editor's users run it in. A float takes a point or a comma as its decimal
// mark in every one of them, and the other mark as thousands grouping; a whole number takes no
// grouping typed, whatever the locale groups with, and a paste goes in as its keys typed would. What
// is stored is written as the library writes its numbers; what is no number is refused at the commit.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/edit_property_dialog.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/named_widget.h"
#include "support/test_locale.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/dialog_turns.h"
#include "support/widgets/entered_text.h"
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

// The field's text, typed or pasted, and the value stored. Every field starts with "1", so a paste it
// refuses leaves "1"; REFUSED is a text the field refuses at its commit, the value left as it was.
using TypedList = QList<std::pair<QString, QString>>;
const QString REFUSED = QStringLiteral("(refused)");

const TypedList TYPED_FLOAT = {
    {"2.5", "2.5"},     {"2,5", "2.5"},       {"-0.125", "-0.125"}, {"-0,125", "-0.125"},
    {",5", "0.5"},      {"1,5e-3", "1.5e-3"}, {"12", "12"},         {"1 000", "1000"},
    {"1" + NBSP + "000,5", "1000.5"},
    {"1.000,5", "1000.5"}, {"1,000.5", "1000.5"}, {"-1,000.25", "-1000.25"}, {"12.345.678,9", "12345678.9"},
    {"1.000.000", "1000000"}, {"1,000,000", "1000000"}, {"12.345", "12.345"}, {"e5", "5"},
    {"-", REFUSED}, {".", REFUSED}, {"1e", REFUSED}, {"1.000.", REFUSED}, {"1.000.00", REFUSED},
};

const TypedList TYPED_INT = {
    {"1000", "1000"},   {"-5", "-5"},       {"1 000", "1000"},        {"1" + NBSP + "000", "1000"},
    {"1.000", "1000"},  {"1,000", "1000"},  {"-12 345 678", "-12345678"},
    {"-12" + NBSP + "345" + NBSP + "678", "-12345678"},
    {"-", REFUSED}, {".", "1"}, {"1e", "1"}, {"e5", "5"},
};

const TypedList PASTED_FLOAT = {
    {" 2,5 ", "2.5"}, {"1" + NBSP + "000,5", "1000.5"}, {"1 000,5", "1000.5"}, {"1.000,5", "1000.5"},
    {"-1,000.25", "-1000.25"}, {"2,5\n", "2.5"}, {"1.00,5", "1"}, {"abc", "1"},
};

const TypedList PASTED_INT = {
    {"1 000", "1000"}, {" 42 ", "42"}, {"1.000", "1000"}, {"-1" + NBSP + "000" + NBSP + "000", "-1000000"},
    {"1,000,000", "1000000"}, {"1.5", "1"}, {"1.000,5", "1"}, {"1 0", "10"},
};

QString tag_of(const QString& kind) { return QStringLiteral("N info ") + kind + QStringLiteral("|m|false"); }
const TypedList& texts_of(const QString& kind, bool pasted) {
    if (pasted)
        return kind == u"int" ? PASTED_INT : PASTED_FLOAT;
    return kind == u"int" ? TYPED_INT : TYPED_FLOAT;
}

// What a dialog's commit came to: the number fields' refusal, another box's text, or the value.
QString committed(const QDialog& d, const QList<ShownBox>& boxes, const std::function<QString()>& value) {
    if (boxes == QList<ShownBox>{{"Некорректное значение", "Для числового типа введите число либо оставьте значение пустым."}})
        return d.isVisible() ? REFUSED : QStringLiteral("(refused, and closed)");
    if (!boxes.isEmpty())
        return boxes.first().text;
    if (d.result() != QDialog::Accepted)
        return QStringLiteral("(not accepted)");
    return value();
}

// "OK" clicks the dialog's button with the mouse; "Enter" presses Return in the field.
void commit_dialog(const QDialog& d, QLineEdit* edit, const QString& commit) {
    if (commit == u"Enter")
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(named<QDialogButtonBox>(d, "button_box")->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

QString through_property_dialog(const QString& kind, const QString& text, bool pasted, const QString& commit) {
    auto prop = xml::Element::create(QStringLiteral("Property"));
    prop->set(QStringLiteral("Name"), QStringLiteral("G|N"));
    prop->set(QStringLiteral("Value"), QStringLiteral("1"));
    prop->set(QStringLiteral("Tag"), tag_of(kind));
    EditPropertyDialog d(nullptr, {}, prop);
    show_active(d);
    auto* edit = named<QLineEdit>(d, "value_le");
    enter_text(edit, text, pasted);
    const QList<ShownBox> boxes = boxes_shown_by([&] { commit_dialog(d, edit, commit); });
    return committed(d, boxes, [&] { return d.getData().value; });
}

QString through_tag_dialog(const QString& kind, const QString& text, bool pasted, const QString& commit) {
    KolmoTagDefinitionDialog d(nullptr, tag_of(kind), {.current_value = QStringLiteral("1"), .include_value = true});
    show_active(d);
    auto* edit = named<QLineEdit>(d, "current_value_le");
    enter_text(edit, text, pasted);
    const QList<ShownBox> boxes = boxes_shown_by([&] { commit_dialog(d, edit, commit); });
    return committed(d, boxes, [&] { return d.get_value(); });
}

} // namespace

class TestTypedNumbers : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;

    // One element per text, each entered into its own cell and committed with the key. A cell that
    // refuses its text keeps its editor open; Esc closes it, and the value must be as it was.
    QStringList through_bulk_edit_cells(const QString& kind, bool pasted, Qt::Key commit) {
        const TypedList& texts = texts_of(kind, pasted);
        QList<FlatItem> items;
        for (qsizetype i = 0; i < texts.size(); ++i)
            items.append({QStringLiteral("e%1").arg(i), QStringLiteral("Э%1").arg(i), {{"G|N", "1", tag_of(kind)}}});
        const std::unique_ptr<XMLParamEditor> win = flat_library_window(tmp.filePath(QStringLiteral("typed.xml")), items);
        if (!win)
            return {QStringLiteral("(no window)")};
        BulkEditDialog dlg(*win, win->workspace().filtered_elements());
        show_active(dlg);
        select_overview_rows(dlg, {QStringLiteral("G|N")});
        QTableView* table = dlg.widgets().table;
        QStringList stored;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString guid = QStringLiteral("e%1").arg(i);
            const QModelIndex cell = entries_cell(dlg, guid);
            table->setCurrentIndex(cell);
            table->edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(cell));
            if (!editor) {
                stored << QStringLiteral("(no editor)");
                continue;
            }
            enter_text(editor, texts[i].first, pasted);
            QTest::keyClick(editor, commit);
            QCoreApplication::sendPostedEvents();   // the delegate commits Enter in a queued call
            const bool refused = table->indexWidget(cell) == editor;
            if (refused) {
                QTest::keyClick(editor, Qt::Key_Escape);
                QCoreApplication::sendPostedEvents();
            }
            const xml::ElementPtr element = win->workspace().guid_to_element().value(guid);
            const QString value = element->find(u"Properties")->children().first()->get(u"Value");
            stored << (!refused ? value : value == u"1" ? REFUSED : QStringLiteral("(refused, yet stored ") + value + ')');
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
        QTest::addColumn<bool>("pasted");
        const QList<std::pair<const char*, const char*>> fields = {
            {"property dialog", "OK"}, {"property dialog", "Enter"}, {"tag dialog", "OK"},
            {"tag dialog", "Enter"},   {"bulk-edit cell", "Enter"},  {"bulk-edit cell", "Tab"}};
        for (const bool pasted : {false, true})
            for (const char* kind : {"int", "float"})
                for (const auto& [field, commit] : fields)
                    for (const char* locale : {"ru_RU.UTF-8", "C", "de_DE.UTF-8"})
                        QTest::addRow("%s, %s, %s by %s, %s", pasted ? "pasted" : "typed", kind, field, commit, locale)
                            << QString::fromLatin1(kind) << QString::fromLatin1(field) << QString::fromLatin1(commit)
                            << QByteArray(locale) << pasted;
    }
    void stored_as_the_library_writes_numbers() {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, commit);
        QFETCH(QByteArray, locale);
        QFETCH(bool, pasted);
        QVERIFY2(use_locale(locale.constData()), "the system lacks the locale");

        const TypedList& texts = texts_of(kind, pasted);
        QStringList expected;
        for (const auto& [text, value] : texts)
            expected << text + QStringLiteral(" → ") + value;
        const QStringList in_cells =
            field == u"bulk-edit cell"
                ? through_bulk_edit_cells(kind, pasted, commit == u"Tab" ? Qt::Key_Tab : Qt::Key_Return)
                : QStringList();
        QStringList stored;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString& text = texts[i].first;
            const QString value = field == u"property dialog" ? through_property_dialog(kind, text, pasted, commit)
                                  : field == u"tag dialog"    ? through_tag_dialog(kind, text, pasted, commit)
                                                              : in_cells.value(i);
            stored << text + QStringLiteral(" → ") + value;
        }
        QCOMPARE(stored.join(QStringLiteral("; ")), expected.join(QStringLiteral("; ")));
    }
};

QTEST_MAIN(TestTypedNumbers)
#include "test_typed_numbers.moc"
