// The paste step over the library document alone: records, marks, description, memory, the
// refusal order and the rollbacks of the XML part. Its files are tested beside it.
#include "library/library_reader.h"
#include "library/xml_bytes.h"
#include "library/xml_parse.h"
#include "support/paste_batch_fixture.h"
#include "support/small_tree_library.h"
#include "support/workspace_fixture.h"
#include "undo/paste_elements_command.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::by_guid;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Falls back to the title attribute for a child without a Guid, so the list keeps one item per
// child and shows the order.
QStringList child_guids(const ElementPtr& container) {
    QStringList out;
    for (const ElementPtr& child : container->children())
        out << (child->hasAttribute(u"Guid") ? child->get(u"Guid") : child->get(u"title"));
    return out;
}

// The small tree library in memory, loaded into a workspace: Body, folder f3 "Пустая", the
// KRVT catalogue's <types>.
struct Library {
    // Members are initialised in the order they are declared. The root must stay first, since body
    // and types are looked up in it, and f3 is looked up in body.
    ElementPtr root = xml::parse_xml_bytes(test::small_tree_library_xml()).value();
    ElementPtr body = _find_body_in_root(root);
    ElementPtr types = root->find(u"StgContext")->find(u"types");
    ElementPtr f3 = by_guid(body, "f3");
    SourceMeta meta;

    // The body alone is handed to the workspace. The types container is reached through root,
    // outside that call.
    explicit Library(LibraryWorkspace& workspace) {
        test::adopt_libraries(workspace, {body});
        // The step's description shows this name as the target, after the arrow.
        meta.filename = QStringLiteral("Цель.xml");
    }
    // Serialises from the root, so one comparison covers both the body and the types container.
    QByteArray bytes() const { return element_bytes(*root); }
};

// A workspace whose new-element marking fails when asked to take marks away.
class UnmarkFailingWorkspace : public test::RecordingWorkspace {
public:
    // Adding marks still works while the failure is switched on. The throw comes before the base
    // class is called, so the marks are left as they were.
    void _mark_new_elem_ids(const QList<quint64>& ids, bool present) override {
        if (!present && fail_unmark)
            throw std::runtime_error("marks unavailable");
        RecordingWorkspace::_mark_new_elem_ids(ids, present);
    }
    // Off at first, so that the paste which prepares a test can set its marks. The test turns it
    // on just before the undo that has to fail.
    bool fail_unmark = false;
};

} // namespace

// HandPaste puts the elements into the document itself, and its command() then wraps what is
// already there. Such a step therefore starts in the executed state, and its first call is undo.
// Steps built straight from records that were never inserted start the other way, with execute.
class TestPasteElementsCommand : public QObject {
    Q_OBJECT
private slots:
    void insert_clamps_the_index_data() {
        QTest::addColumn<std::optional<qsizetype>>("index");
        QTest::addColumn<QStringList>("order");
        // The container holds three children, so index 10 is brought down to 3 and the new one
        // goes last.
        QTest::newRow("past the end") << std::optional<qsizetype>(10) << QStringList{"a", "b", "c", "n"};
        // A negative index is brought up to 0; it does not count from the end.
        QTest::newRow("negative") << std::optional<qsizetype>(-2) << QStringList{"n", "a", "b", "c"};
        // A record without an index appends.
        QTest::newRow("none") << std::optional<qsizetype>() << QStringList{"a", "b", "c", "n"};
        QTest::newRow("inside") << std::optional<qsizetype>(1) << QStringList{"a", "n", "b", "c"};
    }
    void insert_clamps_the_index() {
        QFETCH(std::optional<qsizetype>, index);
        QFETCH(QStringList, order);
        auto container = Element::create("Items");
        for (const char* guid : {"a", "b", "c"})
            container->sub("Item")->set("Guid", guid);
        auto added = Element::create("Item");
        added->set("Guid", "n");
        // The record lists the container, the element, the index and the element that owns the
        // container, which is null here.
        PasteElementsCommand::_insert({container, added, index, nullptr});
        QCOMPARE(child_guids(container), order);
        QVERIFY(PasteElementsCommand::_contains(container, added));
        // A null container is an error and not a silent skip. The redo rollback test at the end
        // uses such a record to make an insertion fail.
        QVERIFY_THROWS_EXCEPTION(std::exception, PasteElementsCommand::_insert({nullptr, added, 0, nullptr}));
    }

    // Identity, never equal content, and direct children only.
    void contains_and_remove_go_by_identity() {
        auto container = Element::create("Items");
        auto child = container->sub("Item");
        auto grandchild = child->sub("Item");
        // The copy has the same content but is another object, so it does not count as contained.
        QVERIFY(!PasteElementsCommand::_contains(container, child->deepCopy()));
        QVERIFY(!PasteElementsCommand::_contains(container, grandchild));
        // The refused removal must also leave the grandchild where it is, which the child count
        // after it confirms.
        QVERIFY(!PasteElementsCommand::_remove(container, grandchild));
        QCOMPARE(child->childCount(), 1);
        QVERIFY(PasteElementsCommand::_remove(container, child));
        QCOMPARE(container->childCount(), 0);
        // Removing an element that is already gone returns false. Undo depends on this answer to
        // notice that a removal did not happen.
        QVERIFY(!PasteElementsCommand::_remove(container, child));
    }

    void description_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("description");
        // Sources are joined with a comma and a space. The rows after this one cover the fixed
        // words used when there is no source or no target name.
        QTest::newRow("two sources") << 3 << QStringList{"A", "B"} << "T" << "Вставка 3 элемент(ов): A, B → T";
        QTest::newRow("no source") << 1 << QStringList{} << "T" << "Вставка 1 элемент(ов): буфер → T";
        QTest::newRow("no target name") << 2 << QStringList{"A"} << ""
                                        << "Вставка 2 элемент(ов): A → целевая библиотека";
    }
    void description() {
        QFETCH(int, items);
        QFETCH(QStringList, sources);
        QFETCH(QString, target);
        QFETCH(QString, description);
        test::RecordingWorkspace workspace;
        // The description needs just the number of records, so the containers and elements here
        // are empty and belong to no document.
        QList<PasteRecord> records;
        for (int i = 0; i < items; ++i)
            records.append({Element::create("Items"), Element::create("Item"), 0, nullptr});
        PasteElementsCommand command(&workspace, records, {}, {}, {}, QString(), false, sources, target);
        QCOMPARE(command.get_description(), description);
        QCOMPARE(command.target_path(), QString());
        // Releasing the cache drops the records, so the count falls to 0, while the source and
        // target names stay.
        command.release_cache();
        // The number is replaced together with the word after it, so a digit elsewhere in the text
        // could not be changed by mistake.
        QCOMPARE(command.get_description(), QString(description).replace(QString::number(items) + " элемент", "0 элемент"));
        QCOMPARE(command.get_memory_size(), 0);
    }

    // A folder is one record; its marks cover it and every element inside, and go and come back
    // with undo and redo.
    void marks_cover_a_pasted_folder() {
        test::RecordingWorkspace workspace;
        Library lib(workspace);
        test::HandPaste paste;
        auto folder = paste.paste_item(workspace, lib.f3,
                                       test::pasted_folder("pf", "Новая", {test::pasted_element("p1", "Один"),
                                                                           test::pasted_element("p2", "Два")}));
        // Three marks are expected for a single record: the folder and its two elements. The
        // target folder f3 is not among them.
        const QSet<quint64> ids{folder->id(), by_guid(folder, "p1")->id(), by_guid(folder, "p2")->id()};
        QCOMPARE(workspace._new_elem_ids(), ids);
        auto command = paste.command(workspace, lib.meta);
        // The count is of records, so a folder with two elements inside is described as 1.
        QCOMPARE(command->get_description(), "Вставка 1 элемент(ов): Источник.libx → Цель.xml");
        QVERIFY(command->undo());
        QVERIFY(workspace._new_elem_ids().isEmpty());
        QVERIFY(command->execute());
        QCOMPARE(workspace._new_elem_ids(), ids);
    }

    void memory_is_the_serialised_batch_and_the_file_bytes() {
        test::RecordingWorkspace workspace;
        Library lib(workspace);
        test::HandPaste paste;
        auto a = paste.paste_item(workspace, lib.f3, test::pasted_element("p1", "Один"));
        auto b = paste.paste_item(workspace, lib.body, test::pasted_element("p2", "Два"));
        auto type = paste.paste_type(lib.types, "C");
        // Counted at its raw length, 1000 bytes, on top of the serialised elements.
        paste.add_asset("Content/Один.3ds", QByteArray(1000, 'x'));
        auto command = paste.command(workspace, lib.meta);
        // The pasted type counts towards memory as well, although the description leaves types
        // out.
        const qint64 xml = element_bytes(*a).size() + element_bytes(*b).size() + element_bytes(*type).size();
        QCOMPARE(command->get_memory_size(), xml + 1000);
        // Afresh at each call: a grown element weighs more.
        a->set("Caption", QString(500, 'y'));
        // Caption grew by hundreds of characters after the step was built, so a size worked out
        // once in the constructor would be too small here.
        QCOMPARE(command->get_memory_size(), element_bytes(*a).size() + element_bytes(*b).size() +
                                                 element_bytes(*type).size() + 1000);

        // A batch may consist of files alone; its size is then exactly theirs.
        PasteElementsCommand files_only(&workspace, {}, {}, {}, {{"Content/a.3ds", QByteArray(1000, 'z')}}, "", false, {}, "");
        QCOMPARE(files_only.get_memory_size(), 1000);
        PasteElementsCommand nothing(&workspace, {}, {}, {}, {}, "", false, {}, "");
        QCOMPARE(nothing.get_memory_size(), 0);
    }

    // Undo takes out exactly the pasted copies, types and parent entries; redo puts them back at
    // their places; cycles give the same document each time.
    void undo_and_redo_through_the_history() {
        test::RecordingWorkspace workspace;
        Library lib(workspace);
        // Taken before anything is pasted, because HandPaste changes the document at once.
        const QByteArray before = lib.bytes();
        test::HandPaste paste;
        auto a = paste.paste_item(workspace, lib.f3, test::pasted_element("p1", "Один"));
        // The second element goes into another container than the first, so undo and redo have to
        // follow each record's own container.
        auto b = paste.paste_item(workspace, lib.body, test::pasted_element("p2", "Два"));
        paste.paste_type(lib.types, "C");
        paste.paste_type(lib.types, "D");
        const QByteArray after = lib.bytes();
        // A reference to the workspace's own history, so it shows the stacks as they stand after
        // each later undo or redo.
        const UndoManager& history = workspace.undo_manager();
        QVERIFY(workspace.record_executed_command(paste.command(workspace, lib.meta)));
        // Two elements and two types were pasted, and the description counts the elements alone.
        QCOMPARE(history.journal().last().description, "Вставка 2 элемент(ов): Источник.libx → Цель.xml");

        // Repeating the cycle would bring out places that drift or entries left behind by an
        // earlier round.
        for (int cycle = 0; cycle < 3; ++cycle) {
            QVERIFY(workspace.undo());
            QCOMPARE(lib.bytes(), before);
            // The entry must go with the element, or a look-up would still name a parent for
            // something no longer in the document.
            QVERIFY(!workspace._xml_parent_by_id().contains(a->id()));
            QVERIFY(!workspace._xml_parent_by_id().contains(b->id()));
            QVERIFY(workspace._new_elem_ids().isEmpty());
            QVERIFY(workspace.redo());
            QCOMPARE(lib.bytes(), after);
            QCOMPARE(workspace.parent_of(a), lib.f3);
            QCOMPARE(workspace.parent_of(b), lib.body);
            // The marks cover the two elements and not the types C and D.
            QCOMPARE(workspace._new_elem_ids(), (QSet<quint64>{a->id(), b->id()}));
            QVERIFY(history.undo_stack().last()->last_error().isEmpty());
        }
    }

    // Each refusal changes nothing and leaves the step where it was, to be tried again.
    void refusals_come_in_order_and_change_nothing() {
        test::RecordingWorkspace workspace;
        Library lib(workspace);
        test::HandPaste paste;
        auto a = paste.paste_item(workspace, lib.f3, test::pasted_element("p1", "Один"));
        auto b = paste.paste_item(workspace, lib.f3, test::pasted_element("p2", "Два"));
        auto command = paste.command(workspace, lib.meta);
        const UndoManager& history = workspace.undo_manager();
        QVERIFY(workspace.record_executed_command(command));

        // Moved by a change outside the history: the batch is no longer where it was pasted.
        lib.body->find(u"Items")->append(b);
        const QByteArray moved = lib.bytes();
        // The element b now sits in the body's container and not in the one its record names, so
        // the step refuses before it touches a.
        QVERIFY(!workspace.undo());
        QCOMPARE(command->last_error(), PASTE_BATCH_CHANGED);
        QCOMPARE(lib.bytes(), moved);
        // A refused step stays on the undo stack, which is what lets the same undo succeed once b
        // is back.
        QCOMPARE(history.undo_stack().size(), 1);
        // Put back in the same container at another place: intact again.
        lib.f3->find(u"Items")->insert(0, b);
        // The check asks whether each element is in its container, not at which index: b was
        // pasted after a and now stands first.
        QVERIFY(workspace.undo());
        QVERIFY(command->last_error().isEmpty());
        // Called on the command itself, so the history's stacks are not involved. The elements are
        // already out of their containers, and the step gives the same refusal as for a moved one.
        QVERIFY(!command->undo());
        QCOMPARE(command->last_error(), PASTE_BATCH_CHANGED);

        // One element already back in its container: nothing is inserted.
        lib.f3->find(u"Items")->append(a);
        const QByteArray one_back = lib.bytes();
        // Inserting now would handle a twice, so one element found in place is enough to refuse
        // the whole redo.
        QVERIFY(!workspace.redo());
        QCOMPARE(command->last_error(), PASTE_ALREADY_IN_TARGET);
        QCOMPARE(lib.bytes(), one_back);
        QCOMPARE(history.redo_stack().size(), 1);
        // With a taken out again nothing is in the way, and the step still on the redo stack can
        // run.
        a->detach();
        QVERIFY(workspace.redo());

        command->release_cache();
        QVERIFY(!command->undo());
        QCOMPARE(command->last_error(), PASTE_UNAVAILABLE);
        // The elements are back in the document at this point, yet the answer is that the step is
        // unavailable and not that they are already in the target.
        QVERIFY(!command->execute());
        QCOMPARE(command->last_error(), PASTE_UNAVAILABLE);
        QCOMPARE(command->get_description(), "Вставка 0 элемент(ов): Источник.libx → Цель.xml");
    }

    // The same element twice in the batch: the second removal finds it gone, and every removed
    // node goes back at its place.
    void undo_rolls_back_a_failed_removal() {
        test::RecordingWorkspace workspace;
        Library lib(workspace);
        test::HandPaste paste;
        auto a = paste.paste_item(workspace, lib.f3, test::pasted_element("p1", "Один"));
        paste.paste_item(workspace, lib.f3, test::pasted_element("p2", "Два"));
        paste.paste_type(lib.types, "C");
        // The document holds a once while the batch names it twice. Both records pass the check
        // made beforehand, since a is in its container, so the failure comes in the middle of the
        // removals.
        paste.items.append(paste.items.first());
        const QByteArray pasted = lib.bytes();
        auto command = paste.command(workspace, lib.meta);
        QVERIFY(!command->undo());
        // This error, and not PASTE_BATCH_CHANGED, shows that the removals had begun and were
        // rolled back.
        QCOMPARE(command->last_error(), PASTE_UNDO_FAILED);
        // Equal bytes mean that p1, p2 and the type are back at their exact places, not merely
        // somewhere in their containers.
        QCOMPARE(lib.bytes(), pasted);
        QCOMPARE(workspace.parent_of(a), lib.f3);
    }

    // A failure after the parent entries were dropped: they and the marks come back with the XML,
    // so look-ups find the elements the document holds again.
    void undo_rollback_restores_parents_and_marks() {
        UnmarkFailingWorkspace workspace;
        Library lib(workspace);
        test::HandPaste paste;
        auto a = paste.paste_item(workspace, lib.f3, test::pasted_element("p1", "Один"));
        auto b = paste.paste_item(workspace, lib.body, test::pasted_element("p2", "Два"));
        paste.paste_type(lib.types, "C");
        const QByteArray pasted = lib.bytes();
        auto command = paste.command(workspace, lib.meta);
        // Switched on after the paste and the building of the step, so the first call to meet the
        // failure is the undo.
        workspace.fail_unmark = true;
        QVERIFY(!command->undo());
        QCOMPARE(command->last_error(), PASTE_UNDO_FAILED);
        QCOMPARE(lib.bytes(), pasted);
        QCOMPARE(workspace.parent_of(a), lib.f3);
        QCOMPARE(workspace.parent_of(b), lib.body);
        QCOMPARE(workspace._new_elem_ids(), (QSet<quint64>{a->id(), b->id()}));
        workspace.fail_unmark = false;
        // The failed attempt left the step usable: once the cause is gone, the same undo goes
        // through.
        QVERIFY(command->undo());
    }

    // A record that cannot be inserted (the third of five): every type and element the call put in
    // goes out again.
    void redo_rolls_back_a_failed_insertion() {
        test::RecordingWorkspace workspace;
        Library lib(workspace);
        QList<PasteRecord> items;
        const ElementPtr container = lib.f3->find(u"Items");
        // Nothing is inserted in this loop, so childCount() stays the same and the indexes run
        // upwards from the end: with n children present they are n, n + 1 and so on.
        for (int i = 0; i < 5; ++i)
            items.append({container, test::pasted_element(QStringLiteral("p%1").arg(i), "x"), container->childCount() + i,
                          lib.f3});
        // This has to be changed before the command is built from the list. The records p0 and p1
        // ahead of it are valid, so there is something to take out again when the third fails.
        items[2].container = nullptr;
        auto type = Element::create("Item");
        PasteElementsCommand command(&workspace, items, {{lib.types, type, lib.types->childCount(), nullptr}}, {}, {}, "",
                                     false, {}, "T");
        // The command has not run yet, so this is the document in its undone state, and a failed
        // execute must return to it.
        const QByteArray undone = lib.bytes();
        QVERIFY(!command.execute());
        QCOMPARE(command.last_error(), PASTE_REDO_FAILED);
        QCOMPARE(lib.bytes(), undone);
        // p0 comes before the failing record, so an entry for it would mean the rollback cleaned
        // the XML but not the parent look-up.
        QVERIFY(!workspace._xml_parent_by_id().contains(items[0].element->id()));
        QVERIFY(workspace._new_elem_ids().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPasteElementsCommand)
#include "test_paste_elements_command.moc"
