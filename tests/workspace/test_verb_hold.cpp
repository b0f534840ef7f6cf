// Every verb whose progress lets events through, met by a change queued into that progress: its
// targets deleted or their library closed while it runs. The document stays as the verb's door
// found it: a change the views hand on waits for the verb's end, one that reaches an entry
// directly is refused; the verb writes all it was handed into the document, counts nothing as
// left, and the parameter index holds what a build gives.
#include "app/error.h"
#include "library/clipboard_entry.h"
#include "library/copy_buffer.h"
#include "library/organization_data.h"
#include "params/property_order.h"
#include "support/index_comparison.h"
#include "support/item_builder.h"
#include "support/scripted_paste_ui.h"
#include "support/two_libraries.h"
#include "support/workspace_fixture.h"
#include "tables/import_record.h"
#include "tables/param_import.h"
#include "undo/delete_elements_command.h"
#include "undo/properties_xml_codec.h"
#include "workspace/computed_parameter_application.h"
#include "workspace/element_paste.h"
#include "workspace/folder_layout.h"
#include "workspace/library_workspace.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <utility>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// e1 (in f1 of Lib) is the target that would leave; o1 (in Other) one that stays.
enum class Verb { XlsxImport, FolderLayout, PropertyOrder, Computed, ElementImport, Paste };
enum class Change { Deleted, Closed };
// How the change comes: as the views hand it on (after_verbs), or straight into the entry.
enum class Arrives { HandedOn, Direct };

// A progress that runs pending events at each step, as the dialogs' do; the change is queued at
// its first step, so it arrives inside the verb's own event pass.
class ChangingProgress : public ProgressSink {
public:
    std::function<void()> change;
    void step(qsizetype, qsizetype, const QString&) override { pass_events(); }
    bool cancelled() override { return false; }
    void pass_events() {
        if (change)
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::exchange(change, {}), Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }
};

// The paste's progress does the same at each label.
class ChangingPasteUi : public ScriptedUi {
public:
    ChangingProgress progress;
    void progress_label(const QString& l) override {
        ScriptedUi::progress_label(l);
        progress.pass_events();
    }
};

struct Fixture {
    RecordingWorkspace ws;
    ElementPtr lib = body_of(TWO_LIBRARIES_LIB);
    ElementPtr other = body_of(TWO_LIBRARIES_OTHER);
    QObject view;   // what hands the change on

    Fixture() { adopt_named_libraries(ws, {{lib, QStringLiteral("lib.xml")}, {other, QStringLiteral("other.xml")}}); }
    ElementPtr elem(const QString& guid) const { return ws.guid_to_element().value(guid); }

    // The change the row makes; true when the entry took it.
    bool make(Change change, const ElementPtr& node) {
        if (change == Change::Closed)
            return ws.disconnect_library(lib);
        const ElementPtr parent = ws._xml_parent_by_id().value(node->id());
        return ws.delete_elements({{node, parent, lib, QStringLiteral("item"), node->get(u"Caption")}});
    }
};

QString value_of(const ElementPtr& e, const QString& name) {
    for (const ElementPtr& p : properties_of(e))
        if (p->get(u"Name") == name)
            return p->get(u"Value");
    return {};
}

// Runs the verb over e1 and o1 (the paste: into f1; the import: into Lib) with that progress;
// returns what it says it left alone, and whether it wrote into both.
std::pair<qsizetype, bool> run(Verb verb, Fixture& t, ChangingProgress& progress) {
    const ElementPtr e1 = t.elem("e1");
    const ElementPtr o1 = t.elem("o1");
    const QList<ElementPtr> both{e1, o1};
    switch (verb) {
    case Verb::XlsxImport: {
        const tables::ImportApplied applied =
            t.ws.apply_parameter_import(height_import_plan(both, QStringLiteral("9")), &progress);
        return {applied.left, value_of(e1, "Г|Высота") == u"9" && value_of(o1, "Г|Высота") == u"9"};
    }
    case Verb::FolderLayout: {
        // One folder per value of H below f1: "5" takes e1; o1 is in another library, which no
        // move crosses, and stays.
        OrganizationData data;
        data.elements = both;
        data.tags = {{QStringLiteral("H"), QString()}};
        data.target_folder = t.elem("f1");
        data.target_meta = t.ws.sources().first();
        const FolderLayoutReport report = t.ws.apply_folder_layout(data, &progress);
        const ElementPtr made = t.ws._xml_parent_by_id().value(e1->id());
        return {report.left, report.moved == 1 && report.skipped == 1 && made && made->get(u"Caption") == u"5" &&
                                 t.ws._xml_parent_by_id().value(made->id()) == t.elem("f1")};
    }
    case Verb::PropertyOrder: {
        const QList<OrderEntry> order{{ORDER_KIND_NAME, QStringLiteral("Г|Ширина"), QStringLiteral("Г")},
                                      {ORDER_KIND_NAME, QStringLiteral("Г|Высота"), QStringLiteral("Г")}};
        const auto applied = t.ws.apply_property_order(both, OrderPositions(order), false, &progress);
        return {applied.left, applied.reordered == 2 && properties_of(e1)[0]->get(u"Name") == u"Г|Ширина" &&
                                  properties_of(o1)[0]->get(u"Name") == u"Г|Ширина"};
    }
    case Verb::Computed: {
        ComputedParameterInfo info;
        info.group = QStringLiteral("Г");
        info.name = QStringLiteral("Площадь");
        info.formula = QStringLiteral("2");
        ComputedParameterApplication application(info, both);
        const ComputedApplyReport report = application.run(t.ws, false, &progress);
        return {report.left, report.success_count == 2 && value_of(e1, "Г|Площадь") == u"2" &&
                                 value_of(o1, "Г|Площадь") == u"2"};
    }
    case Verb::ElementImport: {
        QList<tables::ImportedElementData> records(2);
        for (int i = 0; i < 2; ++i) {
            records[i].name = QStringLiteral("Импортированный %1").arg(i);
            records[i].guid = QStringLiteral("n%1").arg(i);
            records[i].lib_path = QStringLiteral("Арматура");
        }
        const auto imported = t.ws.add_imported_elements({&records[0], &records[1]}, t.lib, {}, t.ws.sources().first(),
                                                         &progress);
        return {imported.left, imported.added == 2 && t.elem("n0") && t.elem("n1")};
    }
    case Verb::Paste: {
        ClipboardEntryBuilder builder(t.ws.sources(), t.ws._xml_parent_by_id(), t.ws.pending_libx_files());
        CopyBufferMerge merge;
        merge.add(*builder._copy_single_item(o1, QStringLiteral("item")));
        ChangingPasteUi ui;
        ui.guid_answer = true;
        ui.progress.change = std::exchange(progress.change, {});
        const PasteOutcome outcome = _paste_into(t.ws, merge.take(), t.elem("f1"), ui.ui(t.ws));
        // Pasted into f1 as it stood, and recorded as the history's last step.
        const ElementPtr f1 = t.ws.guid_to_element().value("f1");
        return {outcome.end == PasteEnd::Done ? 0 : 1,
                outcome.items_inserted == 1 && f1 && f1->find(u"Items")->children().size() == 2 &&
                    t.ws.undo_manager().undo_stack().size() == 1};
    }
    }
    return {-1, false};
}

} // namespace

class VerbHoldTest : public QObject {
    Q_OBJECT

private slots:
    void change_queued_into_a_running_verb_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<Change>("change");
        QTest::addColumn<Arrives>("arrives");
        const QStringList verbs{"импорт XLSX", "раскладка", "порядок параметров", "вычисляемый параметр",
                                "импорт элементов", "вставка"};
        for (int v = 0; v <= int(Verb::Paste); ++v)
            for (const Change c : {Change::Deleted, Change::Closed})
                for (const Arrives a : {Arrives::HandedOn, Arrives::Direct}) {
                    // The import is handed a library, the paste its folder: what leaves is that.
                    QTest::addRow("%s × %s, %s", qPrintable(verbs[v]), c == Change::Deleted ? "удаление" : "закрытие",
                                  a == Arrives::HandedOn ? "из вида" : "прямо")
                        << Verb(v) << c << a;
                }
    }

    void change_queued_into_a_running_verb() {
        QFETCH(Verb, verb);
        QFETCH(Change, change);
        QFETCH(Arrives, arrives);
        Fixture t;
        // The folder for the paste and the import, else the element.
        const ElementPtr leaving = verb == Verb::Paste || verb == Verb::ElementImport ? t.elem("f1") : t.elem("e1");
        bool ran = false;
        bool taken = false;
        ChangingProgress progress;
        progress.change = [&] {
            const auto make = [&] {
                ran = true;
                taken = t.make(change, leaving);
            };
            if (arrives == Arrives::HandedOn)
                t.ws.after_verbs(&t.view, make);
            else
                make();
        };
        const auto [left, wrote] = run(verb, t, progress);
        QVERIFY(!progress.change);
        // A change handed on has waited for the verb's end; a direct one was refused.
        QCOMPARE(ran, arrives == Arrives::Direct);
        QCOMPARE(left, 0);
        QVERIFY(wrote);
        QCOMPARE(filed_elements_difference_from_a_build(t.ws), QString());
        QVERIFY(t.ws.stands(leaving));
        QVERIFY(!taken);

        // Once the verb has ended, the change handed on runs, into the document it left.
        QCoreApplication::processEvents();
        QCOMPARE(ran, true);
        QCOMPARE(taken, arrives == Arrives::HandedOn);
        QCOMPARE(t.ws.stands(leaving), arrives == Arrives::Direct);
        QCOMPARE(filed_elements_difference_from_a_build(t.ws), QString());
        for (const ElementPtr& e : t.ws.all_items())
            QVERIFY(t.ws.stands(e));
        // A deletion after the verb is the history's last step: undone, the node is back with
        // what the verb wrote.
        if (taken && change == Change::Deleted) {
            QVERIFY(t.ws.undo());
            QVERIFY(t.ws.stands(leaving));
            QCOMPARE(filed_elements_difference_from_a_build(t.ws), QString());
        }
    }

    // Changes handed on while a verb holds the document run after it, in the order handed; one
    // whose view went is dropped. The entries that would take a
    // verb's targets away refuse meanwhile and change nothing.
    void held_document_waits_and_refuses() {
        Fixture t;
        QStringList order;
        auto gone_view = std::make_unique<QObject>();
        {
            const LibraryWorkspace::VerbHold hold(t.ws);
            t.ws.after_verbs(&t.view, [&] { order << "первое"; });
            t.ws.after_verbs(gone_view.get(), [&] { order << "ушедшего вида"; });
            t.ws.after_verbs(&t.view, [&] { order << "второе"; });
            const ElementPtr e1 = t.elem("e1");
            QVERIFY(!t.ws.delete_elements({{e1, t.elem("f1"), t.lib, QStringLiteral("item"), QStringLiteral("Кран")}}));
            QVERIFY(!t.ws.disconnect_library(t.lib));
            QVERIFY_THROWS_EXCEPTION(Error, t.ws.add_library(t.ws.sources().first()));
            QVERIFY_THROWS_EXCEPTION(Error, t.ws.replace_libraries({}, QString()));
            QVERIFY(!t.ws.undo());
            QVERIFY(!t.ws.redo());
            const MoveToResult moved = t.ws.move_to(std::nullopt);
            QVERIFY(!moved.success);
            QCOMPARE(moved.steps, 0);
            QCOMPARE(moved.message, LibraryWorkspace::DOCUMENT_HELD);
            QVERIFY(t.ws.stands(e1));
            QCOMPARE(t.ws.sources().size(), 2);
            QCoreApplication::processEvents();
            QVERIFY(order.isEmpty());
        }
        gone_view.reset();
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(order, (QStringList{"первое", "второе"}));
        // Nothing held: a change runs at once.
        t.ws.after_verbs(&t.view, [&] { order << "сразу"; });
        QCOMPARE(order.last(), QStringLiteral("сразу"));
    }

    // Each waiting change opens its question first, as the window's do: the next one runs only
    // once it has returned, whatever its loop lets through; a change handed on meanwhile, or once
    // the hold is let go while others still wait, goes behind them.
    void waiting_changes_run_one_at_a_time_in_order() {
        Fixture t;
        QStringList order;
        int running = 0;
        int most_at_once = 0;
        // A question's own event loop, turned a few times before it is answered.
        const auto asking = [&](const QString& name, const std::function<void()>& inside = {}) {
            return [&, name, inside] {
                most_at_once = std::max(most_at_once, ++running);
                order << name + " спрашивает";
                if (inside)
                    inside();
                for (int turn = 0; turn < 4; ++turn) {
                    QEventLoop loop;
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                    loop.exec();
                }
                order << name;
                --running;
            };
        };
        {
            const LibraryWorkspace::VerbHold hold(t.ws);
            t.ws.after_verbs(&t.view, asking("удаление", [&] {
                                 // Handed on from inside the first one's question.
                                 t.ws.after_verbs(&t.view, asking("из вопроса"));
                             }));
            t.ws.after_verbs(&t.view, asking("отмена"));
        }
        // Let go, the first not yet run: what comes now waits behind.
        t.ws.after_verbs(&t.view, asking("после отпускания"));
        QVERIFY(order.isEmpty());
        for (int turn = 0; turn < 40 && order.size() < 8; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(order, (QStringList{"удаление спрашивает", "удаление", "отмена спрашивает", "отмена",
                                     "после отпускания спрашивает", "после отпускания", "из вопроса спрашивает",
                                     "из вопроса"}));
        QCOMPARE(most_at_once, 1);
    }

    // Changes that hold the document themselves while they run, as the deletion and the closing
    // do: one run is posted at a time, so they run one a turn of the loop and never together.
    void holding_changes_run_one_a_turn() {
        Fixture t;
        int ran = 0;
        {
            const LibraryWorkspace::VerbHold hold(t.ws);
            for (int i = 0; i < 5; ++i)
                t.ws.after_verbs(&t.view, [&] {
                    const LibraryWorkspace::VerbHold own(t.ws);
                    ++ran;
                });
        }
        QList<int> per_turn;
        for (int turn = 0; turn < 8; ++turn) {
            const int before = ran;
            QCoreApplication::processEvents();
            per_turn << ran - before;
        }
        QCOMPARE(per_turn, (QList<int>{1, 1, 1, 1, 1, 0, 0, 0}));
        QVERIFY(!t.ws.document_held());
    }
};

QTEST_GUILESS_MAIN(VerbHoldTest)
#include "test_verb_hold.moc"
