// The rebuild that keeps the parameter index after elements moved or were added: whatever it keeps,
// the index must hold exactly what a build over the documents gives, entries and order alike.
#include "library/library_reader.h"
#include "library/xml_parse.h"
#include "params/param_index.h"
#include "support/index_comparison.h"
#include "support/forced_index_ranges.h"
#include "support/item_builder.h"
#include "support/paste_batch_fixture.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "undo/move_element_command.h"
#include "workspace/folder_layout.h"

#include <QTest>

#include <stdexcept>

using namespace kolmo;
using kolmo::test::by_guid;
using kolmo::xml::ElementPtr;

namespace {

// Two folders; names that differ only in letter case and tags that differ by element, so that a
// build over another element order lists them in another order.
QByteArray library_xml(const QString& prefix) {
    const QString text = QStringLiteral(
        "<Stg><Body Caption=\"%1\"><Items aType=\"0\">"
        "<Item Guid=\"%1fa\" Caption=\"A\"><Items aType=\"0\">"
        "<Item Guid=\"%1e1\" Caption=\"Один\" Content=\"1.3ds\"><Properties>"
        "<Property Name=\"Длина\" Value=\"10\" Tag=\"L\" /><Property Name=\"Труба|Материал\" Value=\"ПЭ\" Tag=\"MAT\" />"
        "</Properties></Item>"
        "<Item Guid=\"%1e2\" Caption=\"Два\" Content=\"2.3ds\"><Properties>"
        "<Property Name=\"Длина\" Value=\"10.0\" Tag=\"L\" /><Property Name=\"Вес\" Value=\"\" Tag=\"M\" />"
        "</Properties></Item>"
        "</Items></Item>"
        "<Item Guid=\"%1fb\" Caption=\"B\"><Items aType=\"0\">"
        "<Item Guid=\"%1e3\" Caption=\"Три\" Content=\"3.3ds\"><Properties>"
        "<Property Name=\"длина\" Value=\"12\" Tag=\"l\" /><Property Name=\"Длина\" Value=\"7\" Tag=\"LL\" />"
        "<Property Name=\"Цвет\" Value=\"Красный\" Tag=\"C\" />"
        "</Properties></Item>"
        "</Items></Item>"
        "</Items></Body></Stg>").arg(prefix);
    return text.toUtf8();
}

struct Library {
    ElementPtr root;
    ElementPtr body;
    explicit Library(const QString& prefix)
        : root(xml::parse_xml_bytes(library_xml(prefix)).value()), body(_find_body_in_root(root)) {}
    ElementPtr at(const QString& guid) const { return by_guid(body, guid); }
};

ElementPtr copy_with_guid(const ElementPtr& element, const QString& guid, const QString& extra_name = QString()) {
    ElementPtr copy = element->deepCopy();
    copy->set("Guid", guid);
    if (!extra_name.isEmpty())
        test::add_property(copy, {extra_name, "1", "X"});
    return copy;
}

enum class Step {
    MoveBetweenFolders,
    MoveStepUndone,
    MoveStepRedone,
    LayoutByParameter,
    PasteNewElements,
    PasteKeepingGuidsAfterTheirOriginals,
    PasteKeepingGuidsBeforeTheirOriginals,
    PasteUndo,
    PasteRedo,
    PasteOfAFolderUndone,
    PasteOfOwnValuesUndone,
    PasteKeepingAGuidUndone,
    ExactCopiesUndone,
    ExactCopyAfterItsOriginal,
    LayoutAfterReindex,
    LayoutAfterElementIndexRebuild,
    ElementWithoutGuid,
};

} // namespace

Q_DECLARE_METATYPE(Step)

class TestParamIndexFollow : public QObject {
    Q_OBJECT

private slots:
    void index_after_a_step_is_a_builds_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("kept");
        QTest::newRow("elements moved between folders") << Step::MoveBetweenFolders << true;
        QTest::newRow("move step undone") << Step::MoveStepUndone << true;
        QTest::newRow("move step redone") << Step::MoveStepRedone << true;
        QTest::newRow("folder layout by a parameter") << Step::LayoutByParameter << true;
        QTest::newRow("paste of new elements") << Step::PasteNewElements << true;
        QTest::newRow("paste keeping GUIDs, after their originals") << Step::PasteKeepingGuidsAfterTheirOriginals << true;
        // A build would file the copy first and the original onto it.
        QTest::newRow("paste keeping GUIDs, before their originals") << Step::PasteKeepingGuidsBeforeTheirOriginals
                                                                     << false;
        QTest::newRow("paste undone") << Step::PasteUndo << true;
        QTest::newRow("paste redone") << Step::PasteRedo << true;
        // The folder was first to file a name, a tag and the caption's values.
        QTest::newRow("paste of a folder undone") << Step::PasteOfAFolderUndone << true;
        // Stored values, blanks and tags only the copies held, beside values shared with others.
        QTest::newRow("paste of its own values undone") << Step::PasteOfOwnValuesUndone << true;
        // The original of the copy is filed again on its own.
        QTest::newRow("paste keeping a GUID undone") << Step::PasteKeepingAGuidUndone << true;
        // Copies that file nothing their originals do not: only their GUIDs' records shrink. One
        // copy stands before its original, one after, and a third changed a value.
        QTest::newRow("exact copies keeping their GUIDs undone") << Step::ExactCopiesUndone << true;
        // Only the record of its GUID grows.
        QTest::newRow("exact copy keeping its GUID, after its original") << Step::ExactCopyAfterItsOriginal << true;
        // A re-index keeps the stored value it took out; a build drops it.
        QTest::newRow("layout after a re-index") << Step::LayoutAfterReindex << false;
        // A caption renamed and the tree refreshed, the parameter index not told.
        QTest::newRow("layout after an element index rebuild") << Step::LayoutAfterElementIndexRebuild << false;
        QTest::newRow("element without a GUID") << Step::ElementWithoutGuid << false;
    }

    void index_after_a_step_is_a_builds() {
        QFETCH(Step, step);
        QFETCH(bool, kept);
        Library first(QStringLiteral("a"));
        Library second(QStringLiteral("b"));
        LibraryWorkspace workspace;
        test::adopt_named_libraries(workspace, {{first.body, QStringLiteral("Первая.xml")},
                                                {second.body, QStringLiteral("Вторая.xml")}});
        SourceMeta target;
        target.filename = QStringLiteral("Первая.xml");

        ParamIndexUpdate update;
        switch (step) {
        case Step::MoveBetweenFolders:
            // Rows go by caption within a folder: "Три" now comes first, so "длина" and the tag "LL"
            // are met before "Вес" and "L".
            QVERIFY(static_cast<UndoContext&>(workspace)._move_item_xml(first.at("ae1"), first.at("afb")));
            QVERIFY(static_cast<UndoContext&>(workspace)._move_item_xml(first.at("ae2"), first.at("afb")));
            QVERIFY(static_cast<UndoContext&>(workspace)._move_item_xml(first.at("ae3"), first.at("afa")));
            update = ParamIndexUpdate::keep();
            break;
        case Step::MoveStepUndone:
        case Step::MoveStepRedone: {
            // "Три" goes first into "A" and comes back, each way followed by a kept index.
            MoveElementCommand move(&workspace, first.at("ae3"), first.at("afb"), first.at("afa"), "item");
            QVERIFY(move.execute());
            QVERIFY(test::access(workspace).rebuild(move.index_update(false)));
            QCOMPARE(test::index_difference_from_a_build(workspace), QString());
            QVERIFY(move.undo());
            update = move.index_update(true);
            if (step == Step::MoveStepRedone) {
                QVERIFY(test::access(workspace).rebuild(update));
                QCOMPARE(test::index_difference_from_a_build(workspace), QString());
                QVERIFY(move.execute());
                update = move.index_update(false);
            }
            break;
        }
        case Step::LayoutByParameter: {
            OrganizationData data;
            data.elements = workspace.all_items();
            data.tags = {{QStringLiteral("L"), QStringLiteral("Длина ")}};
            data.target_folder = second.body;
            data.target_meta = workspace.sources().last();
            data.no_param_action = NO_PARAM_TO_TARGET;
            const FolderLayoutReport report = run_folder_layout(data, workspace, {});
            QCOMPARE(report.moved, 3);   // only the second library's own elements
            update = ParamIndexUpdate::keep();
            break;
        }
        case Step::PasteNewElements: {
            test::HandPaste paste;
            const ElementPtr folder = test::pasted_folder(
                "pf", "Новая", {copy_with_guid(second.at("be3"), "n1", "Новый|Параметр"), copy_with_guid(second.at("be1"), "n2")});
            paste.paste_item(workspace, first.at("afa"), folder);
            update = ParamIndexUpdate::add({folder});
            break;
        }
        case Step::PasteKeepingGuidsAfterTheirOriginals:
        case Step::PasteKeepingGuidsBeforeTheirOriginals: {
            const bool after = step == Step::PasteKeepingGuidsAfterTheirOriginals;
            const Library& from = after ? first : second;
            const Library& into = after ? second : first;
            const QString prefix = after ? QStringLiteral("a") : QStringLiteral("b");
            test::HandPaste paste;
            const ElementPtr copy = copy_with_guid(from.at(prefix + "e3"), prefix + "e3", "Новый|Параметр");
            paste.paste_item(workspace, into.at((after ? "b" : "a") + QStringLiteral("fa")), copy);
            update = ParamIndexUpdate::add({copy});
            break;
        }
        case Step::PasteUndo:
        case Step::PasteRedo: {
            test::HandPaste paste;
            const ElementPtr copy = copy_with_guid(second.at("be3"), "n1", "Новый|Параметр");
            paste.paste_item(workspace, first.at("afb"), copy);
            const auto command = paste.command(workspace, target);
            QVERIFY(test::access(workspace).rebuild(command->index_update(false)));
            QVERIFY(command->undo());
            update = command->index_update(true);
            if (step == Step::PasteRedo) {
                QVERIFY(test::access(workspace).rebuild(update));
                QCOMPARE(test::index_difference_from_a_build(workspace), QString());
                QVERIFY(command->execute());
                update = command->index_update(false);
            }
            break;
        }
        case Step::PasteOfAFolderUndone:
        case Step::PasteOfOwnValuesUndone:
        case Step::PasteKeepingAGuidUndone: {
            test::HandPaste paste;
            ElementPtr pasted;
            if (step == Step::PasteOfAFolderUndone) {
                pasted = test::pasted_folder("pf", "Новая", {copy_with_guid(second.at("be3"), "n1", "Новый|Параметр"),
                                                             copy_with_guid(second.at("be1"), "n2")});
                paste.paste_item(workspace, first.body, pasted);
            } else if (step == Step::PasteOfOwnValuesUndone) {
                pasted = copy_with_guid(first.at("ae1"), "n1");
                const ElementPtr props = pasted->find(u"Properties");
                props->child(0)->set("Value", "10.00");    // the value of "10" and "10.0", stored otherwise
                props->child(1)->set("Value", "");         // a blank where the others hold "ПЭ"
                test::add_property(pasted, {"Длина", "", "L2"});
                test::add_property(pasted, {"Вес", "5", "M"});
                paste.paste_item(workspace, first.at("afb"), pasted);
                paste.paste_item(workspace, second.at("bfa"), copy_with_guid(pasted, "n2"));
            } else {
                pasted = copy_with_guid(second.at("be2"), "ae2", "Новый|Параметр");
                paste.paste_item(workspace, second.at("bfb"), pasted);
            }
            const auto command = paste.command(workspace, target);
            QVERIFY(test::access(workspace).rebuild(command->index_update(false)));
            QVERIFY(command->undo());
            update = command->index_update(true);
            break;
        }
        case Step::ExactCopiesUndone: {
            test::HandPaste paste;
            paste.paste_item(workspace, second.at("bfa"), copy_with_guid(first.at("ae1"), "ae1"));
            paste.paste_item(workspace, first.at("afb"), copy_with_guid(second.at("be2"), "be2"));
            const ElementPtr changed = copy_with_guid(first.at("ae3"), "ae3");
            changed->find(u"Properties")->child(2)->set("Value", "Синий");
            paste.paste_item(workspace, second.at("bfb"), changed);
            const auto command = paste.command(workspace, target);
            // A copy before its original: the index is built afresh.
            QVERIFY(!test::access(workspace).rebuild(command->index_update(false)));
            QVERIFY(command->undo());
            update = command->index_update(true);
            break;
        }
        case Step::ExactCopyAfterItsOriginal: {
            test::HandPaste paste;
            const ElementPtr copy = copy_with_guid(first.at("ae1"), "ae1");
            paste.paste_item(workspace, second.at("bfa"), copy);
            update = ParamIndexUpdate::add({copy});
            break;
        }
        case Step::LayoutAfterReindex:
            first.at("ae1")->find(u"Properties")->child(0)->set("Value", "11");
            static_cast<UndoContext&>(workspace)._reindex_elements({first.at("ae1")});
            QVERIFY(static_cast<UndoContext&>(workspace)._move_item_xml(first.at("ae1"), first.at("afb")));
            update = ParamIndexUpdate::keep();
            break;
        case Step::LayoutAfterElementIndexRebuild:
            first.at("ae3")->set("Caption", "Другое имя");
            workspace.rebuild_element_index();
            QVERIFY(static_cast<UndoContext&>(workspace)._move_item_xml(first.at("ae3"), first.at("afa")));
            update = ParamIndexUpdate::keep();
            break;
        case Step::ElementWithoutGuid:
            second.at("be2")->set("Guid", "");
            test::access(workspace).rebuild_parameter_index([] {});
            QVERIFY(static_cast<UndoContext&>(workspace)._move_item_xml(first.at("ae1"), first.at("afb")));
            update = ParamIndexUpdate::keep();
            break;
        }

        QCOMPARE(test::access(workspace).rebuild(update), kept);
        QCOMPARE(test::index_difference_from_a_build(workspace), QString());
    }

    // Built afresh, the index is built while the views build their rows on structure_changed:
    // they see it as it was, and it comes out a build's. Rows that fail leave it to be built again.
    void index_built_while_the_rows_are_built_data() {
        QTest::addColumn<int>("ranges");
        QTest::newRow("one thread") << 1;
        QTest::newRow("3 ranges") << 3;
    }
    void index_built_while_the_rows_are_built() {
        QFETCH(int, ranges);
        const test::ForcedRanges forced(ranges);
        Library first(QStringLiteral("a"));
        Library second(QStringLiteral("b"));
        LibraryWorkspace workspace;
        test::adopt_named_libraries(workspace, {{first.body, QStringLiteral("Первая.xml")},
                                                {second.body, QStringLiteral("Вторая.xml")}});
        // Changed behind the index's back: only the rebuild files it.
        ElementPtr value = first.at("ae1")->find(u"Properties")->child(0);
        value->set("Value", "11");
        const ParamIndex before = workspace.params();
        QString seen_by_rows = QStringLiteral("no rows built");
        QMetaObject::Connection rows = QObject::connect(&workspace, &LibraryWorkspace::structure_changed, [&] {
            seen_by_rows = test::index_difference(workspace.params(), before);
        });
        QVERIFY(!test::access(workspace).rebuild(ParamIndexUpdate::rebuild()));
        QCOMPARE(seen_by_rows, QString());
        QCOMPARE(test::index_difference_from_a_build(workspace), QString());
        QObject::disconnect(rows);

        value->set("Value", "12");
        rows = QObject::connect(&workspace, &LibraryWorkspace::structure_changed,
                                [] { throw std::runtime_error("rows"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::access(workspace).rebuild(ParamIndexUpdate::rebuild()));
        QObject::disconnect(rows);
        // Built all the same, the rows' failure passed on after: a build's, which the next step keeps.
        QCOMPARE(test::index_difference_from_a_build(workspace), QString());
        QVERIFY(test::access(workspace).rebuild(ParamIndexUpdate::keep()));
        QCOMPARE(test::index_difference_from_a_build(workspace), QString());
    }

    // A kept index goes on answering as a build's: another step after it keeps it again.
    void kept_index_follows_again() {
        Library first(QStringLiteral("a"));
        LibraryWorkspace workspace;
        test::adopt_libraries(workspace, {first.body});
        QVERIFY(static_cast<UndoContext&>(workspace)._move_item_xml(first.at("ae3"), first.at("afa")));
        QVERIFY(test::access(workspace).rebuild(ParamIndexUpdate::keep()));
        test::HandPaste paste;
        const ElementPtr copy = copy_with_guid(first.at("ae1"), "n1", "Ещё|Имя");
        paste.paste_item(workspace, first.at("afb"), copy);
        QVERIFY(test::access(workspace).rebuild(ParamIndexUpdate::add({copy})));
        QCOMPARE(test::index_difference_from_a_build(workspace), QString());
        // Asked for, the full build runs.
        QVERIFY(!test::access(workspace).rebuild(ParamIndexUpdate::rebuild()));
        QCOMPARE(test::index_difference_from_a_build(workspace), QString());
    }
};

QTEST_GUILESS_MAIN(TestParamIndexFollow)
#include "test_param_index_follow.moc"
