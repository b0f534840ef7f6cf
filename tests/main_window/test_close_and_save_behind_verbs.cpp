// The window's close and its saves met by a running verb, reached as over a large library: the
// verb's progress shown, the command called from an event pass while the verb holds the document.
// The close waits for the verb's return and the changes handed on before it, then asks and closes;
// the window stays up meanwhile. A save waits too, or refuses when called directly: no half-done
// work is written or reported as saved.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "library/library_reader.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/height_library_window.h"
#include "support/widgets/height_verb_inputs.h"
#include "support/widgets/into_event_pass.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/progress_shown_at_once.h"
#include "workspace/library_workspace.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <optional>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// In the boxes' list: where the verb's function returned.
const QString RETURNED = QStringLiteral("— возврат —");
const QString UNSAVED = QStringLiteral("Есть несохранённые изменения");
// The XLSX import's questions before its apply (the sheet leaves «Цвет» out), and its reports.
const QStringList IMPORT_ASKS{"Удаление отсутствующих параметров", "Подтверждение импорта"};
const QStringList IMPORT_REPORTS{"Импорт завершён", "Отчёт об изменениях"};

enum class Verb { XlsxImport, Computed, TreeDeletion };

// The height library's window, shown.
struct Window : HeightLibraryWindow {
    Window() { w.show(); }
    QString height(const QString& guid) {
        const ElementPtr e = elem(guid);
        return e ? e->find(u"Properties")->children().first()->get(u"Value") : QString();
    }
};

// The library as its file holds it: each element's caption and parameters.
QString on_disk(const QString& path) {
    const auto body = _extract_body(path);
    if (!body)
        return body.error();
    QStringList out;
    for (const ElementPtr& item : (*body)->iter(u"Item")) {
        const ElementPtr props = item->find(u"Properties");
        if (!props)
            continue;
        QStringList values;
        for (const ElementPtr& p : props->children())
            values << p->get(u"Name") + u'=' + p->get(u"Value");
        out << item->get(u"Caption") + u'(' + values.join(u' ') + u')';
    }
    return out.join(u' ');
}

const QString AS_LOADED = QStringLiteral("Кран(Г|Высота=1 Цвет=синий) Труба(Г|Высота=2 Цвет=серый)");

// What a run shows: its boxes by title in the order handled, RETURNED where the verb's function
// returned, a box opened over another marked so; the last text of each title; whether the window
// was seen hidden before the verb returned.
struct Run {
    QStringList boxes;
    QHash<QString, QString> texts;
    bool hidden_while_running = false;
};

// Runs the verb as the user does («Да» to its questions, «Нет» to the report offer, `unsaved` to
// the unsaved-changes question), then `after` in the same pass as its return, then lets what
// waits run.
Run run_verb(Window& t, Verb verb, QMessageBox::StandardButton unsaved, const std::function<void()>& after = {}) {
    Run run;
    const QString sheet = write_height_sheet(t.dir.path());
    ComputedParameterDialog* computed = nullptr;
    if (verb == Verb::Computed) {
        t.w.create_computed_parameter();
        computed = t.w.findChild<ComputedParameterDialog*>();
        if (!computed)
            qFatal("no computed parameter dialog");
        set_up_height_formula(*computed);
    }
    QTreeWidgetItem* const e2_row = t.row("e2");
    bool returned = false;
    drive_modals(
        [&] {
            switch (verb) {
            case Verb::XlsxImport: t.w.import_parameters_from_xlsx(); break;
            case Verb::Computed: computed->widgets().apply_formula_btn->click(); break;
            case Verb::TreeDeletion: t.w.tree_panel()._delete_tree_items({e2_row}); break;
            }
            returned = true;
            run.boxes << RETURNED;
            if (after)
                after();
            // What waited runs one change a turn, each posting the next once it has returned.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
        },
        [&](QWidget* modal) {
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                files->selectFile(sheet);
                static_cast<QDialog*>(files)->accept();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;   // progress windows are left to their verbs
            if (!returned && !t.w.isVisible())
                run.hidden_while_running = true;
            QString seen = box->windowTitle();
            for (QWidget* other : QApplication::topLevelWidgets())
                if (other != box && other->isVisible() && qobject_cast<QMessageBox*>(other))
                    seen += QStringLiteral(" над «") + other->windowTitle() + u'»';
            run.boxes << seen;
            run.texts[box->windowTitle()] = box->text();
            QMessageBox::StandardButton answer = QMessageBox::No;
            if (box->windowTitle() == UNSAVED)
                answer = unsaved;
            else if (box->windowTitle() == u"Подтверждение импорта" || box->windowTitle() == u"Удалить элемент")
                answer = QMessageBox::Yes;
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                              : box->buttons().value(0);
            button->click();
        });
    return run;
}

// The XLSX import's progress shown at once; `command` called in the first event pass after its
// first row is written, the second not yet.
struct HalfImport {
    ProgressShownAtOnce shown{QStringLiteral("Применение изменений")};
    std::optional<bool> half;   // whether the import was half done when the command came
    IntoEventPass pass;

    HalfImport(Window& t, const std::function<void()>& command)
        : pass([&t] { return t.ws().document_held() && t.height("e1") == u"10"; },
               [this, &t, command] {
                   half = t.height("e2") == u"2";
                   command();
               }) {}
};

} // namespace

class CloseAndSaveBehindVerbsTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void close_waits_for_the_verb_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<bool>("edited");   // a change left unsaved before the verb
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("disk");
        QTest::newRow("импорт XLSX на полпути, правка до него, «Сохранить»")
            << Verb::XlsxImport << true << QMessageBox::Save
            << IMPORT_ASKS + IMPORT_REPORTS + QStringList{RETURNED, UNSAVED, "Успех"}
            << QString("Кран(Г|Высота=10 Цвет=красный) Труба(Г|Высота=20 Цвет=серый)");
        QTest::newRow("вычисляемый параметр на первом шаге, ничего несохранённого, «Не сохранять»")
            << Verb::Computed << false << QMessageBox::Discard << QStringList{"Результат", RETURNED, UNSAVED}
            << AS_LOADED;
    }

    void close_waits_for_the_verb() {
        QFETCH(Verb, verb);
        QFETCH(bool, edited);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QString, disk);

        Window t;
        if (edited)
            t.elem("e1")->find(u"Properties")->children().last()->set(QStringLiteral("Value"), QStringLiteral("красный"));
        std::optional<bool> accepted, visible_after, unsaved_at_close;
        const auto close = [&] {
            unsaved_at_close = t.ws().has_unsaved_library_changes();
            accepted = t.w.close();
            visible_after = t.w.isVisible();
        };
        std::optional<HalfImport> half;
        std::optional<ProgressShownAtOnce> shown;
        std::optional<IntoEventPass> first_step;
        if (verb == Verb::XlsxImport) {
            half.emplace(t, close);
        } else {
            shown.emplace(QStringLiteral("Применение вычисляемого параметра"));
            first_step.emplace([&] { return t.ws().document_held(); }, close);
        }
        const Run run = run_verb(t, verb, answer);

        QCOMPARE(unsaved_at_close, std::optional<bool>(edited));
        if (half)
            QCOMPARE(half->half, std::optional<bool>(true));
        // Handed on: the window stays while the verb runs, its question comes after the return.
        QCOMPARE(accepted, std::optional<bool>(false));
        QCOMPARE(visible_after, std::optional<bool>(true));
        QVERIFY(!run.hidden_while_running);
        QCOMPARE(run.boxes.join(u" | "), boxes.join(u" | "));
        QVERIFY(!t.w.isVisible());
        QCOMPARE(on_disk(t.library_path()), disk);
    }

    void save_reached_while_a_verb_holds_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("disk");
        const QStringList import = IMPORT_ASKS + IMPORT_REPORTS + QStringList{RETURNED};
        const QString whole = QStringLiteral("Кран(Г|Высота=10 Цвет=синий) Труба(Г|Высота=20 Цвет=серый)");
        QTest::newRow("Ctrl+S") << "save_xml" << import + QStringList{"Успех"} << whole;
        QTest::newRow("сохранение библиотеки из дерева") << "library row" << import + QStringList{"Успешно"} << whole;
        QTest::newRow("команда сохранения напрямую")
            << "_run_save_command"
            << IMPORT_ASKS + QStringList{"Внимание"} + IMPORT_REPORTS + QStringList{RETURNED}
            << AS_LOADED;
    }

    // Ctrl+S and the tree's save wait for the verb's return and then write its whole work; the
    // command itself, reached anyway, refuses.
    void save_reached_while_a_verb_holds() {
        QFETCH(QString, command);
        QFETCH(QStringList, boxes);
        QFETCH(QString, disk);

        Window t;
        const QByteArray before = read_file(t.library_path());
        QTreeWidgetItem* const library_row = t.w.tree_panel().tree_elems()->topLevelItem(0);
        std::optional<bool> unchanged_at_call;
        HalfImport half(t, [&] {
            if (command == u"save_xml")
                t.w.save_xml();
            else if (command == u"library row")
                t.w._save_single_library(library_row);
            else
                t.w._run_save_command();
            unchanged_at_call = read_file(t.library_path()) == before;
        });
        std::optional<bool> unchanged_at_return;
        const Run run = run_verb(t, Verb::XlsxImport, QMessageBox::NoButton,
                                 [&] { unchanged_at_return = read_file(t.library_path()) == before; });

        QCOMPARE(half.half, std::optional<bool>(true));
        QCOMPARE(unchanged_at_call, std::optional<bool>(true));
        QCOMPARE(unchanged_at_return, std::optional<bool>(true));
        QCOMPARE(run.boxes.join(u" | "), boxes.join(u" | "));
        if (run.texts.contains(QStringLiteral("Внимание")))
            QCOMPARE(run.texts.value(QStringLiteral("Внимание")), LibraryWorkspace::DOCUMENT_HELD);
        QCOMPARE(on_disk(t.library_path()), disk);
        QVERIFY(t.w.isVisible());
    }

    void close_behind_changes_waiting_at_the_verbs_end_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("удаление из дерева")
            << Verb::TreeDeletion << QStringList{"Удалить элемент", RETURNED, "Удалить элемент", UNSAVED};
        QTest::newRow("импорт XLSX") << Verb::XlsxImport
                                     << IMPORT_ASKS + IMPORT_REPORTS + QStringList{RETURNED, "Удалить элемент", UNSAVED};
    }

    // A deletion handed on while the verb holds, the window closed in the same pass as the verb
    // returns: the deletion's question comes first and alone, then the close's, answered
    // «Не сохранять».
    void close_behind_changes_waiting_at_the_verbs_end() {
        QFETCH(Verb, verb);
        QFETCH(QStringList, boxes);

        Window t;
        const ElementPtr e1 = t.elem("e1");
        const auto hand_on = [&] { t.w.tree_panel()._delete_tree_items({t.row("e1")}); };
        std::optional<HalfImport> half;
        std::optional<IntoEventPass> pass;
        if (verb == Verb::XlsxImport)
            half.emplace(t, hand_on);
        else
            pass.emplace([&] { return t.ws().document_held(); }, hand_on);
        std::optional<bool> waiting_at_close;
        const Run run = run_verb(t, verb, QMessageBox::Discard, [&] {
            waiting_at_close = t.ws().stands(e1);
            t.w.close();
        });

        QCOMPARE(waiting_at_close, std::optional<bool>(true));
        QCOMPARE(run.boxes.join(u" | "), boxes.join(u" | "));
        QVERIFY(!t.ws().stands(e1));
        QVERIFY(!t.w.isVisible());
        QCOMPARE(on_disk(t.library_path()), AS_LOADED);
    }
};

QTEST_MAIN(CloseAndSaveBehindVerbsTest)
#include "test_close_and_save_behind_verbs.moc"
