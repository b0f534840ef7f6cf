// The selected element's model in the preview, and "Изменить модель → Задать цвет…" on the real
// window over real folder and archive libraries.
#include "dialogs/model_color_dialog.h"
#include "files/editor_temp_folder.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "models3d/model_recolor_text.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"
#include "support/widgets/element_tree_rows.h"
#include "support/widgets/modal_driver.h"
#include "support/zip_fixture.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::test::read_file;
using kolmo::test::write_file;

namespace {

// Writes small libraries to a temporary folder, opens them in a real XMLParamEditor and checks
// what the preview says and what the colour command does to the model files. The items passed in
// here are wrapped in one folder with the Guid "f1". A test writes the library and its models
// first, then calls open, and only then looks up rows, because these come from the current window.
// The command opens modal windows, so recolor answers them from a callback and returns what was
// shown. Results are checked against the boxes, the bytes on disk and the undo stack.
QByteArray library_xml(const QString& items) {
    return (QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg>\r\n  <Body Caption=\"L\">\r\n"
                           "    <Items aType=\"0\">\r\n      <Item Guid=\"f1\" Caption=\"Папка\">\r\n"
                           "        <Items aType=\"0\">\r\n") +
            items + QStringLiteral("        </Items>\r\n      </Item>\r\n    </Items>\r\n  </Body>\r\n</Stg>\r\n"))
        .toUtf8();
}

// One object with a single triangle, which is why the success message reports one processed face.
const QByteArray MODEL = three_ds::model_file(three_ds::triangle_object("a"));

// What recolor replies to the windows it meets. With the default Yes, a test names a button only
// when it wants to refuse the question.
struct Answer {
    QString hex;                      // typed into the colour dialog; empty: the dialog is cancelled
    QMessageBox::StandardButton question = QMessageBox::Yes;
};

} // namespace

// The dialog's widgets are reached through widgets() only.
template <class D> concept reaches_hex_edit_directly = requires(D& d) { d.hex_edit; };
// The check goes through a templated concept, because an invalid expression counts as "false" only
// when it depends on a template parameter. Written directly on the class, it would be a compile
// error.
static_assert(!reaches_hex_edit_directly<ModelColorDialog>);
// The positive case can name the class directly, and it also requires that widgets() works on a
// const dialog.
static_assert(requires(const ModelColorDialog& d) { d.widgets().hex_edit; });

class ModelColorTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    // Declared after the temporary folder, so it is destroyed first and the window is gone before
    // its files are removed.
    std::unique_ptr<XMLParamEditor> win;
    // Numbers the library folders, so that files written by one test are not found by another.
    int n = 0;

    // Needs an open window. A guid that is not in the map gives null.
    QTreeWidgetItem* row(const QString& guid) { return win->tree_panel().guid_to_itemwidget().value(guid); }

    void open(const QString& path, bool libx) {
        // The new window is fully built before the old one is destroyed, so for a moment both
        // exist.
        win = std::make_unique<XMLParamEditor>();
        win->_load_xml_path(path);
        Q_UNUSED(libx);
    }

    // Returns the root folder, with lib.xml inside. The first call uses folder "1", the next "2".
    // Model files are then written by the test under Content in that root.
    QString folder_library(const QString& items) {
        const QString root = tmp.filePath(QString::number(++n));
        write_file(root + "/lib.xml", library_xml(items));
        return root;
    }

    // Runs the colour command; boxes are recorded and answered, the colour dialog filled.
    QList<ShownBox> recolor(const QString& guid, const Answer& answer, bool* dialog_shown = nullptr) {
        QList<ShownBox> boxes;
        // The command does not return while a modal window is open, so the second function is
        // called for each one that appears and has to close it.
        drive_modals([&] { win->model_group()->_set_model_color(row(guid)); },
                     [&](QWidget* modal) {
                         if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                             boxes.append({box->windowTitle(), box->text()});
                             // Only a question gets the chosen answer; messages and errors are
                             // closed with Ok. The box is recorded before this, in the order of
                             // appearance.
                             box->done(box->icon() == QMessageBox::Question ? answer.question : QMessageBox::Ok);
                         } else if (auto* dialog = qobject_cast<ModelColorDialog*>(modal)) {
                             if (dialog_shown)
                                 *dialog_shown = true;
                             // The dialog is listed with an empty text, so its place among the
                             // message boxes can be compared as well.
                             boxes.append({dialog->windowTitle(), QString()});
                             if (answer.hex.isEmpty()) {
                                 dialog->reject();
                             } else {
                                 dialog->widgets().hex_edit->setText(answer.hex);
                                 // Clicks the real button instead of calling accept(). A disabled
                                 // button ignores the click, so the colour given here has to be a
                                 // valid one.
                                 dialog->widgets().buttons->button(QDialogButtonBox::Ok)->click();
                             }
                         }
                     });
        return boxes;
    }

private slots:
    void cleanupTestCase() { _cleanup_model_temp_dir(); }

    void model_key_and_colour_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        // The result is upper case with one "#" in front; an empty result in the rows below means
        // that the text is refused.
        QTest::newRow("with #") << "#a0b1c2" << "#A0B1C2";
        // Blanks around the text are dropped and the missing "#" is added.
        QTest::newRow("without #, blanks") << "  12ab3F " << "#12AB3F";
        // The short form is not expanded: exactly six digits are needed.
        QTest::newRow("three digits") << "#abc" << "";
        QTest::newRow("seven digits") << "1234567" << "";
        QTest::newRow("not hex") << "#12345g" << "";
        QTest::newRow("two #") << "##123456" << "";
    }
    void model_key_and_colour_text() {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(normalize_hex(text), hex);
        // Both sides come down to "box.3ds": backslashes count as slashes, case is ignored, and
        // the leading slash and the Content folder are dropped.
        QCOMPARE(model_key("Content\\Box.3DS"), model_key("/content/box.3ds"));
        QCOMPARE(model_key(" \"Box.3ds\" "), QStringLiteral("box.3ds"));
        QCOMPARE(model_key("Content/Content/a.3ds"), QStringLiteral("content/a.3ds"));   // one prefix only
        // Needs real case folding, which turns "ß" into "ss". Plain lower case would leave
        // "straße" and "strasse" different.
        QCOMPARE(model_key(QString::fromUtf8("Straße.3ds")), model_key("STRASSE.3DS"));
    }

    void dialog_swatch_and_ok_follow_the_field() {
        ModelColorDialog dialog(QStringLiteral("<b>Шкаф</b>"), nullptr);
        // The title shows the tags in the caption as plain characters.
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Задать цвет модели — «<b>Шкаф</b>»"));
        QPushButton* ok = dialog.widgets().buttons->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->text(), QString::fromUtf8("Применить"));
        QVERIFY(ok->isEnabled());
        QVERIFY(dialog.widgets().swatch->styleSheet().startsWith("background-color: #808080;"));
        // Four digits stand for a value that is still being typed: Ok goes off, the field gets a
        // red border and the swatch loses its fill.
        dialog.widgets().hex_edit->setText("12ab");
        QVERIFY(!ok->isEnabled());
        QCOMPARE(dialog.widgets().hex_edit->styleSheet(), QStringLiteral("border: 1px solid #d9534f;"));
        QCOMPARE(dialog.widgets().swatch->styleSheet(), QStringLiteral("border: 1px solid #777; border-radius: 3px;"));
        QCOMPARE(dialog.chosen_color(), QColor("#808080"));   // the last valid colour stays
        dialog.widgets().hex_edit->setText("12ab3f");
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog.normalized(), QStringLiteral("#12AB3F"));
        QCOMPARE(dialog.chosen_color(), QColor("#12AB3F"));
        // The palette starts from the chosen colour; a cancelled pick changes nothing.
        QColor initial;
        // The hook takes the place of the real palette, which would block the test, and records
        // the colour it is started with.
        dialog.pick_color = [&](const QColor& start, QWidget*, const QString& title) {
            initial = start;
            // An invalid QColor stands for a cancelled pick. With a wrong title red is returned
            // instead, and the check of the field below would then fail.
            return title == QString::fromUtf8("Выберите цвет модели") ? QColor() : QColor(Qt::red);
        };
        dialog.choose_from_palette();
        QCOMPARE(initial, QColor("#12AB3F"));
        // The field keeps the text as typed, in lower case; a cancelled pick does not even rewrite
        // it in the normal form.
        QCOMPARE(dialog.widgets().hex_edit->text(), QStringLiteral("12ab3f"));
        dialog.pick_color = [](const QColor&, QWidget*, const QString&) { return QColor(0x0a, 0xbc, 0xde); };
        dialog.choose_from_palette();
        QCOMPARE(dialog.widgets().hex_edit->text(), QStringLiteral("#0ABCDE"));
    }

    void preview_shows_why_there_is_no_model() {
        const QString root = folder_library("          <Item Guid=\"e1\" Caption=\"A\" Content=\"a.3ds\" />\r\n"
                                            "          <Item Guid=\"e2\" Caption=\"B\" Content=\"gone.3ds\" />\r\n");
        // Only the model of e1 is written; the file that e2 refers to does not exist.
        write_file(root + "/Content/a.3ds", MODEL);
        open(root + "/lib.xml", false);
        QLabel* info = win->model_viewer()->info_label();
        select_only(win->tree_panel().tree_elems(), row("f1"));
        QCOMPARE(info->text(), QString::fromUtf8("Для папок и файлов нет модели"));
        // The top-level row is the library itself, which gets the same text as a folder.
        select_only(win->tree_panel().tree_elems(), win->tree_panel().tree_elems()->topLevelItem(0));
        QCOMPARE(info->text(), QString::fromUtf8("Для папок и файлов нет модели"));
        win->tree_panel().tree_elems()->clearSelection();
        QCOMPARE(info->text(), QString::fromUtf8("Элемент не выбран"));
        // This element does have a Content, but its file is missing, and the preview is expected
        // to show this text for it.
        select_only(win->tree_panel().tree_elems(), row("e2"));
        QCOMPARE(info->text(), QString::fromUtf8("У элемента нет ссылки на модель (Content)."));
        // Starts just before e1 is selected, so the output of the earlier selections is not
        // captured.
        StdoutCapture out;
        select_only(win->tree_panel().tree_elems(), row("e1"));
        const QStringList lines = out.finish().filter("[3D Viewer]");
        QVERIFY(lines.contains(QString::fromUtf8("[3D Viewer] Content элемента: a.3ds | ModelFileName: ")));
        QVERIFY(lines.contains(QString::fromUtf8("[3D Viewer] Разрешённый путь: ") + root + "/Content/a.3ds"));
        // Called directly with no row, the preview shows a different text than after the selection
        // is cleared.
        win->update_model_preview(nullptr);
        QCOMPARE(info->text(), QString::fromUtf8("Выберите элемент с моделью."));
    }

    void recolouring_a_folder_library_model_is_one_step() {
        // The reference is wrapped in quotes and has an upper-case extension. The file on disk has
        // no quotes, so they must be dropped to find it.
        const QString root = folder_library("          <Item Guid=\"e1\" Caption=\"Шкаф\" Content=\"&quot;a.3DS&quot;\" />\r\n");
        write_file(root + "/Content/a.3DS", MODEL);
        open(root + "/lib.xml", false);
        bool shown = false;
        const QList<ShownBox> boxes = recolor("e1", {"10ff20"}, &shown);
        QVERIFY(shown);
        QCOMPARE(boxes, (QList<ShownBox>{{QString::fromUtf8("Задать цвет модели — «Шкаф»"), QString()},
                                         {QString::fromUtf8("Цвет модели изменён"),
                                          QString::fromUtf8("Модель «Шкаф» перекрашена в #10FF20.\nОбработано граней: 1.")}}));
        const QByteArray recoloured = read_file(root + "/Content/a.3DS");
        // The colour 10ff20 is found as the last three bytes of the file, in the order red, green,
        // blue.
        QVERIFY(recoloured.endsWith(QByteArray("\x10\xff\x20", 3)));
        QCOMPARE(win->workspace().undo_manager().undo_stack().last()->get_description(),
                 QString::fromUtf8("Покраска модели: Шкаф → #10FF20"));
        // A single undo has to bring back the file byte for byte, which also shows that the
        // command is one step.
        QVERIFY(win->workspace().undo());
        QCOMPARE(read_file(root + "/Content/a.3DS"), MODEL);
    }

    void recolouring_an_archive_model_waits_for_the_save() {
        const QString libx = tmp.filePath("lib.libx");
        QVERIFY(write_zip(libx, {utf8_entry("lib.xml", library_xml("          <Item Guid=\"e1\" Caption=\"Шкаф\" "
                                                                     "Content=\"a.3ds\" />\r\n")),
                                 utf8_entry("Content/a.3ds", MODEL)}));
        open(libx, true);
        // Black is chosen here, so the colour shows up below as three zero bytes.
        const QList<ShownBox> boxes = recolor("e1", {"#000000"});
        QCOMPARE(boxes.last().text, QString::fromUtf8("Модель «Шкаф» перекрашена в #000000.\nОбработано граней: 1.\n\n"
                                                       "⚠️ Сохраните библиотеку (Ctrl+S), чтобы записать модель в LIBX."));
        // For an archive the recoloured model is a local file on the pending list, and the message
        // above asks the user to save.
        QCOMPARE(win->workspace().pending_libx_files().size(), 1);
        QVERIFY(read_file(win->workspace().pending_libx_files().first().local_path).endsWith(QByteArray(3, '\0')));
    }

    void refusals_change_nothing_data() {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QList<ShownBox>>("expected");
        // Content is a child element here, not an attribute, and this does not count as a
        // reference.
        QTest::newRow("no reference") << "<Item Guid=\"e1\" Caption=\"A\"><Content>a.3ds</Content><Items/></Item>"
                                      << QList<ShownBox>{{"Нет модели", "У элемента не указана модель."}};
        // No such file is written, yet the answer is about the format, so the extension is checked
        // before the file is looked for.
        QTest::newRow("not 3ds") << "<Item Guid=\"e1\" Caption=\"A\" Content=\"a.STL\" />"
                                 << QList<ShownBox>{{"Формат не поддерживается", "Покраска доступна только для моделей .3ds."}};
        // The path is shown as it stands in the library, with its backslash.
        QTest::newRow("missing") << "<Item Guid=\"e1\" Caption=\"A\" Content=\"sub\\gone.3ds\" />"
                                 << QList<ShownBox>{{"Файл не найден", "Не удалось найти файл модели:\nsub\\gone.3ds"}};
        QTest::newRow("a folder") << "<Item Guid=\"e1\" Caption=\"A\" Content=\"dir.3ds\" />"
                                  << QList<ShownBox>{{"Файл не найден", "Не удалось найти файл модели:\ndir.3ds"}};
        // The damage is found only when the colour is applied, so the dialog comes first. An empty
        // caption is replaced in its title.
        QTest::newRow("damaged") << "<Item Guid=\"e1\" Caption=\"\" Content=\"bad.3ds\" />"
                                 << QList<ShownBox>{{"Задать цвет модели — «Без названия»", ""},
                                                    {"Ошибка покраски", "Не удалось изменить материал модели:\n"
                                                                        "Повреждённая структура 3DS: чанк 0x4D4D"}};
    }
    void refusals_change_nothing() {
        QFETCH(QString, items);
        QFETCH(QList<ShownBox>, expected);
        const QString root = folder_library(items);
        // A folder that bears the name of a model, for the row that expects it not to be taken for
        // a file.
        QDir().mkpath(root + "/Content/dir.3ds");
        // The length is given because the data contains zero bytes; without it the array would end
        // at the first of them.
        write_file(root + "/Content/bad.3ds", QByteArray("\x4D\x4D\xFF\x00\x00\x00", 6));
        open(root + "/lib.xml", false);
        QCOMPARE(recolor("e1", {"#123456"}), expected);
        // A refused or failed recolouring must not leave an undo step behind.
        QVERIFY(!win->workspace().undo_manager().can_undo());
        QCOMPARE(read_file(root + "/Content/bad.3ds"), QByteArray("\x4D\x4D\xFF\x00\x00\x00", 6));
    }

    void shared_model_is_asked_about_first() {
        // Two spellings in two different attributes, both with the key "box.3ds", so the model
        // counts as used by two elements.
        const QString root = folder_library("          <Item Guid=\"e1\" Caption=\"A\" Content=\"Box.3ds\" />\r\n"
                                            "          <Item Guid=\"e2\" Caption=\"B\" ModelFileName=\"/content\\BOX.3DS\" />\r\n");
        write_file(root + "/Content/Box.3ds", MODEL);
        open(root + "/lib.xml", false);
        bool shown = false;
        const QList<ShownBox> boxes = recolor("e1", {"#123456", QMessageBox::No}, &shown);
        QCOMPARE(boxes, (QList<ShownBox>{{"Общая модель", QString::fromUtf8("Файл «Box.3ds» используется элементами: 2.\n\n"
                                                                          "Выбранный цвет будет применён ко всем этим "
                                                                          "элементам. Продолжить?")}}));
        // After No the colour dialog must not open at all, as the question comes before it.
        QVERIFY(!shown);
        QCOMPARE(read_file(root + "/Content/Box.3ds"), MODEL);
        QCOMPARE(recolor("e1", {"#123456"}).size(), 3);   // question, dialog, result
        QVERIFY(read_file(root + "/Content/Box.3ds") != MODEL);
    }

    void cancelled_dialog_changes_nothing() {
        const QString root = folder_library("          <Item Guid=\"e1\" Caption=\"A\" Content=\"a.3ds\" />\r\n");
        write_file(root + "/Content/a.3ds", MODEL);
        open(root + "/lib.xml", false);
        // The empty answer cancels the dialog. It is the only window recorded: no question, as one
        // element uses the model, and no result message.
        QCOMPARE(recolor("e1", {QString()}).size(), 1);
        QCOMPARE(read_file(root + "/Content/a.3ds"), MODEL);
        QVERIFY(!win->workspace().undo_manager().can_undo());
    }
};

// Supplies main() with a QApplication; the moc file after it is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(ModelColorTest)
#include "test_model_color.moc"

