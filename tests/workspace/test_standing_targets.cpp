// Every verb that writes into what it was handed, met by that having left the document before it
// runs (the paste: while it asks): deleted, its library closed, or its library loaded again (the
// same Guids in new nodes).
// Nothing is written into what left, nothing is made for it, the verb counts it, and the
// parameter index then holds what a build over the document gives.
#include "app/constants.h"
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

#include <functional>
#include <utility>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

enum class Leaves { Deleted, Closed, Replaced };
enum class Verb { XlsxImport, FolderLayout, FolderLayoutTarget, PropertyOrder, ElementImport, KrvtType,
                  RenameLibrary, NewFolder, Deletion, Computed, Paste };
// What the verb is handed that leaves: the element e1, the folder f1, or Lib's <Body>.
enum class Handed { Element, Folder, Library };

Handed handed_of(Verb verb) {
    switch (verb) {
    case Verb::FolderLayoutTarget:
    case Verb::NewFolder:
    case Verb::Paste:
        return Handed::Folder;
    case Verb::ElementImport:
    case Verb::RenameLibrary:
        return Handed::Library;
    default:
        return Handed::Element;
    }
}

QString verb_name(Verb v) {
    static const QStringList names{"импорт XLSX", "раскладка", "раскладка в папку", "порядок параметров",
                                   "импорт элементов", "тип KRVT", "имя библиотеки",
                                   "новая папка", "удаление", "вычисляемый параметр", "вставка"};
    return names[int(v)];
}

QString leaves_name(Leaves l) {
    static const QStringList names{"удалён", "библиотека закрыта", "библиотека загружена снова"};
    return names[int(l)];
}

struct Fixture {
    RecordingWorkspace ws;
    ElementPtr lib = body_of(TWO_LIBRARIES_LIB);
    ElementPtr other = body_of(TWO_LIBRARIES_OTHER);
    SourceMetaPtr lib_meta;   // Lib's record as it was first loaded

    Fixture() {
        adopt_named_libraries(ws, {{lib, QStringLiteral("lib.xml")}, {other, QStringLiteral("other.xml")}});
        lib_meta = ws.sources().first();
    }
    ElementPtr elem(const QString& guid) const { return ws.guid_to_element().value(guid); }

    ElementPtr node(Handed handed) const {
        return handed == Handed::Library ? lib : elem(handed == Handed::Element ? "e1" : "f1");
    }

    // The handed node leaves; returns what of it nothing may write into afterwards.
    ElementPtr leave(Leaves how, Handed handed) {
        const ElementPtr gone = node(handed);
        switch (how) {
        case Leaves::Deleted: {
            const ElementPtr parent = ws._xml_parent_by_id().value(gone->id());
            if (!ws.delete_elements({{gone, parent, lib, QStringLiteral("item"), gone->get(u"Caption")}}))
                qFatal("not deleted");
            return gone;
        }
        case Leaves::Closed:
            if (!ws.disconnect_library(lib))
                qFatal("not closed");
            return lib;
        case Leaves::Replaced:
            adopt_named_libraries(ws, {{body_of(TWO_LIBRARIES_LIB), QStringLiteral("lib.xml")}, {other, QStringLiteral("other.xml")}});
            return lib;
        }
        return nullptr;
    }
};

struct Outcome {
    qsizetype left = -1;      // what the verb says it left alone
    bool standing_written = false;   // what still stood was written: the verb did run
};

// The paste's question, met by the change while it is asked.
class LeavingUi : public ScriptedUi {
public:
    std::function<void()> meanwhile;
    bool confirm(const QString& t) override {
        if (meanwhile)
            std::exchange(meanwhile, {})();
        return ScriptedUi::confirm(t);
    }
};

// Runs the verb over `handed`; `leave` is called before it, or while the verb asks its question.
Outcome run(Verb verb, Fixture& t, const QList<ElementPtr>& handed, const std::function<void()>& leave) {
    Outcome out;
    if (verb != Verb::Paste)
        leave();
    const ElementPtr o1 = t.elem("o1");
    const auto value_of = [](const ElementPtr& e, int i) { return properties_of(e)[i]->get(u"Value"); };
    switch (verb) {
    case Verb::XlsxImport: {
        const tables::ImportApplied applied =
            t.ws.apply_parameter_import(height_import_plan(handed, QStringLiteral("9")), nullptr);
        out.left = applied.left;
        out.standing_written = value_of(o1, 0) == u"9" && applied.change_log.size() == 1 &&
                               tables::import_summary_text(applied.change_log, applied.left)
                                   .endsWith(LEFT_DOCUMENT_LINE + u'1');
        break;
    }
    case Verb::FolderLayout:
    case Verb::FolderLayoutTarget: {
        // One folder level per value of H: e1 would get "5", o1 gets "7".
        OrganizationData data;
        data.elements = verb == Verb::FolderLayout ? handed : QList<ElementPtr>{o1};
        data.tags = {{QStringLiteral("H"), QString()}};
        data.target_folder = verb == Verb::FolderLayout ? t.elem("g2") : handed.first();
        data.target_meta = t.ws.sources().last();
        data.create_new_folder = true;
        data.new_folder_name = QStringLiteral("Новая");
        const FolderLayoutReport report = t.ws.apply_folder_layout(data, nullptr);
        const ElementPtr g2 = t.elem("g2");
        if (verb == Verb::FolderLayout) {
            out.left = report.left;
            // Only o1's chain was made: "Новая" holding "7", no "5".
            const QList<ElementPtr> made = g2->find(u"Items")->children();
            out.standing_written = report.moved == 1 && made.size() == 1 &&
                                   made.first()->get(u"Caption") == u"Новая" &&
                                   made.first()->find(u"Items")->children().size() == 1 &&
                                   made.first()->find(u"Items")->children().first()->get(u"Caption") == u"7" &&
                                   folder_layout_report_text(report).endsWith(LEFT_DOCUMENT_LINE + u'1');
        } else {
            out.left = report.target_left;
            // o1 stands but had nowhere to go: it stays, nothing is made anywhere.
            out.standing_written = report.moved == 0 && t.ws._xml_parent_by_id().value(o1->id()) == t.elem("g1") &&
                                   g2->find(u"Items")->children().isEmpty() &&
                                   folder_layout_report_text(report).endsWith(LEFT_TARGET_LINE + u'1');
        }
        break;
    }
    case Verb::PropertyOrder: {
        const QList<OrderEntry> order{{ORDER_KIND_NAME, QStringLiteral("Г|Ширина"), QStringLiteral("Г")},
                                      {ORDER_KIND_NAME, QStringLiteral("Г|Высота"), QStringLiteral("Г")}};
        const auto applied = t.ws.apply_property_order(handed, OrderPositions(order), false, nullptr);
        out.left = applied.left;
        out.standing_written = applied.reordered == 1 && properties_of(o1)[0]->get(u"Name") == u"Г|Ширина";
        break;
    }
    case Verb::ElementImport: {
        tables::ImportedElementData record;
        record.name = QStringLiteral("Импортированный");
        record.guid = QStringLiteral("n1");
        record.lib_path = QStringLiteral("Арматура");
        // The record the dialog was opened with: the library's as it was loaded.
        const auto imported = t.ws.add_imported_elements({&record}, handed.first(), {}, t.lib_meta, nullptr);
        out.left = imported.left;
        out.standing_written = imported.added == 0 && !t.elem("n1");
        break;
    }
    case Verb::KrvtType:
        out.left = t.ws.set_element_type(handed, 1);
        out.standing_written = o1->get(u"Type") == u"1";
        break;
    case Verb::RenameLibrary:
        out.left = t.ws.rename_library(handed.first(), QStringLiteral("Новое имя")) ? 0 : 1;
        out.standing_written = true;
        break;
    case Verb::NewFolder:
        out.left = t.ws.add_folder(handed.first(), QStringLiteral("Новая папка")) ? 0 : 1;
        out.standing_written = t.ws.add_folder(t.elem("g2"), QStringLiteral("Новая папка")) != nullptr;
        break;
    case Verb::Deletion: {
        QList<DeletionRecord> records;
        for (const ElementPtr& e : handed)
            records.append({e, e == o1 ? t.elem("g1") : t.elem("f1"), e == o1 ? t.other : t.lib, QStringLiteral("item"),
                            e->get(u"Caption")});
        // One step, of o1 alone.
        out.standing_written = t.ws.delete_elements(records) && !t.elem("o1");
        out.left = out.standing_written &&
                   t.ws.undo_manager().undo_stack().last()->get_description() == u"Удаление: Насос";
        break;
    }
    case Verb::Computed: {
        ComputedParameterInfo info;
        info.group = QStringLiteral("Г");
        info.name = QStringLiteral("Площадь");
        info.formula = QStringLiteral("2");
        ComputedParameterApplication application(info, handed);
        const ComputedApplyReport report = application.run(t.ws, false, nullptr);
        out.left = report.left;
        out.standing_written = report.success_count == 1 && properties_of(o1).size() == 3 &&
                               computed_apply_report_text(report).contains(LEFT_DOCUMENT_LINE + u'1');
        break;
    }
    case Verb::Paste: {
        ClipboardEntryBuilder builder(t.ws.sources(), t.ws._xml_parent_by_id(), t.ws.pending_libx_files());
        CopyBufferMerge merge;
        merge.add(*builder._copy_single_item(o1, QStringLiteral("item")));
        LeavingUi ui;
        ui.meanwhile = leave;
        const PasteOutcome outcome = _paste_into(t.ws, merge.take(), handed.first(), ui.ui(t.ws));
        out.left = outcome.end == PasteEnd::Refused ? 1 : 0;
        // Asked, then refused once the answer came: nothing inserted.
        out.standing_written = !ui.meanwhile && ui.boxes().filter(QStringLiteral("confirm:")).size() == 1 &&
                               ui.boxes().last() == QStringLiteral("refuse:") + PASTE_NO_TARGET_LIBRARY;
        break;
    }
    }
    return out;
}

} // namespace

class StandingTargetsTest : public QObject {
    Q_OBJECT

private slots:
    void verb_meets_left_target_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<Leaves>("leaves");
        for (int v = 0; v <= int(Verb::Paste); ++v)
            for (const Leaves l : {Leaves::Deleted, Leaves::Closed, Leaves::Replaced}) {
                // A library's <Body> is not deleted: it is closed or loaded again.
                if (handed_of(Verb(v)) == Handed::Library && l == Leaves::Deleted)
                    continue;
                QTest::addRow("%s × %s", qPrintable(verb_name(Verb(v))), qPrintable(leaves_name(l))) << Verb(v) << l;
            }
    }

    void verb_meets_left_target() {
        QFETCH(Verb, verb);
        QFETCH(Leaves, leaves);
        Fixture t;
        const Handed handed = handed_of(verb);
        QList<ElementPtr> targets{t.node(handed)};
        // Element verbs are handed one that stays as well.
        if (handed == Handed::Element)
            targets.append(t.elem("o1"));
        ElementPtr gone;
        QByteArray gone_xml, gone_node_xml;
        const Outcome out = run(verb, t, targets, [&] {
            gone = t.leave(leaves, handed);
            gone_xml = serialize_xml_fragment(*gone);
            gone_node_xml = serialize_xml_fragment(*targets.first());
        });
        QVERIFY(gone);

        QCOMPARE(out.left, 1);
        QVERIFY(out.standing_written);
        QCOMPARE(serialize_xml_fragment(*gone), gone_xml);
        QCOMPARE(serialize_xml_fragment(*targets.first()), gone_node_xml);
        // The verb wrote into the document only: its index is a build's over it.
        QCOMPARE(filed_elements_difference_from_a_build(t.ws), QString());
        for (const ElementPtr& e : t.ws.all_items())
            QVERIFY(t.ws.stands(e));
    }

    // The look-up itself: by identity a node left with its library, by Guid it is the index's node
    // now; repeats and order are kept; a node under a left folder left with it.
    void look_up_by_identity_and_by_guid() {
        Fixture t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr o1 = t.elem("o1");
        const ElementPtr loose = make_item(std::nullopt, QStringLiteral("без GUID"));
        t.elem("g1")->find(u"Items")->append(loose);
        const ElementPtr detached = make_item(std::nullopt, QStringLiteral("вне"));
        const ElementPtr f1 = t.elem("f1");

        StandingTargets by_node = t.ws.standing_targets({o1, e1, loose, nullptr, detached, o1, t.other, f1});
        QCOMPARE(by_node.standing, (QList<ElementPtr>{o1, e1, loose, o1, t.other, f1}));
        QCOMPARE(by_node.gone, QList<ElementPtr>{detached});
        QCOMPARE(by_node.left, 2);

        t.leave(Leaves::Replaced, Handed::Library);
        const ElementPtr e1_now = t.elem("e1");
        QVERIFY(e1_now && e1_now != e1);
        by_node = t.ws.standing_targets({e1, o1, f1, loose});
        QCOMPARE(by_node.standing, (QList<ElementPtr>{o1, loose}));
        QCOMPARE(by_node.gone, (QList<ElementPtr>{e1, f1}));
        const StandingTargets by_guid = t.ws.standing_targets({e1, o1, loose}, HeldBy::Guid);
        QCOMPARE(by_guid.standing, (QList<ElementPtr>{e1_now, o1, loose}));
        QCOMPARE(by_guid.left, 0);

        // A node without a Guid goes with its library by Guid as well.
        QVERIFY(t.ws.disconnect_library(t.other));
        const StandingTargets after_close = t.ws.standing_targets({o1, loose, e1_now}, HeldBy::Guid);
        QCOMPARE(after_close.standing, QList<ElementPtr>{e1_now});
        QCOMPARE(after_close.left, 2);
        QVERIFY(!t.ws.stands(t.other));
        QVERIFY(t.ws.stands(t.ws.bodies().first()));
    }

    // A deletion all of whose elements left meanwhile makes no step and tells the views nothing.
    void deletion_of_what_all_left_does_nothing() {
        for (const Leaves leaves : {Leaves::Deleted, Leaves::Closed}) {
            Fixture t;
            const ElementPtr e1 = t.elem("e1");
            const ElementPtr f1 = t.elem("f1");
            t.leave(leaves, Handed::Element);
            const qsizetype steps = t.ws.undo_manager().undo_stack().size();
            QSignalSpy structure(&t.ws, &LibraryWorkspace::structure_changed);
            QSignalSpy history(&t.ws, &LibraryWorkspace::history_changed);
            QVERIFY2(!t.ws.delete_elements({{e1, f1, t.lib, QStringLiteral("item"), e1->get(u"Caption")}}),
                     qPrintable(leaves_name(leaves)));
            QCOMPARE(t.ws.undo_manager().undo_stack().size(), steps);
            QCOMPARE(structure.count(), 0);
            QCOMPARE(history.count(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(StandingTargetsTest)
#include "test_standing_targets.moc"
