/*
 * Deleting, moving and renaming library elements is run forward and back, directly or through an
 * UndoManager, against a small tree and a recording workspace. The tree holds the elements in
 * Items containers, while the workspace keeps a separate map from an element to its parent folder;
 * the commands have to keep the two in step. The map is filled by map_tree, which comes before any
 * record is taken from it. The tests also pin down when a step is refused, what it then reports,
 * and what it still holds after its cache is released.
 */
#include "support/workspace_fixture.h"
#include "undo/delete_elements_command.h"
#include "undo/move_element_command.h"
#include "undo/rename_element_command.h"
#include "undo/undo_manager.h"

#include <QTest>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Appends an Item to the parent's Items container, which is made on first use. A folder gets no
// Content, while an element x gets x.3ds.
ElementPtr add_item(const ElementPtr& parent, const QString& caption, bool folder) {
    ElementPtr items = parent->find(u"Items");
    if (!items) {
        items = parent->sub(QStringLiteral("Items"));
        items->set(QStringLiteral("aType"), QStringLiteral("0"));
    }
    auto item = items->sub(QStringLiteral("Item"));
    item->set(QStringLiteral("Caption"), caption);
    if (!folder)
        item->set(QStringLiteral("Content"), caption + QStringLiteral(".3ds"));
    return item;
}

// Body: folder A (x, y), folder B (empty), element z.
struct Library {
    // The members initialise in the order written, and the later ones need the earlier. The body's
    // container ends up holding A, B, z, and A's holds x, y.
    ElementPtr body = Element::create(QStringLiteral("Body"));
    ElementPtr a = add_item(body, QStringLiteral("A"), true);
    ElementPtr x = add_item(a, QStringLiteral("x"), false);
    ElementPtr y = add_item(a, QStringLiteral("y"), false);
    ElementPtr b = add_item(body, QStringLiteral("B"), true);
    ElementPtr z = add_item(body, QStringLiteral("z"), false);
    // B gets its empty container here, so a test can look into it before anything has been moved
    // there.
    ElementPtr b_items = b->sub(QStringLiteral("Items"));
};

QStringList captions(const ElementPtr& container) {
    QStringList out;
    for (const auto& c : container->children())
        out << c->get(u"Caption");
    return out;
}

// The parent comes from the workspace's map, not from the tree, so the map must be filled first.
// It is the folder, not the Items element in between.
DeletionRecord record_of(test::RecordingWorkspace& window, const ElementPtr& e, const QString& kind) {
    return {e, window.parent_of(e), nullptr, kind, e->get(u"Caption").trimmed()};
}

} // namespace

class TestElementCommands : public QObject {
    Q_OBJECT
private slots:
    // Every refusal keeps its reason, so the history can say why a step did not take place; a
    // later success clears it.
    void refusals_keep_their_reason() {
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);

        DeleteElementsCommand del(&window, {record_of(window, lib.x, "item")});
        QVERIFY(del.execute());
        QVERIFY(del.undo());
        // The first undo has put x back, so a second one has nothing left to restore.
        QVERIFY(!del.undo());
        QCOMPARE(del.last_error(), QStringLiteral("Нет удалённых элементов для восстановления"));
        QVERIFY(del.execute());
        QVERIFY(del.last_error().isEmpty());
        // x is already detached by the execute just above, so running the deletion again finds
        // nothing in place.
        QVERIFY(!del.execute());
        QCOMPARE(del.last_error(), QStringLiteral("Удаляемые элементы уже не на своих местах"));

        MoveElementCommand move(&window, lib.z, lib.body, lib.b, "item");
        QVERIFY(move.execute());
        QVERIFY(!move.execute());   // already there
        QCOMPARE(move.last_error(), QStringLiteral("Перенос невозможен: элемент уже не на прежнем месте"));
        QVERIFY(move.undo());
        QVERIFY(move.last_error().isEmpty());

        // This rename is never executed; a released step must refuse undo with the same reason
        // whether it ran or not.
        RenameElementCommand rename(&window, lib.y, "y", "y2", "item");
        del.release_cache();
        move.release_cache();
        rename.release_cache();
        for (Command* released : std::initializer_list<Command*>{&del, &move, &rename}) {
            QVERIFY(!released->undo());
            QCOMPARE(released->last_error(), STEP_RELEASED);
        }
    }

    // Element steps change where elements sit and name no element whose contents they changed.
    void element_steps_change_structure() {
        Library lib;
        test::RecordingWorkspace window;
        // None of these steps is executed, and the deletion has no records: the answers depend on
        // the kind of step, not on its state.
        const DeleteElementsCommand del(&window, {});
        const MoveElementCommand move(&window, lib.z, lib.body, lib.b, "item");
        const RenameElementCommand rename(&window, lib.y, "y", "y2", "item");
        for (const Command* step : std::initializer_list<const Command*>{&del, &move, &rename}) {
            QVERIFY(step->changes_structure());
            QVERIFY(step->touched_elements().isEmpty());
        }
    }

    void move_folder_and_back() {
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);
        UndoManager manager;
        // The command is given the folders, not their containers, and finds the Items elements
        // itself.
        QVERIFY(manager.execute_command(std::make_shared<MoveElementCommand>(&window, lib.a, lib.body, lib.b, "folder")));
        QCOMPARE(captions(lib.b_items), QStringList({"A"}));
        // The two notions of parent differ: the map answers with folder B, while the element's own
        // parent is B's Items.
        QCOMPARE(window.parent_of(lib.a), lib.b);
        QCOMPARE(lib.x->parent()->parent(), lib.a);  // the subtree travels with it

        QVERIFY(manager.undo());
        // The move leaves B, z in the body, and undo appends A to them, giving B, z, A instead of
        // the first A, B, z.
        QCOMPARE(captions(lib.body->find(u"Items")), QStringList({"B", "z", "A"}));  // last, not where it was
        QVERIFY(manager.redo());
        QCOMPARE(captions(lib.b_items), QStringList({"A"}));
        QCOMPARE(manager.undo_stack().last()->get_description(), QStringLiteral("Перенос folder: A"));
    }

    void move_operation_by_type_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("moved");
        // The element is no <Item>: only the folder move accepts it.
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("item") << "item" << false;
        QTest::newRow("anything else") << "папка" << false;
    }
    void move_operation_by_type() {
        QFETCH(QString, type);
        QFETCH(bool, moved);
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);
        auto odd = Element::create(QStringLiteral("Group"));
        lib.a->find(u"Items")->append(odd);
        // The tree was mapped before this element joined it, so its parent is entered by hand,
        // again as the folder and not the container.
        static_cast<UndoContext&>(window)._set_xml_parent(odd, lib.a);
        MoveElementCommand command(&window, odd, lib.a, lib.b, type);
        QCOMPARE(command.execute(), moved);
        // After a refusal the element must still sit in A's container.
        QCOMPARE(odd->parent(), moved ? lib.b_items : lib.a->find(u"Items"));
    }

    void refused_move_is_not_recorded() {
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);
        UndoManager manager;
        // Source and target are the same folder, so the command refuses, and the manager must then
        // leave both its undo stack and its journal as they were.
        QVERIFY(!manager.execute_command(std::make_shared<MoveElementCommand>(&window, lib.x, lib.a, lib.a, "item")));
        QVERIFY(!manager.can_undo());
        QVERIFY(manager.journal().isEmpty());
        QCOMPARE(captions(lib.a->find(u"Items")), QStringList({"x", "y"}));
    }

    void descriptions_data() {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        QTest::newRow("move, no caption") << "move:item:" << "Перенос item: <item>";
        QTest::newRow("move, blank caption") << "move:folder:   " << "Перенос folder: <folder>";
        QTest::newRow("move, trimmed") << "move:item: Шкаф " << "Перенос item: Шкаф";
        QTest::newRow("rename") << "rename:folder:A" << "Переименование folder: A → B";
        QTest::newRow("delete one") << "delete:1:Шкаф" << "Удаление: Шкаф";
        QTest::newRow("delete one, no caption") << "delete:1:" << "Удаление: <элемент>";
        QTest::newRow("delete two") << "delete:2:x" << "Удаление 2 элементов";
        QTest::newRow("delete none") << "delete:0:" << "Удаление 0 элементов";
    }
    void descriptions() {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        // The made column packs kind, a second argument and a caption: delete:2:x gives delete, 2,
        // x. An empty caption still leaves a third part, as split keeps empty ones, so parts[2]
        // exists in every row.
        const QStringList parts = made.split(QLatin1Char(':'));
        auto e = Element::create(QStringLiteral("Item"));
        if (!parts[2].isEmpty())
            e->set(QStringLiteral("Caption"), parts[2]);
        std::unique_ptr<Command> command;
        if (parts[0] == QLatin1String("move")) {
            // There is no workspace and there are no folders: a description has to come from the
            // element and the type alone.
            command = std::make_unique<MoveElementCommand>(nullptr, e, nullptr, nullptr, parts[1]);
        } else if (parts[0] == QLatin1String("rename")) {
            command = std::make_unique<RenameElementCommand>(nullptr, e, parts[2], QStringLiteral("B"), parts[1]);
        } else {
            // Makes as many equal records as the number says, and none for 0, which covers the
            // wording for one, several and no elements.
            QList<DeletionRecord> records(parts[1].toInt(), DeletionRecord{e, nullptr, nullptr, "item", parts[2]});
            command = std::make_unique<DeleteElementsCommand>(nullptr, records);
        }
        QCOMPARE(command->get_description(), expected);
        command->release_cache();
        // Move and rename must keep their wording once the element is let go, so the history stays
        // readable. A deletion drops its records on release, so its text is not compared again.
        if (parts[0] != QLatin1String("delete"))
            QCOMPARE(command->get_description(), expected);
        QCOMPARE(command->get_memory_size(), 0);
        QVERIFY(command->last_error().isEmpty());
    }

    void rename_and_back() {
        Library lib;
        UndoManager manager;
        QVERIFY(manager.execute_command(std::make_shared<RenameElementCommand>(nullptr, lib.x, "x", "Новое", "item")));
        QCOMPARE(lib.x->get(u"Caption"), QStringLiteral("Новое"));
        QVERIFY(manager.undo());
        QCOMPARE(lib.x->get(u"Caption"), QStringLiteral("x"));
        QVERIFY(manager.redo());
        QCOMPARE(lib.x->get(u"Caption"), QStringLiteral("Новое"));
        // Caption was set first in add_item, before Content. Removing and adding it again would
        // put it last and change the written order of attributes.
        QCOMPARE(lib.x->attributes().first().first, QStringLiteral("Caption"));  // changed in place
    }

    void delete_and_undo_keep_identity() {
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);
        // Own references, so that the objects that come back can be compared with the ones that
        // left.
        const ElementPtr x = lib.x, y = lib.y;
        const quint64 x_id = x->id();
        auto command = std::make_shared<DeleteElementsCommand>(
            &window, QList<DeletionRecord>{record_of(window, x, "item"), record_of(window, y, "item")});
        // Another element after them, so the restored ones come back after it.
        auto w = add_item(lib.a, QStringLiteral("w"), false);
        QVERIFY(command->execute());
        QCOMPARE(captions(lib.a->find(u"Items")), QStringList({"w"}));
        QVERIFY(!x->parent());
        UndoManager manager;
        // The command has already run, so it is recorded without being executed; running it again
        // would be refused, as x and y are gone from their places.
        QVERIFY(manager.record_executed_command(command));
        window.rebuild_element_index();   // the deleted elements leave the parent map
        QVERIFY(!window.parent_of(x) && !window.parent_of(y));

        QVERIFY(manager.undo());
        const auto items = lib.a->find(u"Items");
        // Restored elements are appended in record order behind w, which was there when undo ran.
        QCOMPARE(captions(items), QStringList({"w", "x", "y"}));
        QCOMPARE(items->child(1), x);  // the same objects
        QCOMPARE(items->child(1)->id(), x_id);
        QCOMPARE(items->child(2), y);
        // The rebuild had dropped both from the map, so undo must enter their parents again as
        // well as attach them.
        QCOMPARE(window.parent_of(x), lib.a);
        QCOMPARE(window.parent_of(y), lib.a);

        QVERIFY(manager.redo());
        QCOMPARE(captions(items), QStringList({"w"}));
    }

    void delete_folder_with_its_element_data() {
        QTest::addColumn<bool>("folder_first");
        QTest::newRow("folder first") << true;
        QTest::newRow("element first") << false;
    }
    // A folder and an element inside it are deleted in one step, in either order. x must leave A
    // even when A itself is already detached, and undo must return x to A, not to the body.
    void delete_folder_with_its_element() {
        QFETCH(bool, folder_first);
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);
        QList<DeletionRecord> records{record_of(window, lib.a, "folder"), record_of(window, lib.x, "item")};
        if (!folder_first)
            std::swap(records[0], records[1]);
        DeleteElementsCommand command(&window, records);
        QVERIFY(command.execute());
        QCOMPARE(captions(lib.body->find(u"Items")), QStringList({"B", "z"}));
        QCOMPARE(captions(lib.a->find(u"Items")), QStringList({"y"}));
        QVERIFY(command.undo());
        QCOMPARE(captions(lib.body->find(u"Items")), QStringList({"B", "z", "A"}));
        // x was taken from the front of x, y and comes back behind y.
        QCOMPARE(captions(lib.a->find(u"Items")), QStringList({"y", "x"}));
    }

    void undo_into_parent_without_container() {
        Library lib;
        test::RecordingWorkspace window;
        auto direct = lib.b->sub(QStringLiteral("Item"));  // a direct child, no <Items> holds it
        // B now holds just the direct Item, so undo cannot count on finding a container.
        lib.b->remove(lib.b_items.get());
        DeleteElementsCommand command(&window, {{direct, lib.b, lib.body, "item", ""}});
        QVERIFY(command.execute());
        QCOMPARE(lib.b->childCount(), 0);
        QVERIFY(command.undo());
        // The Item is the first child again, with no Items element made to hold it.
        QCOMPARE(lib.b->child(0), direct);
        QCOMPARE(window.parent_of(direct), lib.b);
    }

    void records_without_parent_change_nothing() {
        Library lib;
        test::RecordingWorkspace window;
        // One record lacks the parent and the other the element. Both are passed over, and a step
        // that removed nothing reports failure, so there is nothing to undo either.
        DeleteElementsCommand command(&window, {{lib.x, nullptr, nullptr, "item", "x"},
                                                {nullptr, lib.a, nullptr, "item", ""}});
        QVERIFY(!command.execute());
        QCOMPARE(captions(lib.a->find(u"Items")), QStringList({"x", "y"}));
        QVERIFY(!command.undo());
    }

    void undo_attaches_only_real_removals() {
        // y has left A behind the parent map's back, so its removal finds nothing to remove.
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);
        const ElementPtr elsewhere = Element::create(QStringLiteral("Items"));
        // The tree is changed without telling the workspace, so the record for y still names A as
        // its parent.
        QVERIFY(lib.a->find(u"Items")->remove(lib.y.get()));
        elsewhere->append(lib.y);
        DeleteElementsCommand command(&window, {record_of(window, lib.x, "item"), record_of(window, lib.y, "item")});
        // One real removal, that of x, is enough for the step to succeed; undo must then restore x
        // alone.
        QVERIFY(command.execute());
        QVERIFY(command.undo());
        QCOMPARE(captions(lib.a->find(u"Items")), QStringList({"x"}));
        QCOMPARE(lib.y->parent(), elsewhere);  // left alone, never under two parents

        // Nothing removed at all: no step.
        DeleteElementsCommand none(&window, {record_of(window, lib.y, "item")});
        QVERIFY(!none.execute());
    }

    void release_drops_references() {
        Library lib;
        test::RecordingWorkspace window;
        window.map_tree(lib.body);
        DeleteElementsCommand command(&window, {record_of(window, lib.x, "item")});
        QVERIFY(command.execute());
        // Takes the map's hold on x away. With the test's own reference dropped below, the command
        // is the last owner.
        window.rebuild_element_index();   // as the window does after a deletion
        std::weak_ptr<Element> watch = lib.x;
        lib.x.reset();
        QVERIFY(!watch.expired());  // the step keeps the removed subtree alive
        command.release_cache();
        QVERIFY(command.items_data().isEmpty());
        QVERIFY(watch.expired());
        QVERIFY(!command.undo());

        MoveElementCommand move(&window, lib.y, lib.a, lib.b, "item");
        move.release_cache();
        QVERIFY(!move.element());
        // The caption was kept as text, so the step can still name y after letting go of the
        // element.
        QCOMPARE(move.get_description(), QStringLiteral("Перенос item: y"));
        QVERIFY(!move.execute());
    }
};

QTEST_GUILESS_MAIN(TestElementCommands)
#include "test_element_commands.moc"
