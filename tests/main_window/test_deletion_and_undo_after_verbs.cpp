// A deletion and then an undo handed on to the window while one of its verbs holds the document,
// from an event pass past the verb's door (the KRVT type, which lets none through, from the views'
// answer to its write): they wait for the verb's end and then run one after the other, the deletion
// whole (its question answered) before the undo starts. So the undo takes the deletion back, not
// the verb's own step, and the verb's work stands beside the element put back. The same once the
// verb has written, with every progress shown: in the event passes after its writes (its progress's
// last steps) and in its own boxes (its reports), changes handed on wait for its function's return.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "dialogs/element_import/import_elements_dialog.h"
#include "dialogs/model_color_dialog.h"
#include "dialogs/organize_by_param_dialog.h"
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/three_ds_builder.h"
#include "support/widgets/bulk_edit_rows.h"
#include "support/widgets/height_library_window.h"
#include "support/widgets/height_verb_inputs.h"
#include "support/widgets/into_event_pass.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/progress_shown_at_once.h"
#include "workspace/library_workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <optional>
#include <utility>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

enum class Verb {
    Paste, Computed, Deletion, XlsxImport, FolderLayout, PropertyOrder, ElementImport, KrvtType, NewFolder,
    BulkRename, BulkDelete, Recolour
};

// The boxes answered «Да»; every other gets «Нет» or its default.
const QStringList YES_TITLES{"Подтверждение вставки", "Подтверждение импорта", "Удалить элемент",
                             "Переименовать атрибут", "Удалить параметр"};

// Труба's model, which the recolour takes.
const QByteArray TRUBA_MODEL =
    three_ds::model_file(three_ds::material("Серый", 128, 128, 128) + three_ds::triangle_object("truba"));

using Window = HeightLibraryWindow;

// The library as captions, each element with its type and parameters, each folder with its rows.
QString outline_of(const ElementPtr& node) {
    QStringList parts;
    const ElementPtr items = node->find(u"Items");
    for (const ElementPtr& child : items ? items->children() : QList<ElementPtr>{}) {
        QString part = child->get(u"Caption");
        if (child->hasAttribute(u"Type"))
            part += u'#' + child->get(u"Type");
        if (const ElementPtr props = child->find(u"Properties")) {
            QStringList values;
            for (const ElementPtr& p : props->children())
                values << p->get(u"Name") + u'=' + p->get(u"Value");
            part += u'(' + values.join(u' ') + u')';
        }
        if (child->find(u"Items"))
            part += u'[' + outline_of(child) + u']';
        parts << part;
    }
    return parts.join(u' ');
}

QStringList descriptions(const QList<CommandPtr>& stack) {
    QStringList out;
    for (const CommandPtr& command : stack)
        out << command->get_description();
    return out;
}

} // namespace

class DeletionAndUndoAfterVerbsTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;

    // Runs the verb as the user does, every box and dialog answered; each modal window is given to
    // `answering` first, which may answer it itself (true). `returned` is called once the verb's own
    // function has returned; what waited for it runs before this returns.
    static void run_verb(Verb verb, Window& t, const std::function<bool(QWidget&)>& answering,
                         const std::function<void()>& returned = [] {}) {
        QString sheet;
        if (verb == Verb::XlsxImport)
            sheet = write_height_sheet(t.dir.path());
        QString csv;
        if (verb == Verb::ElementImport) {
            csv = t.at(QStringLiteral("table/t.csv"));
            QVERIFY(write_file(csv, "Имя;Модель;Путь;Ед. изм.;Г|DN[[DN]]\nОтвод;;Новая;м;65\n"));
        }
        ComputedParameterDialog* computed = nullptr;
        if (verb == Verb::Computed) {
            t.w.create_computed_parameter();
            computed = t.w.findChild<ComputedParameterDialog*>();
            QVERIFY(computed);
            set_up_height_formula(*computed);
        }
        QTreeWidgetItem* const f2_row = t.row("f2");
        QTreeWidgetItem* const e2_row = t.row("e2");
        if (verb == Verb::Paste)
            drive_modals([&] { t.w._copy_tree_items({t.row("e1")}); }, [](QWidget* modal) { modal->close(); });
        if (verb == Verb::Recolour)
            QVERIFY(write_file(t.at(QStringLiteral("lib/Content/truba.3ds")), TRUBA_MODEL));
        std::optional<BulkEditDialog> bulk;
        if (verb == Verb::BulkRename || verb == Verb::BulkDelete)
            bulk.emplace(t.w, t.ws().filtered_elements());

        drive_modals(
            [&] {
                switch (verb) {
                case Verb::Paste: t.w._paste_tree_items(f2_row); break;
                case Verb::Computed: computed->widgets().apply_formula_btn->click(); break;
                case Verb::Deletion: t.w.tree_panel()._delete_tree_items({e2_row}); break;
                case Verb::XlsxImport: t.w.import_parameters_from_xlsx(); break;
                case Verb::FolderLayout: t.w.show_organize_by_param_dialog(); break;
                case Verb::PropertyOrder: t.w.show_property_order(); break;
                case Verb::ElementImport: t.w._show_import_elements_dialog(); break;
                case Verb::KrvtType: t.w.filtered_group()._assign_krvt_type_to_filtered(); break;
                case Verb::NewFolder: t.w.tree_panel()._create_folder_under_tree_item(f2_row); break;
                case Verb::BulkRename: bulk->request_parameter_rename(overview_row(*bulk, "Цвет")); break;
                case Verb::BulkDelete: bulk->delete_parameter(overview_row(*bulk, "Цвет")); break;
                case Verb::Recolour: t.w.model_group()->_set_model_color(e2_row); break;
                }
                // The property order's apply returns inside its dialog, which says so itself.
                if (verb != Verb::PropertyOrder)
                    returned();
                // What waited runs one change a turn, each posting the next once it has returned.
                for (int turn = 0; turn < 30; ++turn)
                    QCoreApplication::processEvents();
            },
            [&](QWidget* modal) {
                if (answering(*modal))
                    return;
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    files->selectFile(sheet);
                    static_cast<QDialog*>(files)->accept();
                } else if (auto* layout = qobject_cast<OrganizeByParamDialog*>(modal)) {
                    if (set_up_height_layout(*layout))
                        layout->accept();
                    else
                        layout->close();
                } else if (auto* order = qobject_cast<PropertyOrderDialog*>(modal)) {
                    // Applied from the dialog's own loop, so that the boxes it opens come here too.
                    QTimer::singleShot(0, order, [order, &returned] {
                        order->widgets().tree->setCurrentItem(order->widgets().tree->topLevelItem(1));
                        order->widgets().move_up_btn->click();   // "Разное" before "Г"
                        order->widgets().apply_btn->click();
                        returned();
                        order->widgets().close_btn->click();
                    });
                } else if (auto* import = qobject_cast<ImportElementsDialog*>(modal)) {
                    import->mutable_state()._source_dir = QFileInfo(csv).path();
                    import->_load_file(csv);
                    import->_update_structure_tree();
                    import->widgets().import_btn->click();
                } else if (auto* colour = qobject_cast<ModelColorDialog*>(modal)) {
                    colour->widgets().hex_edit->setText(QStringLiteral("#FF0000"));
                    colour->widgets().buttons->button(QDialogButtonBox::Ok)->click();
                } else if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
                    prompt->setTextValue(verb == Verb::KrvtType     ? QStringLiteral("X")
                                         : verb == Verb::BulkRename ? QStringLiteral("Оттенок")
                                                                    : QStringLiteral("Склад"));
                    prompt->accept();
                } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    QAbstractButton* answer =
                        box->button(YES_TITLES.contains(box->windowTitle()) ? QMessageBox::Yes : QMessageBox::No);
                    if (!answer)
                        answer = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                      : box->buttons().value(0);
                    answer->click();
                }
                // Progress windows are left to their verbs.
            });
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void deletion_then_undo_handed_on_while_a_verb_holds_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QString>("outline");     // the library at the end
        QTest::addColumn<QStringList>("steps");   // the undo stack at the end: the verb's own step, if it makes one
        // The undone deletion puts Кран back last in its folder.
        const QString kran = QStringLiteral("Кран(Г|Высота=1 Цвет=синий)");
        const QString truba = QStringLiteral("Труба(Г|Высота=2 Цвет=серый)");
        const QString both = "Арматура[" + truba + " " + kran + "]";
        QTest::newRow("вставка") << Verb::Paste << both + " Трубы[" + kran + "]"
                                 << QStringList{"Вставка 1 элемент(ов): lib.xml → lib.xml"};
        QTest::newRow("вычисляемый параметр")
            << Verb::Computed
            << "Арматура[Труба(Г|Высота=2 Цвет=серый Г|Ширина=12) Кран(Г|Высота=1 Цвет=синий Г|Ширина=11)] Трубы[]"
            << QStringList{"Вычисляемый параметр: Г|Ширина (2 элементов)"};
        QTest::newRow("удаление") << Verb::Deletion << "Арматура[" + kran + "] Трубы[]"
                                  << QStringList{"Удаление: Труба"};
        QTest::newRow("импорт XLSX") << Verb::XlsxImport
                                     << "Арматура[Труба(Г|Высота=20 Цвет=серый) Кран(Г|Высота=10 Цвет=синий)] Трубы[]"
                                     << QStringList{};
        QTest::newRow("раскладка") << Verb::FolderLayout
                                   << "Арматура[] Трубы[Новая[1[" + kran + "] 2[" + truba + "]]]" << QStringList{};
        QTest::newRow("порядок параметров")
            << Verb::PropertyOrder << "Арматура[Труба(Цвет=серый Г|Высота=2) Кран(Цвет=синий Г|Высота=1)] Трубы[]"
            << QStringList{};
        QTest::newRow("импорт элементов") << Verb::ElementImport << both + " Трубы[] Новая[Отвод(Г|DN=65)]"
                                          << QStringList{};
        QTest::newRow("тип KRVT") << Verb::KrvtType
                                  << "Арматура[Труба#1(Г|Высота=2 Цвет=серый) Кран#1(Г|Высота=1 Цвет=синий)] Трубы[]"
                                  << QStringList{};
        QTest::newRow("новая папка") << Verb::NewFolder << both + " Трубы[Склад[]]" << QStringList{};
    }

    void deletion_then_undo_handed_on_while_a_verb_holds() {
        QFETCH(Verb, verb);
        QFETCH(QString, outline);
        QFETCH(QStringList, steps);

        Window t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr body = t.ws().bodies().first();

        // From the hand-on on: the deletion's questions as answered, and each step undone.
        QStringList order;
        bool handed = false;
        std::optional<bool> held_at_hand_on;
        qsizetype redo_steps = 0;
        QObject context;
        connect(&t.ws(), &LibraryWorkspace::history_changed, &context, [&] {
            const qsizetype now = t.ws().undo_manager().redo_stack().size();
            if (handed && now > redo_steps)
                order << QStringLiteral("отмена");
            redo_steps = now;
        });
        const auto hand_on = [&] {
            if (handed)
                return;
            handed = true;
            held_at_hand_on = t.ws().document_held();
            t.w.tree_panel()._delete_tree_items({t.row("e1")});
            t.w.undo_action();
        };
        std::optional<IntoEventPass> into_pass;
        if (verb == Verb::KrvtType)
            // No event pass lets anything through while the type is written; the views' answer to
            // each library's write is what the hold guards.
            connect(&t.ws(), &LibraryWorkspace::parameters_changed, &context, [&] {
                if (t.ws().document_held())
                    hand_on();
            });
        else
            into_pass.emplace([&] { return t.ws().document_held(); }, hand_on);
        std::optional<ProgressShownAtOnce> shown;
        if (verb == Verb::Computed)
            shown.emplace(QStringLiteral("Применение вычисляемого параметра"));
        run_verb(verb, t, [&](QWidget& modal) {
            if (handed && modal.windowTitle() == u"Удалить элемент")
                order << QStringLiteral("удаление: Да");
            return false;
        });
        if (QTest::currentTestFailed())
            return;

        QVERIFY(handed);
        QCOMPARE(held_at_hand_on, std::optional<bool>(true));
        QCOMPARE(order, (QStringList{"удаление: Да", "отмена"}));
        QVERIFY(t.ws().stands(e1));
        QCOMPARE(outline_of(body), outline);
        QCOMPARE(descriptions(t.ws().undo_manager().undo_stack()), steps);
        QCOMPARE(descriptions(t.ws().undo_manager().redo_stack()), QStringList{"Удаление: Кран"});
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
    }
    void changes_handed_on_after_the_verbs_writes_wait_for_its_return_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QString>("outline");   // the library at the end, the deletion undone
        const QString kran = QStringLiteral("Кран(Г|Высота=1 Цвет=синий)");
        const QString truba = QStringLiteral("Труба(Г|Высота=2 Цвет=серый)");
        const QString both = "Арматура[" + truba + " " + kran + "]";
        QTest::newRow("импорт XLSX")
            << Verb::XlsxImport << "Арматура[Труба(Г|Высота=20 Цвет=серый) Кран(Г|Высота=10 Цвет=синий)] Трубы[]";
        QTest::newRow("раскладка") << Verb::FolderLayout << "Арматура[] Трубы[Новая[1[" + kran + "] 2[" + truba + "]]]";
        QTest::newRow("импорт элементов") << Verb::ElementImport << both + " Трубы[] Новая[Отвод(Г|DN=65)]";
        QTest::newRow("тип KRVT")
            << Verb::KrvtType << "Арматура[Труба#1(Г|Высота=2 Цвет=серый) Кран#1(Г|Высота=1 Цвет=синий)] Трубы[]";
        QTest::newRow("вычисляемый параметр")
            << Verb::Computed
            << "Арматура[Труба(Г|Высота=2 Цвет=серый Г|Ширина=12) Кран(Г|Высота=1 Цвет=синий Г|Ширина=11)] Трубы[]";
        QTest::newRow("порядок параметров")
            << Verb::PropertyOrder << "Арматура[Труба(Цвет=серый Г|Высота=2) Кран(Цвет=синий Г|Высота=1)] Трубы[]";
        QTest::newRow("переименование параметра")
            << Verb::BulkRename << "Арматура[Труба(Г|Высота=2 Оттенок=серый) Кран(Г|Высота=1 Оттенок=синий)] Трубы[]";
        QTest::newRow("удаление параметра")
            << Verb::BulkDelete << "Арматура[Труба(Г|Высота=2) Кран(Г|Высота=1)] Трубы[]";
        QTest::newRow("покраска модели") << Verb::Recolour << both + " Трубы[]";
    }

    // Every progress shows at once and so lets events through at each step, as a large library's
    // does. After each of the verb's writes, in the next event pass and in each box the verb opens,
    // a change is handed on; the first time also the window's commands: the tree's deletion of
    // Кран, an undo, the library's closing and a load. Each runs only once the verb's function has
    // returned, in the order handed: the undo takes the deletion back, the verb's work and steps stay.
    void changes_handed_on_after_the_verbs_writes_wait_for_its_return() {
        QFETCH(Verb, verb);
        QFETCH(QString, outline);

        Window t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr body = t.ws().bodies().first();

        bool returned = false;
        bool written = false;
        QList<bool> ran_after_return;   // one per change handed on
        qsizetype handed = 0;
        QStringList order;   // the window's commands as they met the user, with whether the verb had returned
        QStringList steps_at_return;
        qsizetype redo_steps = 0;
        QObject context;
        const auto mark = [&](const QString& what) { order << what + (returned ? "" : " (внутри глагола)"); };
        connect(&t.ws(), &LibraryWorkspace::history_changed, &context, [&] {
            const qsizetype now = t.ws().undo_manager().redo_stack().size();
            if (handed > 0 && now > redo_steps)
                mark(QStringLiteral("отмена"));
            redo_steps = now;
        });
        const auto hand_on = [&] {
            if (returned || !written)
                return;
            if (handed++ == 0) {
                t.w.tree_panel()._delete_tree_items({t.row("e1")});
                t.w.undo_action();
                t.w._disconnect_library(t.w.tree_panel().tree_elems()->topLevelItem(0));
                t.w.load_xml();
            }
            t.ws().after_verbs(&context, [&] { ran_after_return << returned; });
        };
        // The next event pass after each write.
        const auto after_write = [&] {
            written = true;
            QMetaObject::invokeMethod(&context, hand_on, Qt::QueuedConnection);
        };
        connect(&t.ws(), &LibraryWorkspace::parameters_changed, &context, after_write);
        connect(&t.ws(), &LibraryWorkspace::structure_changed, &context, after_write);
        connect(&t.ws(), &LibraryWorkspace::model_asset_applied, &context, after_write);
        connect(&t.ws(), &LibraryWorkspace::history_changed, &context, after_write);
        ProgressShownAtOnce shown{QString()};

        const auto answering = [&](QWidget& modal) {
            const QString title = modal.windowTitle();
            if (title == u"Выберите XML или LIBX") {
                mark(QStringLiteral("загрузка: отказ"));
                static_cast<QDialog&>(modal).reject();
                return true;
            }
            if (title == u"Удалить элемент")
                mark(QStringLiteral("удаление: Да"));
            else if (title == u"Отключить библиотеку")
                mark(QStringLiteral("отключение: Нет"));
            else if (qobject_cast<QMessageBox*>(&modal))
                hand_on();   // one of the verb's own boxes
            return false;
        };
        run_verb(verb, t, answering, [&] {
            returned = true;
            steps_at_return = descriptions(t.ws().undo_manager().undo_stack());
        });
        if (QTest::currentTestFailed())
            return;

        QVERIFY(handed > 0);
        QCOMPARE(ran_after_return, QList<bool>(handed, true));
        QCOMPARE(order, (QStringList{"удаление: Да", "отмена", "отключение: Нет", "загрузка: отказ"}));
        QVERIFY(t.ws().stands(e1));
        QCOMPARE(outline_of(body), outline);
        QCOMPARE(descriptions(t.ws().undo_manager().undo_stack()), steps_at_return);
        QCOMPARE(descriptions(t.ws().undo_manager().redo_stack()), QStringList{"Удаление: Кран"});
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
    }
};

QTEST_MAIN(DeletionAndUndoAfterVerbsTest)
#include "test_deletion_and_undo_after_verbs.moc"
