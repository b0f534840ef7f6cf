// "Изменить точку вставки…" and "Повернуть/наклонить модель…" on the real window, offscreen: the
// opening checks, the rows and their coupling, numbers typed under each locale, save, cancel and Esc,
// two dialogs on one element.
#include "dialogs/model_rotation_dialog.h"
#include "dialogs/model_shift_dialog.h"
#include "files/editor_temp_folder.h"
#include "main_window/element_tree_panel.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "workspace/library_workspace.h"
#include "models3d/model_transforms.h"
#include "models3d/three_ds_vertex_runs.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/test_locale.h"
#include "support/three_ds_builder.h"
#include "support/widgets/dialog_turns.h"
#include "support/widgets/entered_text.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"
#include "support/zip_fixture.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The attributes text goes raw into the open tag of item e1, so a caller must escape quotes inside
// a value as &quot;. It may also close that tag early and begin another item, which then takes the
// closing slash added here.
QByteArray library_xml(const QString& attributes) {
    return (QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\"><Items aType=\"0\">"
                           "<Item Guid=\"f1\" Caption=\"Папка\"><Items aType=\"0\"><Item Guid=\"e1\" ") +
            attributes + QStringLiteral(" /></Items></Item></Items></Body></Stg>\r\n"))
        .toUtf8();
}

// A box from 0 to 2 on X, -1 to 1 on Y and 0 to 4 on Z.
const QByteArray MODEL = three_ds::model_file(three_ds::mesh_object("a", {{0, -1, 0}, {2, 1, 4}, {1, 0, 1}}, {{0, 1, 2}}));

} // namespace

// Each test opens a library of its own in a fresh window, works a dialog through its widgets, then
// compares the boxes shown, the model's bytes and the undo stack. The directory and the counter
// last for the whole run; the window is replaced by the next open.
class ModelTransformDialogsTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // One directory serves all tests, so the names inside it must differ. It is declared before
    // win, so the last window is destroyed before the directory is removed.
    QTemporaryDir tmp;
    // Replaced, not reset, between tests: the new window is built before the old one is destroyed.
    std::unique_ptr<XMLParamEditor> win;
    // Raised before use, so the first library is named 1. Folders and .libx archives share the
    // count, and no test meets the files of an earlier one.
    int n = 0;

    // Writes lib.xml with the model beside it as Content/m.3ds, opens it in a new window and
    // returns the model's path, so that a test can compare the bytes on disk after a save. The
    // model is written whatever the attributes refer to: with Content="gone.3ds" the file m.3ds is
    // there and still not found.
    QString open_folder_library(const QString& attributes, const QByteArray& model = MODEL) {
        const QString root = tmp.filePath(QString::number(++n));
        write_file(root + "/lib.xml", library_xml(attributes));
        write_file(root + "/Content/m.3ds", model);
        win = std::make_unique<XMLParamEditor>();
        win->_load_xml_path(root + "/lib.xml");
        return root + "/Content/m.3ds";
    }
    // Looked up at each call, so no test holds a tree item across a deletion or an undo. An
    // unknown guid gives null.
    QTreeWidgetItem* row(const QString& guid = "e1") { return win->tree_panel().guid_to_itemwidget().value(guid); }

    // Null when an opening check refuses. Otherwise the call returns with the dialog still open,
    // and the test goes on to drive it.
    ModelTransformDialog* open(bool rotation) {
        return rotation ? win->model_group()->_rotate_model(row()) : win->model_group()->_shift_model_origin(row());
    }
    // The click runs inside boxes_shown_by because the save shows its confirmation or error before
    // click() returns. An empty list means that the save said nothing. After a successful save the
    // dialog goes away, so callers that look at it again hold it in a QPointer.
    QList<ShownBox> save(ModelTransformDialog* dialog) {
        return boxes_shown_by([&] { dialog->widgets().btns->button(QDialogButtonBox::Ok)->click(); });
    }

private slots:
    void cleanupTestCase() { _cleanup_model_temp_dir(); }
    // Runs after each data row, also a failed one. The locale outlives a test, so a German row
    // would otherwise change how the next test reads its numbers.
    void cleanup() { QVERIFY(use_locale("C")); }

    // An empty expected list means that the dialog opens. The two dialogs word the same refusal
    // differently, so most cases stand once for each.
    void opening_checks_data() {
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QList<ShownBox>>("expected");
        // Three models without usable vertices: this one has a material and no vertex list at all,
        // the next has a vertex list with no entries, and the third has a chunk whose body is a
        // lone 16-bit 9 with nothing after it.
        const QByteArray no_vertices = three_ds::model_file(three_ds::material("M", 1, 2, 3));
        const QByteArray empty_list = three_ds::model_file(three_ds::object("a", three_ds::trimesh(three_ds::vertices({}))));
        const QByteArray damaged = three_ds::model_file(three_ds::object("a", three_ds::trimesh(three_ds::chunk(0x4110, three_ds::u16(9)))));
        // Closes the tag of e1 without a Content attribute and gives e1 a child element named
        // Content instead; the second item, x, takes the closing slash. The box expected shows
        // that such a child is not read as the model reference.
        const QString child_only = "Caption=\"A\"><Content>m.3ds</Content></Item><Item Guid=\"x\"";   // an element all the same
        QTest::newRow("shift, no reference") << false << child_only << MODEL << QList<ShownBox>{{"Внимание", "У элемента не указана модель."}};
        // After XML decoding Content is a blank between two quotation marks, and ModelFileName is
        // empty: neither counts as a reference.
        QTest::newRow("rotation, no reference") << true << "Content=\"&quot; &quot;\" ModelFileName=\"\"><Content>m.3ds</Content></Item><Item Guid=\"x\"" << MODEL << QList<ShownBox>{{"Нет модели", "У элемента не указана модель."}};
        QTest::newRow("shift, missing") << false << "Content=\"gone.3ds\"" << MODEL << QList<ShownBox>{{"Ошибка", "Не удалось найти файл модели."}};
        // The reference is written with quotation marks around it, and the box names gone.3ds
        // without them, so they are stripped before the file is looked for.
        QTest::newRow("rotation, missing") << true << "Content=\"&quot;gone.3ds&quot;\"" << MODEL
                                           << QList<ShownBox>{{"Файл не найден", "Не удалось найти файл модели:\ngone.3ds"}};
        QTest::newRow("shift, no vertices") << false << "Content=\"m.3ds\"" << empty_list << QList<ShownBox>{{"Внимание", "Модель не содержит вершин."}};
        QTest::newRow("rotation, no vertex list") << true << "Content=\"m.3ds\"" << no_vertices
                                                  << QList<ShownBox>{{"Ошибка", "Не удалось прочитать вершины модели."}};
        QTest::newRow("shift, damaged") << false << "Content=\"m.3ds\"" << damaged
                                        << QList<ShownBox>{{"Ошибка", "Не удалось загрузить модель:\nПовреждённая структура 3DS"}};
        QTest::newRow("rotation, damaged") << true << "Content=\"m.3ds\"" << damaged
                                           << QList<ShownBox>{{"Ошибка", "Не удалось загрузить модель:\nПовреждённая структура 3DS"}};
        // The same bytes that the shift refuses above. The shift needs vertices; the rotation
        // refuses only when there is no vertex list.
        QTest::newRow("rotation, only empty lists opens") << true << "Content=\"m.3ds\"" << empty_list << QList<ShownBox>{};
    }
    void opening_checks() {
        QFETCH(bool, rotation);
        QFETCH(QString, attributes);
        QFETCH(QByteArray, model);
        QFETCH(QList<ShownBox>, expected);
        open_folder_library(attributes, model);
        ModelTransformDialog* dialog = nullptr;
        QCOMPARE(boxes_shown_by([&] { dialog = open(rotation); }), expected);
        // A box and a dialog exclude each other: a refused opening must return null, and an
        // opening without a box must return a dialog.
        QCOMPARE(dialog != nullptr, expected.isEmpty());
        if (dialog)
            dialog->close();
        // Rows with no element to work on: the shift gets the folder f1, the rotation a null row.
        // Both must return null, and without a box, since nothing here would answer one.
        QVERIFY(!rotation ? !win->model_group()->_shift_model_origin(win->tree_panel().guid_to_itemwidget().value("f1")) : !win->model_group()->_rotate_model(nullptr));
    }

    void shift_dialog_rows_and_numbers() {
        open_folder_library("Caption=\"Шкаф\" Content=\"m.3ds\"");
        // The concrete type is known from the false passed to open(), which returns the common
        // base.
        auto* dialog = static_cast<ModelShiftDialog*>(open(false));
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("Изменить точку вставки — «Шкаф»"));
        QVERIFY(!dialog->isModal());
        // The numbers follow from MODEL: the middle of 0 to 2, -1 to 1 and 0 to 4 is 1, 0, 2, and
        // the range of 4 equals its longest side, the one on Z.
        QCOMPARE(dialog->widgets().info->text(), QString::fromUtf8("Текущий центр AABB: X=1.000  Y=0.000  Z=2.000\nСмещение вычитается "
                                                         "из вершин — ось координат (точка вставки) смещается.\nДиапазон "
                                                         "ползунков: от -4.000 до 4.000. Произвольное точное значение можно "
                                                         "ввести вручную."));
        QCOMPARE(dialog->widgets().sliders[0]->toolTip(), QString::fromUtf8("Быстрое смещение от -4.0000 до 4.0000. Для значений вне "
                                                                  "диапазона используйте числовое поле."));
        // A thousandth of the range: 4 / 1000 = 0.004, the same as one slider unit.
        QCOMPARE(dialog->widgets().spins[1]->singleStep(), 0.004);
        QCOMPARE(dialog->widgets().btns->button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("Сохранить"));
        // The slider runs to 1000 at the end of the range, so 2.0 of 4.0 puts it at 500. The next
        // pair goes the other way, from the slider at -1000 to -4.0 in the box.
        dialog->widgets().spins[0]->setValue(2.0);
        QCOMPARE(dialog->widgets().sliders[0]->value(), 500);
        dialog->widgets().sliders[2]->setValue(-1000);
        QCOMPARE(dialog->widgets().spins[2]->value(), -4.0);
        QCOMPARE(dialog->widgets().spins[1]->value(), 0.0);   // other rows keep their values
        // Reset must clear the sliders along with the numbers, or a row would show two different
        // values.
        dialog->widgets().reset_button->click();
        QCOMPARE(dialog->values(), (std::array<double, 3>{0, 0, 0}));
        QCOMPARE(dialog->widgets().sliders[0]->value(), 0);
        dialog->close();
    }

    void rotation_dialog_rows() {
        open_folder_library("Content=\"m.3ds\"");
        auto* dialog = static_cast<ModelRotationDialog*>(open(true));
        // The element has no Caption here, so the title falls back to a fixed name.
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("Повернуть/наклонить — «Без названия»"));
        // Rotation sliders count tenths of a degree: 12.3 gives 123, -45 gives -4.5, and 3600
        // gives the full turn of 360.0.
        dialog->widgets().spins[0]->setValue(12.3);
        QCOMPARE(dialog->widgets().sliders[0]->value(), 123);
        dialog->widgets().sliders[2]->setValue(-45);
        QCOMPARE(dialog->widgets().spins[2]->value(), -4.5);
        dialog->widgets().sliders[1]->setValue(3600);
        QCOMPARE(dialog->widgets().spins[1]->value(), 360.0);
        // Looked for while the dialog is still open, so that its closing cannot be what removed
        // the files.
        const QStringList previews = QDir::temp().entryList({"kolmo_preview_*.3ds"});
        QVERIFY(previews.isEmpty());   // each preview's file is gone after it
        dialog->widgets().reset_button->click();
        QCOMPARE(dialog->values(), (std::array<double, 3>{0, 0, 0}));
        QCOMPARE(dialog->widgets().sliders[1]->value(), 0);
        dialog->close();
    }

    // A decimal typed key by key into one box, or pasted with Ctrl+V, with the locale's decimal mark or
    // the other one, thousands grouped by the other mark or by blanks, and committed by Tab and a click
    // on "Сохранить" or by Enter: the model is turned or shifted by the number meant, and the
    // confirmation shows it. The angles' range holds no grouped number.
    void a_typed_decimal_is_the_number_the_model_takes_data() {
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<int>("box");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("commit");
        // grouped marks the numbers with thousands, which the loop below leaves out for the
        // rotation.
        struct Entry {
            QString keys;
            bool pasted;
            double value;
            bool grouped;
        };
        // The no-break space, U+00A0, which also separates thousands. It is joined in from a
        // variable so that it can be told from a plain blank in the source.
        const QString nbsp(QChar(0x00a0));
        // Where both marks occur, the last one is the decimal mark and the other only groups,
        // whatever the locale: "1.000,5" and "1,000.5" both mean 1000.5, and "-12.345,25" means
        // -12345.25. A lone mark followed by one digit is a decimal mark in either form.
        const QList<Entry> entries = {
            {"12.5", false, 12.5, false},        {"12,5", false, 12.5, false},        {"-7.5", false, -7.5, false},
            {" 12,5 ", true, 12.5, false},       {"1.000,5", false, 1000.5, true},    {"1,000.5", false, 1000.5, true},
            {"-12.345,25", false, -12345.25, true}, {"12 345,5", false, 12345.5, true},
            {"1" + nbsp + "000,5", true, 1000.5, true}, {"-1.000,25", true, -1000.25, true},
        };
        // Hides the member n: this one only counts rows, to alternate how they are committed.
        int n = 0;
        for (bool rotation : {true, false})
            for (int box = 0; box < 3; ++box)
                for (const char* locale : {"ru_RU.UTF-8", "C", "de_DE.UTF-8"})
                    for (const Entry& e : entries) {
                        // Skipped before the counter moves, so the alternation below runs over the
                        // rows really added: 4 entries for each rotation box and locale, 10 for
                        // each shift one.
                        if (rotation && e.grouped)
                            continue;
                        // Even counts commit by Tab, odd ones by Enter. As 4 and 10 are both even,
                        // an entry keeps the same commit for every box and locale: "12.5" goes by
                        // Tab, "12,5" by Enter. An added entry can change that pairing.
                        const QString commit = n++ % 2 ? "Enter" : "Tab";
                        QTest::addRow("%s %c, %s, %s «%s» by %s", rotation ? "rotation" : "shift", "XYZ"[box], locale,
                                      e.pasted ? "pasted" : "typed", qPrintable(e.keys), qPrintable(commit))
                            << rotation << box << QByteArray(locale) << e.keys << e.pasted << e.value << commit;
                    }
    }
    void a_typed_decimal_is_the_number_the_model_takes() {
        QFETCH(bool, rotation);
        QFETCH(int, box);
        QFETCH(QByteArray, locale);
        QFETCH(QString, keys);
        QFETCH(bool, pasted);
        QFETCH(double, value);
        QFETCH(QString, commit);
        // Set before the window and the dialog exist, so that both are built under the row's
        // locale. A system without the locale fails the row instead of skipping it.
        QVERIFY2(use_locale(locale.constData()), "the system lacks the locale");
        const QString model_path = open_folder_library("Caption=\"Шкаф\" Content=\"m.3ds\"");
        QPointer<ModelTransformDialog> dialog = open(rotation);
        // Key events and the focus check below need an active window. Tests that only set values
        // or click buttons do without this.
        show_active(*dialog);
        QDoubleSpinBox* spin = dialog->widgets().spins[box];
        enter_text(spin, keys, pasted);
        // The commit itself runs inside the collector, since the confirmation comes up during the
        // key press or the click.
        const QList<ShownBox> boxes = boxes_shown_by([&] {
            if (commit == u"Enter") {
                QTest::keyClick(spin, Qt::Key_Return);   // "Сохранить" is the dialog's default button
            } else {
                // click() does not move the focus, so Tab is what makes the box take the typed
                // text as on leaving the field. A failed check on the focus returns from the
                // lambda alone: the save is then not clicked, and the count of boxes below fails
                // too.
                QTest::keyClick(spin, Qt::Key_Tab);
                QVERIFY(!spin->hasFocus());
                dialog->widgets().btns->button(QDialogButtonBox::Ok)->click();
            }
        });
        // The two other rows stay at zero, so a number that landed in the wrong row shows in both
        // the text and the bytes.
        std::array<double, 3> v{0, 0, 0};
        v[box] = value;
        const int decimals = rotation ? 1 : 4;
        const QString unit = rotation ? QStringLiteral("°") : QString();
        // QString::number ignores the locale, so the confirmation is expected with a point even
        // under ru_RU or de_DE: 12.5 is shown as 12.5° for an angle and as 12.5000 for a shift.
        const auto number = [&](double x) { return QString::number(x, 'f', decimals) + unit; };
        const QString values = QStringLiteral("X=") + number(v[0]) + QStringLiteral("  Y=") + number(v[1]) +
                               QStringLiteral("  Z=") + number(v[2]) + QLatin1Char('\n');
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, rotation ? QString::fromUtf8("Модель «Шкаф» повёрнута:\n") + values
                                              : QString::fromUtf8("Точка вставки модели «Шкаф» смещена на:\n") + values);
        // The rotation takes only the runs of vertices from the scan, the shift is scanned with
        // coordinates read.
        const VertexScan scan = scan_vertex_runs(MODEL, rotation ? ScanCoordinates::CountOnly : ScanCoordinates::Read);
        // The expected bytes come from the same transform functions applied to MODEL. This checks
        // that the number typed reached the model, not the arithmetic of the transform.
        QCOMPARE(read_file(model_path), rotation ? apply_rotation(MODEL, scan.vert_chunks, v[0], v[1], v[2])
                                                 : apply_shift_to_data(MODEL, scan.vert_chunks, v[0], v[1], v[2]));
    }

    // A grouped number not finished yet is no number: Enter keeps it in the box for more keys and saves
    // nothing, and no locale's grouping turns it into another number.
    void an_unfinished_group_is_saved_as_nothing_data() {
        // A last group of one digit, a group not begun and a sign alone: each could still become a
        // number with more keys. Four texts under three locales make 12 rows.
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("keys");
        for (const char* locale : {"ru_RU.UTF-8", "C", "de_DE.UTF-8"})
            for (const char* keys : {"1.000.0", "-1,000,0", "1.000.", "-"})
                QTest::addRow("%s, %s", locale, keys) << QByteArray(locale) << QString::fromLatin1(keys);
    }
    void an_unfinished_group_is_saved_as_nothing() {
        QFETCH(QByteArray, locale);
        QFETCH(QString, keys);
        QVERIFY2(use_locale(locale.constData()), "the system lacks the locale");
        const QString model_path = open_folder_library("Caption=\"Шкаф\" Content=\"m.3ds\"");
        // The shift alone is tried, because the range of the angles has no room for thousands.
        QPointer<ModelTransformDialog> dialog = open(false);
        show_active(*dialog);
        QDoubleSpinBox* spin = dialog->widgets().spins[0];
        enter_text(spin, keys, false);
        // Enter would press the default button if the text were a number. No box at all is
        // expected: neither a confirmation nor an error.
        QCOMPARE(boxes_shown_by([&] { QTest::keyClick(spin, Qt::Key_Return); }), QList<ShownBox>{});
        QVERIFY(dialog && dialog->isVisible());
        // The text must stand exactly as typed. A box that tidied "1.000.0" on Enter would leave
        // another number for the next keys to continue.
        QCOMPARE(spin->text(), keys);
        QCOMPARE(read_file(model_path), MODEL);
        QVERIFY(!win->workspace().undo_manager().can_undo());
        dialog->close();
    }

    void shift_save_is_one_step_data() {
        QTest::addColumn<bool>("libx");
        QTest::newRow("folder library") << false;
        QTest::newRow("archive library") << true;
    }
    void shift_save_is_one_step() {
        QFETCH(bool, libx);
        // Stays empty for the archive, where the changed model is found through the pending files
        // instead.
        QString model_path;
        if (libx) {
            const QString path = tmp.filePath(QString::number(++n) + ".libx");
            QVERIFY(write_zip(path, {utf8_entry("lib.xml", library_xml("Caption=\"Шкаф\" Content=\"m.3ds\"")),
                                     utf8_entry("Content/m.3ds", MODEL)}));
            win = std::make_unique<XMLParamEditor>();
            win->_load_xml_path(path);
        } else {
            model_path = open_folder_library("Caption=\"Шкаф\" Content=\"m.3ds\"");
        }
        QPointer<ModelTransformDialog> dialog = open(false);
        // Y is left alone, so the confirmation and the bytes must show 0 for it between 1.5 and
        // -2.
        dialog->widgets().spins[0]->setValue(1.5);
        dialog->widgets().spins[2]->setValue(-2);
        const QList<ShownBox> boxes = save(dialog);
        QString text = QString::fromUtf8("Точка вставки модели «Шкаф» смещена на:\nX=1.5000  Y=0.0000  Z=-2.0000\n");
        // In an archive library the step changes only a pending local copy, and the box says that
        // the library must still be saved. A folder library has its file written already.
        if (libx)
            text += QString::fromUtf8("⚠️ Сохраните библиотеку (Ctrl+S) для записи в архив.");
        QCOMPARE(boxes, (QList<ShownBox>{{"Точка вставки изменена", text}}));
        // The dialog goes away on a later turn of the event loop, so the test waits for the
        // QPointer to become null.
        QTRY_VERIFY(!dialog);
        QCOMPARE(win->workspace().undo_manager().undo_stack().last()->get_description(),
                 QString::fromUtf8("Изменение точки вставки модели: Шкаф"));
        // Read before the undo below, while the step's result is still in place. For an archive
        // the last pending entry holds the path of the local copy.
        const QByteArray stored =
            libx ? read_file(win->workspace().pending_libx_files().last().local_path) : read_file(model_path);
        const VertexScan scan = scan_vertex_runs(MODEL, ScanCoordinates::Read);
        QCOMPARE(stored, apply_shift_to_data(MODEL, scan.vert_chunks, 1.5, 0, -2));
        QVERIFY(win->workspace().undo());
    }

    void rotation_save_and_a_second_dialog_is_refused() {
        const QString model_path = open_folder_library("Caption=\"Шкаф\" Content=\"m.3ds\"");
        // Both dialogs are opened before either saves, so both start from the same model file. The
        // first save changes that file under the second.
        QPointer<ModelTransformDialog> first = open(true);
        QPointer<ModelTransformDialog> second = open(true);
        first->widgets().spins[0]->setValue(90);
        QCOMPARE(save(first), (QList<ShownBox>{{"Модель повёрнута", QString::fromUtf8("Модель «Шкаф» повёрнута:\nX=90.0°  "
                                                                                      "Y=0.0°  Z=0.0°\n")}}));
        QCOMPARE(win->workspace().undo_manager().undo_stack().last()->get_description(), QString::fromUtf8("Поворот модели: Шкаф"));
        const QByteArray after_first = read_file(model_path);
        second->widgets().spins[2]->setValue(10);
        // The second save finds other bytes than it was opened on and is refused. Without this, a
        // turn reckoned from the old model would overwrite the first one.
        QCOMPARE(save(second), (QList<ShownBox>{{"Ошибка", "Файл модели изменился после этой операции. Отмена "
                                                           "остановлена, чтобы не затереть более новые данные."}}));
        QVERIFY(second && second->isVisible());   // stays open with its values
        QCOMPARE(second->values()[2], 10.0);
        QCOMPARE(read_file(model_path), after_first);
        // Only the first save's step is there: the refused one recorded nothing.
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), 1);
        second->close();
    }

    void zero_save_cancel_and_escape_store_nothing_data() {
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<QString>("how");
        for (bool rotation : {false, true}) {
            const QString kind = rotation ? "rotation, " : "shift, ";
            QTest::newRow(qPrintable(kind + "zero save")) << rotation << "zero";
            QTest::newRow(qPrintable(kind + "cancel")) << rotation << "cancel";
            QTest::newRow(qPrintable(kind + "escape")) << rotation << "escape";
        }
    }
    // All three ways must leave the file as it was and the undo stack empty. Only the zero save
    // goes through the save button, and it must pass without a box.
    void zero_save_cancel_and_escape_store_nothing() {
        QFETCH(bool, rotation);
        QFETCH(QString, how);
        const QString model_path = open_folder_library("Content=\"m.3ds\"");
        QPointer<ModelTransformDialog> dialog = open(rotation);
        dialog->show();
        if (how == "zero") {
            // Negative zero compares equal to zero, so it must count as no change and not as a
            // value to store.
            dialog->widgets().spins[1]->setValue(-0.0);
            QVERIFY(save(dialog).isEmpty());
        } else {
            // A value is set first, so that Cancel and Esc have something to throw away.
            dialog->widgets().spins[1]->setValue(5);
            if (how == "cancel")
                dialog->widgets().btns->button(QDialogButtonBox::Cancel)->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        }
        // The dialog may be hidden or already deleted, and either may come on a later turn.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(read_file(model_path), MODEL);
        QVERIFY(!win->workspace().undo_manager().can_undo());
    }

    // The tree's deletion of the element, handed on as the tree hands it, in the dialog (it runs at
    // once: the dialog holds nothing until its save), or in the save's confirmation box, where it
    // waits for the save to return. The element's deletion question is answered «Да».
    void a_deletion_handed_on_meets_the_save_data() {
        QTest::addColumn<bool>("rotation");
        QTest::addColumn<QString>("when");
        for (bool rotation : {false, true})
            for (const char* when : {"in the dialog", "in the dialog, then undone", "in the confirmation"})
                QTest::addRow("%s, %s", rotation ? "rotation" : "shift", when) << rotation << QString::fromLatin1(when);
    }
    void a_deletion_handed_on_meets_the_save() {
        QFETCH(bool, rotation);
        QFETCH(QString, when);
        const QString model_path = open_folder_library("Caption=\"Шкаф\" Content=\"m.3ds\"");
        LibraryWorkspace& ws = win->workspace();
        // Kept from before the deletion, so that the workspace can still be asked about the
        // element when its row is gone.
        const xml::ElementPtr element = ws.guid_to_element().value("e1");
        QPointer<ModelTransformDialog> dialog = open(rotation);
        const QString confirmation = rotation ? "Модель повёрнута" : "Точка вставки изменена";
        const QString deletion = "Удалить элемент";
        // Empty until the deletion is handed on, which tells "never handed on" from "handed on
        // while nothing was held".
        std::optional<bool> held_at_hand_on;
        // Notes whether the document is held before the tree is asked, as the tree's call may
        // itself wait or run at once.
        const auto hand_on = [&] {
            held_at_hand_on = ws.document_held();
            win->tree_panel()._delete_tree_items({row()});
        };
        // Called for each box while it is up. This is how the deletion gets handed on from inside
        // the save's confirmation, before the save has returned; its own question gets Yes when it
        // comes.
        const auto answer = [&](const SeenBox& box) {
            if (box.title == confirmation && when == u"in the confirmation")
                hand_on();
            return box.title == deletion ? QMessageBox::Yes : QMessageBox::NoButton;
        };
        // Gathers the boxes of both answer_boxes calls in the order shown, so one comparison
        // covers what came up and when.
        QStringList seen;
        const auto titles = [&](const QList<SeenBox>& boxes) {
            for (const SeenBox& box : boxes)
                seen << box.title + ": " + box.text;
        };
        if (when != u"in the confirmation") {
            titles(answer_boxes(hand_on, answer));
            // Checked without waiting: with only the dialog open, the deletion must be done by the
            // time the call returns.
            QVERIFY(!ws.stands(element));
            if (when == u"in the dialog, then undone")
                QVERIFY(ws.undo());
        }
        // Set after the deletion, and after its undo where there is one, so the dialog is used on
        // past both.
        dialog->widgets().spins[0]->setValue(2);
        titles(answer_boxes(
            [&] {
                dialog->widgets().btns->button(QDialogButtonBox::Ok)->click();
                // The wait belongs inside the collector: the deletion asks its question only after
                // the save returns, and outside nothing would answer it.
                if (when == u"in the confirmation")
                    QTRY_VERIFY(!ws.stands(element));   // on a later turn, once the save returned
            },
            answer));

        const VertexScan scan = scan_vertex_runs(MODEL, rotation ? ScanCoordinates::CountOnly : ScanCoordinates::Read);
        const QByteArray moved = rotation ? apply_rotation(MODEL, scan.vert_chunks, 2, 0, 0)
                                          : apply_shift_to_data(MODEL, scan.vert_chunks, 2, 0, 0);
        const QString step = rotation ? "Поворот модели: Шкаф" : "Изменение точки вставки модели: Шкаф";
        const QString done = rotation ? QString::fromUtf8("Модель «Шкаф» повёрнута:\nX=2.0°  Y=0.0°  Z=0.0°\n")
                                      : QString::fromUtf8("Точка вставки модели «Шкаф» смещена на:\nX=2.0000  Y=0.0000  Z=0.0000\n");
        const QString asked = deletion + ": " + QString::fromUtf8("Удалить элемент?\n\nШкаф\n\nДействие можно отменить через Ctrl+Z.");
        // Descriptions from the oldest step to the newest, taken after everything has run, so the
        // order of save and deletion can be read from it.
        QStringList history;
        for (const CommandPtr& command : ws.undo_manager().undo_stack())
            history << command->get_description();
        if (when == u"in the dialog") {
            // Nothing written, made or recorded for the element that left; the dialog stays for Cancel.
            QCOMPARE(seen, (QStringList{asked, QString::fromUtf8("Ошибка: Не найден источник модели.")}));
            QCOMPARE(read_file(model_path), MODEL);
            // The one step is the deletion itself; the refused save added none.
            QCOMPARE(history.size(), 1);
            QVERIFY(dialog && dialog->isVisible());
            dialog->close();
        } else if (when == u"in the dialog, then undone") {
            // Once undone, the element is a valid source again, and the dialog opened before the
            // deletion saves as if nothing had happened.
            QCOMPARE(seen, (QStringList{asked, confirmation + ": " + done}));
            QCOMPARE(read_file(model_path), moved);
            QCOMPARE(history.last(), step);
        } else {
            // The deletion waited for the save's end: asked after its box, and recorded after its step.
            QCOMPARE(held_at_hand_on, std::optional<bool>(true));
            QCOMPARE(seen, (QStringList{confirmation + ": " + done, asked}));
            QCOMPARE(read_file(model_path), moved);
            QCOMPARE(history.size(), 2);
            // The save's step is the older of the two, so an undo takes back the deletion first.
            QCOMPARE(history.first(), step);
        }
    }

    void a_disconnected_library_is_no_source() {
        open_folder_library("Content=\"m.3ds\"");
        QPointer<ModelTransformDialog> dialog = open(false);
        // Disconnected while the dialog is open, so the source was there at the opening and is
        // missing only at the save.
        QVERIFY(win->workspace().disconnect_library(win->workspace().sources().first()->body));
        dialog->widgets().spins[0]->setValue(1);
        // The same words as for a deleted element. The dialog stays open, and no changed model is
        // left among the pending files.
        QCOMPARE(save(dialog), (QList<ShownBox>{{"Ошибка", "Не найден источник модели."}}));
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(win->workspace().pending_libx_files().isEmpty());
        dialog->close();
    }
};

// The class declares Q_OBJECT in a .cpp, so its generated moc code is included below, where the
// class is already complete.
QTEST_MAIN(ModelTransformDialogsTest)
#include "test_model_transform_dialogs.moc"
