// The workspace's library set and its element index, over libraries read from disk.
#include "app/error.h"
#include "app/progress_sink.h"
#include "files/file_failure_text.h"
#include "library/save_guard.h"
#include "library/xml_element_pool.h"
#include "params/property_order.h"
#include "support/file_bytes.h"
#include "support/index_comparison.h"
#include "support/item_builder.h"
#include "support/ordinary_user.h"
#include "support/paste_batch_fixture.h"
#include "support/small_tree_library.h"
#include "support/synthetic_library.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/unwritten_lines.h"
#include "tables/import_record.h"
#include "tables/param_import.h"
#include "undo/param_index_update.h"
#include "undo/rename_element_command.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// Gives the workspace one undoable step by renaming its first listed item to "x". At least one
// item must be loaded, since first() has no meaning on an empty list. A refused command aborts the
// run through qFatal: a QVERIFY in a helper would only return from the helper and let the test go
// on without its step.
void record_a_step(LibraryWorkspace& ws) {
    const ElementPtr e = ws.all_items().first();
    if (!ws.execute_command(
            std::make_shared<RenameElementCommand>(&ws, e, e->get(u"Caption"), QStringLiteral("x"), "item")))
        qFatal("step not recorded");
}

// A small library of that name (.xml or .libx) in root/real, opened as root/view/<name>, a link to it.
bool write_linked_library(const QString& root, const QString& name) {
    // mkpath also makes the folders on the way, so root/view exists for the link below to stand
    // in. A folder already there counts as success.
    if (!QDir().mkpath(root + "/real") || !QDir().mkpath(root + "/view/Content"))
        return false;
    const QString real = root + "/real/" + name;
    SyntheticLibraryOptions options;
    options.elements = 3;
    // The suffix picks the writer: "lib.libx" becomes an archive of three elements, "lib.xml" the
    // small tree library. The options matter to the archive only.
    const bool written = name.endsWith(u".libx") ? write_synthetic_libx(real, options) : write_small_tree_library(real);
    // The link's target is relative and is resolved from the link's own folder: from root/view,
    // "../real/lib.xml" leads to root/real/lib.xml. No link is made when the library was not
    // written.
    return written && QFile::link("../real/" + name, root + "/view/" + name);
}

} // namespace

// The test functions share one temporary folder that lives as long as the test object, and each
// loads its own workspace. Tests and data rows that use the same file name write the file again
// before they read it. The one test that closes folders and breaks links works in a separate
// temporary folder, so it cannot disturb the others.
class TestLibraryWorkspace : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Writes the small tree library under the given name and returns its path. Much of what
    // follows relies on its shape: three elements e1 to e3 and four folders f1 to f4, with e1 and
    // f2 inside f1, and e2 inside f2. A failed write aborts the run, as a helper that returns a
    // path cannot fail the test by itself.
    QString small(const QString& name) {
        const QString path = dir.filePath(name);
        if (!write_small_tree_library(path))
            qFatal("not written");
        return path;
    }

private slots:
    // Saves keep their backups here, never in the home folder.
    void initTestCase() { qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8()); }

    void index_follows_the_xml() {
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, small("pipes.xml")));
        // Folders excluded, in tree order: a folder shows before the elements beside it.
        QCOMPARE(guids_of(ws.all_items()), (QStringList{"e2", "e1", "e3"}));
        // Seven Guids are the three elements and the four folders: the look-up holds folders too,
        // though all_items leaves them out.
        QCOMPARE(ws.guid_to_element().size(), 7);
        const ElementPtr body = ws.bodies().first();
        QCOMPARE(ws._xml_parent_by_id().value(ws.guid_to_element().value("f1")->id()), body);
        // The recorded parent is the folder, not the <Items> container between the two: in the XML
        // e2 stands in the Items of f2, yet the index names f2 as its parent. The map is keyed by
        // the element's id.
        QCOMPARE(ws._xml_parent_by_id().value(ws.guid_to_element().value("e2")->id()), ws.guid_to_element().value("f2"));
        QCOMPARE(ws.guid_to_path("e2"), QStringLiteral("pipes.xml > Папка A > Вложенная > Элемент 2"));
        QCOMPARE(ws.guid_to_path("f4"), QStringLiteral("pipes.xml > Пустая > Ещё пустая"));
        // An unknown Guid gives an empty path, not a failure.
        QCOMPARE(ws.guid_to_path("nope"), QString());

        // Paths are read from the parent links when asked, so a rename shows at once.
        ws.guid_to_element().value("f1")->set(QStringLiteral("Caption"), QStringLiteral("A2"));
        // The caption was set on the element itself, with no rebuild in between, so "A2" can
        // appear only if the path is put together from the attributes at the time of the call.
        QCOMPARE(ws.guid_to_path("e1"), QStringLiteral("pipes.xml > A2 > Элемент 1"));
    }

    // Each change the history does not record writes and is followed in one call: the signal its
    // kind calls for, with the indexes brought along as a build over the changed documents would
    // have them, and no step in the history.
    void unrecorded_changes_are_written_and_followed_data() {
        // The first column picks the branch that makes the change. The second names the one signal
        // that must come; the other two watched signals must stay silent.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("signal");
        QTest::newRow("KRVT type") << "type" << "parameters";
        QTest::newRow("no KRVT type") << "no type" << "parameters";
        QTest::newRow("library name") << "library name" << "library";
        QTest::newRow("new folder") << "folder" << "structure";
        QTest::newRow("imported elements") << "import" << "structure";
        QTest::newRow("property order") << "order" << "parameters";
    }
    void unrecorded_changes_are_written_and_followed() {
        QFETCH(QString, change);
        QFETCH(QString, signal);
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, small("pipes.xml")));
        const ElementPtr body = ws.bodies().first();
        const ElementPtr e1 = ws.guid_to_element().value("e1");
        const ElementPtr props = e1->find(u"Properties") ? e1->find(u"Properties") : e1->sub(QStringLiteral("Properties"));
        // The two properties go in as length, then width. The "order" row later asks for width
        // before length, so it has something to move.
        for (const auto& [name, value] : {std::pair{"Г|Длина", "5"}, std::pair{"Г|Ширина", "3"}}) {
            const ElementPtr prop = xml::Element::create(QStringLiteral("Property"));
            prop->set(QStringLiteral("Name"), QString::fromUtf8(name));
            prop->set(QStringLiteral("Value"), QString::fromUtf8(value));
            props->append(prop);
        }
        // The properties were appended straight to the XML, so the parameter index has to be
        // rebuilt to know them. This is done before the spies are attached, so that nothing
        // emitted during the set-up is counted.
        test::access(ws).rebuild_parameter_index();
        QSignalSpy parameters(&ws, &LibraryWorkspace::parameters_changed);
        QSignalSpy structure(&ws, &LibraryWorkspace::structure_changed);
        QSignalSpy renamed(&ws, &LibraryWorkspace::library_renamed);
        QList<ElementPtr> changed{e1};
        // Declared outside the branches because the import takes its address: the record has to
        // stay alive for the whole call.
        tables::ImportedElementData record;
        if (change == u"type") {
            ws.set_element_type({e1}, 2);
            QCOMPARE(e1->get(u"Type"), QStringLiteral("2"));
        } else if (change == u"no type") {
            ws.set_element_type({e1}, std::nullopt);
            QVERIFY(!e1->hasAttribute(u"Type"));
        } else if (change == u"library name") {
            ws.rename_library(body, QStringLiteral("Новое имя"));
            QCOMPARE(body->get(u"Caption"), QStringLiteral("Новое имя"));
            changed = {body};
        } else if (change == u"folder") {
            // The new folder gets a Guid of its own and is in both the look-up and the parent map
            // when the call returns, without a rebuild asked for by the caller.
            const ElementPtr folder = ws.add_folder(ws.guid_to_element().value("f3"), QStringLiteral("Новая"));
            QCOMPARE(folder->get(u"Caption"), QStringLiteral("Новая"));
            QVERIFY(!folder->get(u"Guid").isEmpty());
            QCOMPARE(ws.guid_to_element().value(folder->get(u"Guid")), folder);
            QCOMPARE(ws._xml_parent_by_id().value(folder->id()), ws.guid_to_element().value("f3"));
        } else if (change == u"import") {
            record.name = QStringLiteral("Импортированный");
            record.guid = QStringLiteral("n1");
            // The path is split at the backslash and followed from the library's body. "Папка A"
            // is the folder already there, while "Новая ветка" is made on the way, which gives the
            // four-part path checked below.
            record.lib_path = QStringLiteral("Папка A\\Новая ветка");
            const auto imported = ws.add_imported_elements({&record}, body, {}, ws.sources().first(), nullptr);
            QCOMPARE(imported.added, 1);
            QVERIFY(imported.not_copied.isEmpty());
            QCOMPARE(ws.guid_to_path("n1"), QStringLiteral("pipes.xml > Папка A > Новая ветка > Импортированный"));
        } else {
            // The wanted order is the reverse of the one the properties were appended in.
            const QList<OrderEntry> order{{ORDER_KIND_NAME, QStringLiteral("Г|Ширина"), QStringLiteral("Г")},
                                          {ORDER_KIND_NAME, QStringLiteral("Г|Длина"), QStringLiteral("Г")}};
            const ElementPtr e3 = ws.guid_to_element().value("e3");
            // Two elements are passed but one is counted: the result tells how many were really
            // reordered, not how many were looked at.
            const auto applied = ws.apply_property_order({e1, e3}, OrderPositions(order), false, nullptr);
            QCOMPARE(applied.reordered, 1);
            QVERIFY(!applied.cancelled);
            QCOMPARE(ws.params().item_props.find("e1")->keys().at(1), QStringLiteral("Г|Ширина"));
        }
        // Of the three counts exactly one is 1 and two are 0, so a change told twice, or through
        // two signals, fails here as surely as one not told.
        QCOMPARE(parameters.count(), signal == u"parameters" ? 1 : 0);
        QCOMPARE(structure.count(), signal == u"structure" ? 1 : 0);
        QCOMPARE(renamed.count(), signal == u"library" ? 1 : 0);
        // The signal carries the elements it concerns: a view that refreshes only these must find
        // e1 in the list, and nothing else.
        if (signal == u"parameters")
            QCOMPARE(parameters.first().first().value<QList<ElementPtr>>(), changed);
        if (signal == u"library")
            QCOMPARE(renamed.first().first().value<ElementPtr>(), body);
        // A re-index keeps what a build would drop; the reordered element's own keys are checked above.
        if (change != u"order")
            QCOMPARE(index_difference_from_a_build(ws), QString());
        // These changes go past the undo history, so the journal stays empty even though the
        // documents have changed.
        QVERIFY(ws.undo_manager().journal().isEmpty());
    }

    // A view that throws while it is told of a change leaves the documents as the change left them,
    // the element and parameter indexes as a build over them has them and the filter pruned to
    // them; its failure passes on once they are.
    void a_view_that_throws_leaves_the_indexes_right_data() {
        // Each row reaches the views by a different path: structure, parameters, the loaded set
        // and undo. The checks after the failure are nearly the same for them.
        QTest::addColumn<QString>("change");
        QTest::newRow("new folder") << "folder";
        QTest::newRow("imported elements") << "import";
        QTest::newRow("XLSX import") << "xlsx";
        QTest::newRow("property order") << "order";
        QTest::newRow("disconnected library") << "disconnect";
        QTest::newRow("deletion undone") << "undo";
    }
    void a_view_that_throws_leaves_the_indexes_right() {
        QFETCH(QString, change);
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, small("views.xml")));
        const ElementPtr body = ws.bodies().first();
        const ElementPtr e1 = ws.guid_to_element().value("e1");
        const ElementPtr e2 = ws.guid_to_element().value("e2");
        const ElementPtr props = e1->find(u"Properties") ? e1->find(u"Properties") : e1->sub(QStringLiteral("Properties"));
        for (const char* name : {"Г|Длина", "Г|Ширина"}) {
            const ElementPtr prop = xml::Element::create(QStringLiteral("Property"));
            prop->set(QStringLiteral("Name"), QString::fromUtf8(name));
            prop->set(QStringLiteral("Value"), QStringLiteral("5"));
            props->append(prop);
        }
        test::access(ws).rebuild_parameter_index();
        // Reading alone does not add the library to the workspace. Just the "disconnect" row adds
        // it below, and then drops it again by its body.
        const LibraryRead other = LibraryWorkspace::read_library(small("other.xml"));
        if (change == u"disconnect")
            ws.add_library(other.meta);
        // The deletion is made before the throwing views are connected, so it succeeds quietly and
        // it is its undo that meets the failure. The record names the element, its parent folder,
        // the body, the kind and the caption.
        if (change == u"undo")
            QVERIFY(ws.delete_elements({{e2, ws.guid_to_element().value("f2"), body, QStringLiteral("item"), QStringLiteral("Элемент 2")}}));
        // The filter starts with every listed item, so whatever a change takes out of the index
        // has to be pruned from the filter as well.
        ws.set_filter({ws.all_items()});

        int thrown = 0;
        // Throws on the first signal to arrive, whichever of the three it is, and lets later ones
        // pass. The counter goes up on each arrival, so it also shows whether a further signal was
        // sent after the failure.
        const auto throw_once = [&] {
            if (thrown++ == 0)
                throw Error(QStringLiteral("вид сломан"));
        };
        connect(&ws, &LibraryWorkspace::structure_changed, this, throw_once);
        connect(&ws, &LibraryWorkspace::parameters_changed, this, throw_once);
        connect(&ws, &LibraryWorkspace::elements_inserted, this, throw_once);
        tables::ImportedElementData record;
        record.name = QStringLiteral("Импортированный");
        record.guid = QStringLiteral("n1");
        // A parameter of its own makes the imported element matter to the parameter index too, not
        // just to the element index.
        record.custom_params = {{QStringLiteral("Г"), {{QStringLiteral("Длина"), QString(), QStringLiteral("7")}}}};
        try {
            if (change == u"folder") {
                ws.add_folder(body, QStringLiteral("Новая"));
            } else if (change == u"import") {
                ws.add_imported_elements({&record}, body, {}, ws.sources().first(), nullptr);
            } else if (change == u"xlsx") {
                // A plan of one operation built by hand, with no table read: it points at e1 and
                // its first property and carries the old value "5" and the new value "6".
                tables::ImportPlan plan;
                tables::ImportOp op;
                op.op = tables::ImportOp::Kind::Update;
                op.elem = e1;
                op.prop = props->children().first();
                op.old_value = QStringLiteral("5");
                op.new_value = QStringLiteral("6");
                plan.ops = {op};
                ws.apply_parameter_import(plan, nullptr);
            } else if (change == u"order") {
                const QList<OrderEntry> order{{ORDER_KIND_NAME, QStringLiteral("Г|Ширина"), QStringLiteral("Г")},
                                              {ORDER_KIND_NAME, QStringLiteral("Г|Длина"), QStringLiteral("Г")}};
                ws.apply_property_order({e1}, OrderPositions(order), false, nullptr);
            } else if (change == u"disconnect") {
                ws.disconnect_library(other.body);
            } else {
                ws.undo();
            }
            // Reached only if the call returned normally. A swallowed failure is thus a failed
            // test, even when the indexes are right.
            QFAIL("the view's failure was not passed on");
        } catch (const Error& e) {
            // The text is compared so that an Error raised by the change itself cannot pass for
            // the view's.
            QCOMPARE(e.message(), QStringLiteral("вид сломан"));
        }
        // One arrival in all: the connected signals were not sent a second time after the view had
        // thrown.
        QCOMPARE(thrown, 1);

        // The failure of a view does not take the change back: the imported element stays in the
        // look-up, the library stays disconnected and the undone deletion stays undone.
        if (change == u"import")
            QVERIFY(ws.guid_to_element().contains("n1"));
        if (change == u"disconnect")
            QCOMPARE(ws.bodies(), QList<ElementPtr>{body});
        if (change == u"undo")
            QCOMPARE(ws.guid_to_element().value("e2"), e2);
        // Indexes built from nothing over the same documents are the yardstick. Items are compared
        // as an ordered list of Guids, the look-up also by the element each Guid leads to.
        ElementIndex built;
        built.build(ws.libraries_to_show());
        QCOMPARE(guids_of(ws.all_items()), guids_of(built.all_items()));
        QCOMPARE(ws.guid_to_element(), built.guid_to_element());
        ParamIndex params;
        params._build_indexes(ws.all_items(), {});
        // A re-index keeps the emptied buckets a build drops: the elements' records stand for it.
        if (change == u"xlsx" || change == u"order") {
            // For these two rows just the records of e1 are compared: first its keys, in order,
            // since both sides are vectors, and then what is stored under each key.
            const std::vector<QString> keys = params.item_props.find("e1")->keys();
            QVERIFY(ws.params().item_props.find("e1")->keys() == keys);
            for (const QString& name : keys)
                QVERIFY(ws.params().find_triples("e1", name) == params.find_triples("e1", name));
        } else
            QCOMPARE(index_difference(ws.params(), params), QString());
        // An element left in the filter but gone from the index would be a row the views can no
        // longer place.
        for (const ElementPtr& e : ws.filtered_elements())
            QVERIFY(built.all_items().contains(e));
    }

    // The filter is set as a whole; a rebuild keeps the elements still shown, each once, in its
    // order, with its conditions. Every change is signalled; an empty filter has nothing to prune.
    void filter_is_set_whole_and_pruned_by_a_rebuild() {
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, small("filter.xml")));
        const ElementPtr e1 = ws.guid_to_element().value("e1");
        const ElementPtr e2 = ws.guid_to_element().value("e2");
        const ElementPtr e3 = ws.guid_to_element().value("e3");
        QSignalSpy changed(&ws, &LibraryWorkspace::filter_changed);
        const QList<FilterCondition> conditions{{"Г|Длина", "equals", "1", "", "any"}};
        // The list is taken as given: five entries, with e3 twice and a null among them. Tidying
        // is left to the rebuild below, which must therefore cope with both.
        ws.set_filter({{e3, e2, nullptr, e1, e3}, conditions, false});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(ws.filtered_elements().size(), 5);

        // Taken straight out of the XML, so the workspace learns of it only at the rebuild. The
        // local e2 pointer keeps the element itself alive.
        ws.guid_to_element().value("f2")->find(u"Items")->remove(e2.get());
        test::access(ws).rebuild(ParamIndexUpdate::rebuild());
        QCOMPARE(changed.size(), 2);
        // Of e3, e2, null, e1, e3 the rebuild drops e2 as no longer shown, the null and the second
        // e3. What is left keeps its order: e3, then e1.
        QCOMPARE(guids_of(ws.filtered_elements()), (QStringList{"e3", "e1"}));
        QVERIFY(ws.last_filter_conditions());
        QCOMPARE(*ws.last_filter_conditions(), conditions);
        QVERIFY(!ws.last_filter_use_and_logic());

        // Setting an empty filter also puts its conditions back to "none" and its logic back to
        // AND, which had been false until here.
        ws.set_filter({});
        QCOMPARE(changed.size(), 3);
        QVERIFY(!ws.last_filter_conditions());
        QVERIFY(ws.last_filter_use_and_logic());
        // The count stays at 3: with an empty filter the rebuild finds nothing to prune and sends
        // no filter_changed.
        test::access(ws).rebuild(ParamIndexUpdate::rebuild());
        QCOMPARE(changed.size(), 3);
    }

    // A chain of 3000 items, each in the Items of the one before, so the XML is about twice as
    // deep. Both the indexing and the climb from the last item to the body have to manage that
    // depth.
    void paths_of_blank_captions_and_deep_nesting() {
        QString xml = QStringLiteral("<Stg><Body><Items>");
        const int depth = 3000;
        for (int i = 0; i < depth; ++i)
            xml += QStringLiteral("<Item Guid=\"%1\" Caption=\"%2\"><Items>").arg(i).arg(i == 1 ? QString() : "x");
        for (int i = 0; i < depth; ++i)
            xml += QStringLiteral("</Items></Item>");
        xml += QStringLiteral("</Items></Body></Stg>");
        LibraryWorkspace ws;
        adopt_libraries(ws, {body_of(xml)});
        QCOMPARE(ws.guid_to_element().size(), depth);
        QCOMPARE(ws.guid_to_path("2"), QStringLiteral("Библиотека > x > 1 > x"));   // blank caption: the Guid
        // The path of the last item has the library and 3000 items in it, 3001 parts, hence 3000
        // separators.
        QCOMPARE(ws.guid_to_path(QString::number(depth - 1)).count(QStringLiteral(" > ")), depth);
    }

    void named_sets_and_derived_lists() {
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, small("one.xml")));
        // With a single library loaded there is no named set and the optional is empty; callers
        // that need a name in any case use libraries_to_show, which gives the file name even then.
        QVERIFY(!ws.bodies_with_names());
        QCOMPARE(ws.libraries_to_show().first().second, QStringLiteral("one.xml"));

        QSignalSpy replaced(&ws, &LibraryWorkspace::libraries_replaced);
        const LibraryRead second = LibraryWorkspace::read_library(small("two.xml"));
        test::access(ws).append_library(second.meta);
        QCOMPARE(replaced.size(), 1);
        const auto named = ws.bodies_with_names();
        QVERIFY(named);
        QCOMPARE(named->size(), 2);
        // Each body comes with the name of its file, in the order the libraries were loaded.
        QCOMPARE((*named)[1], (BodyWithName{second.body, QStringLiteral("two.xml")}));
        QCOMPARE(ws.bodies(), (QList<ElementPtr>{ws.sources()[0]->body, second.body}));
        // The look-up by path returns the very record that was appended, as the pointers are
        // compared.
        QCOMPARE(ws.source_for_path(dir.filePath("two.xml")), second.meta);
    }

    void replacement_drops_what_belonged_to_the_replaced_set() {
        LibraryWorkspace ws;
        const QString a = small("a.xml");
        QVERIFY(load_library_file(ws, a));
        record_a_step(ws);
        // Two staged files tell the cases apart: this one is meant for the library about to be
        // replaced, the next for an archive that is not in the set. Only the first may be dropped.
        test::access(ws).stage_pending_files({{QStringLiteral("/tmp/m.3ds"), QStringLiteral("Content/m.3ds"), a}});
        test::access(ws).stage_pending_files({{QStringLiteral("/tmp/n.3ds"), QStringLiteral("Content/n.3ds"), QStringLiteral("/other.libx")}});
        static_cast<UndoContext&>(ws)._mark_new_elem_ids({ws.all_items().first()->id()}, true);

        const LibraryRead b = LibraryWorkspace::read_library(small("b.xml"));
        // The swap just exchanges the sets and hands the old one back. Steps, staged files and
        // marks of the old set go in finish_replacement, which needs that returned set to know
        // what belonged to it.
        const LibrarySet previous = test::access(ws).swap_library_set({{b.meta}, false, b.meta->path});
        // Until the views are rebuilt the old set can still come back untouched.
        QVERIFY(ws.undo_manager().can_undo());
        const ReplacementReport report = test::access(ws).finish_replacement(previous, QStringLiteral("Загружена другая библиотека"));
        QCOMPARE(report.replaced, previous.sources);
        QCOMPARE(report.dropped_pending_files, 1);
        // The file staged for /other.libx is the one left, because its library was not among those
        // replaced.
        QCOMPARE(ws.pending_libx_files().size(), 1);
        QVERIFY(!ws.undo_manager().can_undo());
        QVERIFY(ws._new_elem_ids().isEmpty());
    }

    // One call puts the new set in place, rebuilds every index with the filter cleared and lets the
    // old set go with its steps and staged files; the views learn of it from the signals only.
    void replace_libraries_rebuilds_and_lets_the_old_set_go() {
        LibraryWorkspace ws;
        const QString a = small("a.xml");
        QVERIFY(load_library_file(ws, a));
        record_a_step(ws);
        test::access(ws).stage_pending_files({{QStringLiteral("/tmp/m.3ds"), QStringLiteral("Content/m.3ds"), a}});
        ws.set_filter({{ws.all_items().first()}});
        // A weak pointer watches the old record without keeping it alive; a shared one here would
        // make the last check of this test fail.
        const std::weak_ptr<SourceMeta> old_meta = ws.sources().first();
        QSignalSpy replaced(&ws, &LibraryWorkspace::libraries_replaced);
        QSignalSpy structure(&ws, &LibraryWorkspace::structure_changed);
        QSignalSpy filter(&ws, &LibraryWorkspace::filter_changed);

        const LibraryRead b = LibraryWorkspace::read_library(small("b.xml"));
        const LibraryReplacementReport report =
            ws.replace_libraries({{b.meta}, false, b.meta->path}, QStringLiteral("Загружена другая библиотека"));
        QCOMPARE(report.unloaded_libraries, 1);
        QCOMPARE(report.dropped_pending_files, 1);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(structure.size(), 1);
        QVERIFY(filter.size() >= 1);
        QVERIFY(ws.filtered_elements().isEmpty());
        QCOMPARE(ws.sources(), (QList<SourceMetaPtr>{b.meta}));
        QCOMPARE(ws.bodies(), QList<ElementPtr>{b.body});
        // Both libraries have an f1, so the Guid alone would prove little. Its parent being the
        // body of b shows that the index was built over the new documents.
        QCOMPARE(ws._xml_parent_by_id().value(ws.guid_to_element().value("f1")->id()), b.body);
        QVERIFY(!ws.params().item_props.isEmpty());
        QVERIFY(!ws.undo_manager().can_undo());
        QVERIFY(ws.pending_libx_files().isEmpty());
        // The old libraries are released on another thread. Without this wait the record might
        // still be alive when the next line looks.
        test::access(ws).wait_for_releases();
        QVERIFY(old_meta.expired());
    }

    // A save reports what it left undone and calls nobody: the new-element marks it cleared are
    // followed by structure_changed, a save without marks rebuilds nothing.
    void save_library_clears_marks_and_takes_the_baseline() {
        SyntheticLibraryOptions options;
        options.elements = 3;
        const QString libx = dir.filePath("saved.libx");
        QVERIFY(write_synthetic_libx(libx, options));
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, libx));
        static_cast<UndoContext&>(ws)._mark_new_elem_ids({ws.all_items().first()->id()}, true);
        // The staged file does not exist on disk. The save still goes through, names the file
        // among what was not written and empties the staging list all the same.
        test::access(ws).stage_pending_files({{dir.filePath("missing.3ds"), QStringLiteral("Content/missing.3ds"), libx}});
        QSignalSpy structure(&ws, &LibraryWorkspace::structure_changed);

        // Given a path, the save writes the loaded set there. The other overload, used further
        // down, takes a library's record and saves that library alone.
        const ArchiveRewriteReport whole = ws.save_library(libx);
        QVERIFY(whole.new_elem_marks_cleared);
        QCOMPARE(test::unwritten_lines(whole), QStringList{"Content/missing.3ds: файл не найден"});
        // The one signal comes from the cleared mark. The count is still 1 after the second save,
        // which had no marks to clear.
        QCOMPARE(structure.size(), 1);
        QVERIFY(ws._new_elem_ids().isEmpty());
        QVERIFY(ws.pending_libx_files().isEmpty());

        // One library by its record: what was written becomes its baseline.
        ws.all_items().first()->set(QStringLiteral("Caption"), QStringLiteral("Изменено"));
        QVERIFY(ws.has_unsaved_library_changes());
        const ArchiveRewriteReport one = ws.save_library(ws.sources().first());
        QVERIFY(!one.new_elem_marks_cleared && one.unwritten_pending.isEmpty());
        QCOMPARE(structure.size(), 1);
        QVERIFY(!ws.has_unsaved_library_changes());
        // A second workspace reads the file afresh, so the caption must have reached the disk and
        // is not merely what the first workspace holds in memory.
        LibraryWorkspace reread;
        QVERIFY(load_library_file(reread, libx));
        QCOMPARE(reread.all_items().first()->get(u"Caption"), QStringLiteral("Изменено"));

        // The same baseline rule, now for a plain XML library: changed after the edit, unchanged
        // after the save, with the new caption in the file.
        const QString plain = small("plain.xml");
        QVERIFY(load_library_file(ws, plain));
        ws.all_items().first()->set(QStringLiteral("Caption"), QStringLiteral("В файле"));
        QVERIFY(ws.has_unsaved_library_changes());
        ws.save_library(ws.sources().first());
        QVERIFY(!ws.has_unsaved_library_changes());
        LibraryWorkspace plain_reread;
        QVERIFY(load_library_file(plain_reread, plain));
        QCOMPARE(plain_reread.all_items().first()->get(u"Caption"), QStringLiteral("В файле"));
        // A record without its document is refused, not written.
        QVERIFY_THROWS_EXCEPTION(Error, ws.save_library(std::make_shared<SourceMeta>()));
    }

    // A library opened through a link is saved into the file the link leads to and the link stays; the
    // save guard then looks at that file. A folder library's models stay where it reads them: in the
    // Content folder beside the link.
    void a_library_opened_through_a_link_saves_its_target_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder library") << "lib.xml";
        QTest::newRow("archive") << "lib.libx";
    }
    void a_library_opened_through_a_link_saves_its_target() {
        QFETCH(QString, name);
        // The folder's own path is resolved first. If the temporary folder were itself reached
        // through a link, the paths compared below would differ in spelling while naming the same
        // file. The name in it keeps the two rows apart.
        const QString root = QFileInfo(dir.path()).canonicalFilePath() + "/linked-" + name;
        QVERIFY(write_linked_library(root, name));
        const QString real = root + "/real/" + name;
        const QString view = root + "/view/" + name;
        const bool archive = name.endsWith(u".libx");
        // The model is put beside the link only; there is no Content folder beside the real file.
        // A path worked out from the link's target would therefore find nothing.
        QVERIFY(write_file(root + "/view/Content/m1.3ds", "model"));
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, view));
        const SourceMetaPtr meta = ws.sources().first();
        const ElementPtr first = ws.all_items().first();
        // Only the small tree library is asked for e1. For the archive the pointer stays null, and
        // the two model path checks are skipped.
        const ElementPtr e1 = archive ? ElementPtr() : by_guid(meta->body, "e1");
        if (!archive)   // the reader's Content folder is the one beside the link
            QCOMPARE(ws._resolve_model_path(e1), root + "/view/Content/m1.3ds");
        first->set(QStringLiteral("Caption"), QStringLiteral("Через ссылку"));
        ws.save_library(meta);

        // symLinkTarget gives an absolute path although the link was made with a relative one. It
        // would be empty if the save had put a plain file in the link's place.
        QCOMPARE(QFileInfo(view).symLinkTarget(), real);
        LibraryWorkspace reread;
        QVERIFY(load_library_file(reread, real));
        QCOMPARE(reread.all_items().first()->get(u"Caption"), QStringLiteral("Через ссылку"));
        // No reason to refuse: after its own save the guard takes the written file as the known
        // state, not as a change from outside.
        QCOMPARE(_save_guard_reason(*meta, meta->body, false), std::nullopt);
        // Hidden entries are listed as well, so a temporary or backup file left beside the library
        // would show up here.
        QCOMPARE(QDir(root + "/real").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
        if (!archive)
            QCOMPARE(ws._resolve_model_path(e1), root + "/view/Content/m1.3ds");
        // Another program changes the file behind the link: the guard sees it.
        QFile file(real);
        // One appended byte is enough to make the file differ. It is closed before the guard
        // looks, so that the byte is really in the file and not in a buffer.
        QVERIFY(file.open(QIODevice::Append) && file.write(" ") == 1);
        file.close();
        // value_or turns a missing reason into an empty string, which fails the comparison instead
        // of being read from an empty optional.
        QVERIFY(_save_guard_reason(*meta, meta->body, false).value_or(QString()).startsWith(u"Файл на диске был изменён"));
    }

    // The save itself refuses a library whose link no longer leads to a file, whatever let it get
    // that far: the link is not replaced by a file and nothing is written where it leads.
    void a_library_whose_link_leads_nowhere_is_not_saved_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");   // what happens to the file behind the link after the load
        QTest::addColumn<int>("code");
        // Six rows: each kind of library with three ways for the link to fail, each with the
        // system error it has to be reported with.
        for (const char* name : {"lib.xml", "lib.libx"}) {
            QTest::addRow("%s, target gone", name) << name << "gone" << ENOENT;
            QTest::addRow("%s, target turned into a loop", name) << name << "loop" << ELOOP;
            QTest::addRow("%s, folder of the target closed", name) << name << "closed" << EACCES;
        }
    }
    void a_library_whose_link_leads_nowhere_is_not_saved() {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(int, code);
#ifdef __SANITIZE_THREAD__
        // The save starts threads, which ThreadSanitizer cannot follow in the child that stands in for
        // an ordinary user.
        if (code == EACCES && runs_as_root())
            QSKIP("no threads in a forked child under ThreadSanitizer");
#endif
        // A folder of its own, because this test changes permissions and breaks links that the
        // shared folder's other users should not meet.
        QTemporaryDir temp;
        const QString root = QFileInfo(temp.path()).canonicalFilePath();
        // Root enters any folder: the closed one is tried as an ordinary user, who must reach the link.
        QVERIFY(QFile::setPermissions(root, QFile::permissions(root) | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(write_linked_library(root, name));
        const QString real = root + "/real/" + name;
        const QString view = root + "/view/" + name;
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, view));
        const SourceMetaPtr meta = ws.sources().first();
        // An edit that a save would write. Since the bytes are compared afterwards, a save that
        // went through would be noticed.
        ws.all_items().first()->set(QStringLiteral("Caption"), QStringLiteral("Не сохранится"));
        const QByteArray before = read_file(real);
        // The real file is moved here for "gone" and "loop", so its bytes can still be compared
        // once its old place is empty or taken by a link.
        const QString kept = root + "/kept-" + name;
        if (change == u"gone" || change == u"loop")
            QVERIFY(QFile::rename(real, kept));
        // Closes the circle: view/lib.xml leads to real/lib.xml, which now leads back to
        // view/lib.xml, so the system gives up with ELOOP.
        if (change == u"loop")
            QVERIFY(QFile::link("../view/" + name, real));
        // Without the execute right the folder cannot be entered, so a path through it fails with
        // EACCES although the file is there unchanged.
        if (change == u"closed")
            QVERIFY(QFile::setPermissions(root + "/real", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString stopped_at = change == u"loop" ? view : real;

        // Returns the message of the refusal, or an empty string if the save went through. An
        // empty string is not among the allowed messages, so an accepted save fails the test.
        const auto save = [&] {
            try {
                ws.save_library(meta);
            } catch (const Error& e) {
                return e.message();
            }
            return QString();
        };
        // Only the closed folder needs the ordinary user; the other two failures are the same for
        // root, so there the save runs directly.
        const std::optional<QString> error = code == EACCES ? as_ordinary_user(save) : save();
        // The right to enter comes back before anything else is checked: a failed check returns
        // from the test at once, and the reads below and the removal of the temporary folder both
        // need it.
        QVERIFY(QFile::setPermissions(root + "/real", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(error);
        // A folder that may not be entered is told as such, not as a missing file.
        const QString cause = code == EACCES ? QStringLiteral("нет доступа")
                                             : QStringLiteral("файл, на который указывает ссылка, не найден");
        // The message names the library as it was opened, by its link, then the cause, the path at
        // which the system stopped and the system's own text for the error code.
        const QStringList allowed{
            QStringLiteral("Не удалось сохранить библиотеку %1: %2: %3 (%4)").arg(view, cause, stopped_at, system_error_text(code)),
            // A loop may be told at either of its links.
            QStringLiteral("Не удалось сохранить библиотеку %1: %2: %3 (%4)").arg(view, cause, real, system_error_text(code))};
        QVERIFY2(allowed.contains(*error), qPrintable(*error));
        QCOMPARE(QFileInfo(view).symLinkTarget(), real);
        // In the "closed" row the file was not moved and is read in place; in the other two it is
        // read where it was put aside.
        QCOMPARE(read_file(change == u"closed" ? real : kept), before);
        // QDir::System is needed here because Qt counts a link that leads nowhere among the system
        // entries. Without it the broken link would be missing from the list even though it is
        // still there.
        QCOMPARE(QDir(root + "/view").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"Content", name}));
        // Nothing may have been written at the target: the folder is empty for "gone", holds just
        // the looping link for "loop", and the untouched file for "closed".
        QCOMPARE(QDir(root + "/real").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 change == u"gone" ? QStringList() : QStringList{name});
    }

    // Saving one library tells its stages as it reaches them: the document is built after the
    // first, the file written after the second, the write label chosen by the library's kind.
    void save_library_tells_its_stages_data() {
        // Only the second label depends on the kind of library; the stage numbers and the first
        // label are the same in both rows.
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("write_label");
        QTest::newRow("folder library") << false << QStringLiteral("Запись файла…");
        QTest::newRow("archive") << true << QStringLiteral("Запись в библиотеку…");
    }
    void save_library_tells_its_stages() {
        QFETCH(bool, archive);
        QFETCH(QString, write_label);
        QString path = dir.filePath(archive ? "stages.libx" : "stages.xml");
        if (archive) {
            SyntheticLibraryOptions options;
            options.elements = 3;
            QVERIFY(write_synthetic_libx(path, options));
        } else {
            path = small("stages.xml");
        }
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, path));
        const QByteArray before = read_file(path);
        // Reads the file again at each stage and adds " (written)" if its bytes have changed by
        // then. This ties each label to the state of the disk, not just to the order of the calls.
        // A local struct cannot use the test's variables, so the path and the old bytes are copied
        // into fields.
        struct Stages final : ProgressSink {
            QString path;
            QByteArray before;
            QStringList seen;
            void step(qsizetype done, qsizetype total, const QString& label) override {
                const QString written = read_file(path) == before ? QString() : QStringLiteral(" (written)");
                seen << QStringLiteral("%1/%2 %3%4").arg(done).arg(total).arg(label, written);
            }
            bool cancelled() override { return false; }
        } stages;
        stages.path = path;
        stages.before = before;
        ws.save_library(ws.sources().first(), &stages);
        // Neither entry ends in " (written)": at 60 of 100 the file still has its old bytes, so
        // the label is told before the write begins.
        QCOMPARE(stages.seen, (QStringList{"30/100 Сборка библиотеки…", "60/100 " + write_label}));
        // Nothing in the library was edited here. The check relies on a save giving other bytes
        // than the helper wrote, and so shows that the write did take place after the last stage.
        QVERIFY(read_file(path) != before);
    }

    // After a replacement the libraries nobody else holds are freed on the release thread, done by
    // the time the workspace is gone even when it goes at once. An element held across it is left
    // without its parent, its subtree whole; a record held elsewhere (a clipboard's) stays whole.
    void replaced_libraries_are_released_off_the_main_thread() {
        // Many elements and no model data: the release has plenty of elements to free, while the
        // archive is quick to make.
        SyntheticLibraryOptions big;
        big.elements = 2000;
        big.model_bytes = 0;
        const QString big_path = dir.filePath("big.libx");
        QVERIFY(write_synthetic_libx(big_path, big));
        // Held by a pointer so that the test can destroy the workspace at a moment of its
        // choosing, with the release possibly still running.
        auto ws = std::make_unique<LibraryWorkspace>();
        QVERIFY(load_library_file(*ws, small("a.xml")));
        const LibraryRead kept = LibraryWorkspace::read_library(small("kept.xml"));
        test::access(*ws).append_library(kept.meta);
        test::access(*ws).append_library(LibraryWorkspace::read_library(big_path).meta);
        test::access(*ws).rebuild_parameter_index();
        const ElementPtr held = ws->guid_to_element().value("f2");
        const qsizetype kept_elements = kept.body->iter().size();
        // What must be freed: the first library without the subtree of f2, which is held here,
        // plus the big one. The middle library is left out, since "kept" still holds its record
        // and body.
        const qsizetype released_elements = ws->sources()[0]->body->iter().size() - held->iter().size() +
                                            ws->sources()[2]->body->iter().size();

        const LibraryRead next = LibraryWorkspace::read_library(small("next.xml"));
        LibrarySet previous = test::access(*ws).swap_library_set({{next.meta}, false, next.meta->path});
        // The rebuild comes before the release, so that the indexes point into the new library and
        // no longer hold elements of the old ones.
        test::access(*ws).rebuild(ParamIndexUpdate::rebuild());
        test::access(*ws).finish_replacement(previous, QStringLiteral("Загружена другая библиотека"));
        // Measured as late as possible, right before the release, so the growth found below is not
        // credited with slots that were already free.
        const size_t free_before = xml::free_element_slot_bytes();
        test::access(*ws).release_replaced(std::move(previous));
        // Checked straight after the call, with the workspace still there: f2 has been cut from
        // its old parent by the time release_replaced returns.
        QVERIFY(!held->parent());
        QCOMPARE(held->find(u"Items")->child(0)->get(u"Guid"), QStringLiteral("e2"));
        QCOMPARE(held->find(u"Items")->parent(), held);
        // Destroying the workspace has to wait for the release thread, as the count on the next
        // line is taken at once.
        ws.reset();
        // Each released element gives back at least one slot, so the free bytes grow by the number
        // of elements times the slot size. It is a lower bound because the workspace's own
        // library, freed with it, adds more.
        QVERIFY(xml::free_element_slot_bytes() >= free_before + size_t(released_elements) * xml::ELEMENT_SLOT_SIZE);
        QCOMPARE(kept.body->iter().size(), kept_elements);
        QCOMPARE(kept.meta->body, kept.body);
        // The two are f2 itself and e2: iter starts with the element it is called on.
        QCOMPARE(held->iter(u"Item").size(), 2);
    }

    // A change of the loaded set rebuilds every index over the new set, and only then tells of the
    // set: once, with the rows already built (structure_changed once, before it) and the filter gone.
    void loaded_set_changes_signal_once_rebuilt_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("load") << "replace";
        QTest::newRow("add") << "add";
        QTest::newRow("disconnect") << "disconnect";
    }
    void loaded_set_changes_signal_once_rebuilt() {
        QFETCH(QString, change);
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, small("a.xml")));
        const LibraryRead b = LibraryWorkspace::read_library(small("b.xml"));
        if (change == u"disconnect")
            ws.add_library(b.meta);
        ws.set_filter({{ws.all_items().first()}});
        record_a_step(ws);
        const qsizetype one_library = 3;   // elements of the small tree library
        // Adding gives 3 + 3 = 6 items. A replacement ends with the 3 of b, and a disconnection
        // with the 3 of a.
        const qsizetype expected_items = change == u"add" ? 2 * one_library : one_library;

        QSignalSpy structure(&ws, &LibraryWorkspace::structure_changed);
        int replaced = 0;
        // The checks run inside the handler, since the state at the moment of the signal is what
        // counts; after the call an index rebuilt too late would look right as well. A failed
        // check leaves only the handler but still marks the test as failed.
        connect(&ws, &LibraryWorkspace::libraries_replaced, this, [&] {
            ++replaced;
            QCOMPARE(structure.count(), 1);
            QCOMPARE(ws.all_items().size(), expected_items);
            QCOMPARE(index_difference_from_a_build(ws), QString());
            QVERIFY(ws.filtered_elements().isEmpty());
            // Adding a library leaves the recorded step usable, as its documents are still loaded.
            // Replacing and disconnecting both drop the history.
            QCOMPARE(ws.undo_manager().can_undo(), change == u"add");
        });
        if (change == u"replace")
            ws.replace_libraries({{b.meta}, false, b.meta->path}, QStringLiteral("Загружена другая библиотека"));
        else if (change == u"add")
            ws.add_library(b.meta);
        else
            QVERIFY(ws.disconnect_library(b.body));
        // Counted outside the handler: if the signal had not come, none of the checks in it would
        // have run.
        QCOMPARE(replaced, 1);
        QCOMPARE(structure.count(), 1);
    }

    // A deletion is one step of the history, followed by the indexes and undone like any other; a
    // refused one records nothing and rebuilds the element index once over the unchanged documents.
    void deletion_goes_through_the_history_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("refused: not under its recorded parent") << true;
    }
    void deletion_goes_through_the_history() {
        QFETCH(bool, refused);
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, small("pipes.xml")));
        const ElementPtr e1 = ws.guid_to_element().value("e1");
        const ElementPtr f1 = ws.guid_to_element().value("f1");
        // In the refused row f3 is given as the parent while e1 really stands in f1. The mismatch
        // is what makes the deletion refuse.
        const ElementPtr recorded_parent = refused ? ws.guid_to_element().value("f3") : f1;
        QSignalSpy structure(&ws, &LibraryWorkspace::structure_changed);
        QSignalSpy removed(&ws, &LibraryWorkspace::elements_removed);
        // The views' label comes once, all records done, before the rebuild tells the views.
        struct Heard final : ProgressSink {
            const QSignalSpy* structure;
            const QSignalSpy* removed;
            QStringList steps;
            void step(qsizetype done, qsizetype total, const QString& label) override {
                // The last figure is the number of signals received so far. The expected "… 0"
                // therefore says that the label came before the views were told.
                steps << QStringLiteral("%1/%2 %3 %4").arg(done).arg(total).arg(label).arg(structure->count() + removed->count());
            }
            bool cancelled() override { return false; }
        } heard;
        heard.structure = &structure;
        heard.removed = &removed;

        const bool deleted = ws.delete_elements(
            {{e1, recorded_parent, ws.bodies().first(), QStringLiteral("item"), QStringLiteral("Элемент 1")}}, &heard);
        QCOMPARE(deleted, !refused);
        QCOMPARE(heard.steps, QStringList{QStringLiteral("1/1 Обновление интерфейса… 0")});
        // The two signals are counted together: a deletion may be told by either, but only once.
        // The refused one must be told by structure_changed, as nothing was removed.
        QCOMPARE(structure.count() + removed.count(), 1);
        if (refused)
            QCOMPARE(structure.count(), 1);
        QCOMPARE(ws.guid_to_element().contains("e1"), refused);
        QCOMPARE(ws.undo_manager().undo_stack().size(), refused ? 0 : 1);
        QCOMPARE(index_difference_from_a_build(ws), QString());
        if (refused)
            return;
        QCOMPARE(ws.undo_manager().journal().size(), 1);
        QVERIFY(ws.undo());
        // Undo puts back the same element object, not a copy, so pointers held elsewhere are still
        // good and its id still finds f1 as the parent.
        QCOMPARE(ws.guid_to_element().value("e1"), e1);
        QCOMPARE(ws._xml_parent_by_id().value(e1->id()), f1);
        QCOMPARE(index_difference_from_a_build(ws), QString());
        QVERIFY(ws.redo());
        QVERIFY(!ws.guid_to_element().contains("e1"));
    }

    void disconnect_takes_its_files_and_marks() {
        LibraryWorkspace ws;
        const QString a = small("a.xml");
        QVERIFY(load_library_file(ws, a));
        const LibraryRead b = LibraryWorkspace::read_library(small("b.xml"));
        test::access(ws).append_library(b.meta);
        ws.rebuild_element_index();
        record_a_step(ws);
        test::access(ws).stage_pending_files({{QStringLiteral("/tmp/m.3ds"), QStringLiteral("Content/m.3ds"), b.meta->path}});
        static_cast<UndoContext&>(ws)._mark_new_elem_ids({b.body->iter(u"Item").first()->id()}, true);
        // One mark in each library: b's has to go with it, while this one, in the library that
        // stays, has to survive.
        const quint64 kept_mark = ws.bodies().first()->iter(u"Item").first()->id();
        static_cast<UndoContext&>(ws)._mark_new_elem_ids({kept_mark}, true);

        // A body that is not in the set is refused with false, and the refusal costs nothing: the
        // history is still there.
        QVERIFY(!ws.disconnect_library(body_of("<Stg><Body/></Stg>")));
        QVERIFY(ws.undo_manager().can_undo());
        QVERIFY(ws.disconnect_library(b.body));
        QCOMPARE(ws.sources().size(), 1);
        QVERIFY(ws.pending_libx_files().isEmpty());
        QCOMPARE(ws._new_elem_ids(), QSet<quint64>{kept_mark});
        QVERIFY(!ws.undo_manager().can_undo());

        // Taking out the last library leaves an empty workspace, with no sources and no loaded
        // path, and not a failure.
        QVERIFY(ws.disconnect_library(ws.bodies().first()));
        QVERIFY(ws.sources().isEmpty() && ws.loaded_file_path().isEmpty() && !ws.bodies_with_names());
    }

    void archive_record_belongs_to_its_own_archive() {
        SyntheticLibraryOptions options;
        options.elements = 3;
        const QString first = dir.filePath("first.libx");
        const QString second = dir.filePath("second.libx");
        QVERIFY(write_synthetic_libx(first, options));
        QVERIFY(write_synthetic_libx(second, options));
        LibraryWorkspace ws;
        QVERIFY(load_library_file(ws, first));
        // Put on the first record only, so the checks below can tell whose corrections an archive
        // path is given.
        ws.sources()[0]->filename_corrections.insert(QStringLiteral("Content/a"), QStringLiteral("Content/b"));
        test::access(ws).append_library(LibraryWorkspace::read_library(second).meta);
        // The second library gets an entry name of its own, which makes it visible from which
        // record a new archive takes its name.
        ws.sources()[1]->original_xml_name = QStringLiteral("second.xml");

        QCOMPARE(test::access(ws).archive_record(first).filename_corrections.size(), 1);
        QCOMPARE(test::access(ws).archive_record(first).original_xml_name, ws.sources()[0]->original_xml_name);
        QVERIFY(test::access(ws).archive_record(second).filename_corrections.isEmpty());
        // A new archive takes the most recently loaded library's entry name, never another's repairs.
        const OpenedArchiveRecord fresh = test::access(ws).archive_record(dir.filePath("new.libx"));
        QCOMPARE(fresh.original_xml_name, QStringLiteral("second.xml"));
        QVERIFY(fresh.filename_corrections.isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included after
// the class because Q_OBJECT is used in a .cpp file, where moc's output has to be compiled
// together with the class it describes.
QTEST_GUILESS_MAIN(TestLibraryWorkspace)
#include "test_library_workspace.moc"
