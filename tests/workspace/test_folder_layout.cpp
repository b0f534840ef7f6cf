// The folder layout over a real library document: folder names, find-or-create with the run's cache,
// the run's passes, counts and report.
#include "app/error.h"
#include "support/item_builder.h"
#include "support/recording_progress.h"
#include "support/workspace_fixture.h"
#include "workspace/folder_layout.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace kolmo;
using kolmo::test::PropFields;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Returns the first Items container of parent, making one with aType "0" when there is none, so
// repeated calls keep adding to the same container.
ElementPtr items_of(const ElementPtr& parent) {
    ElementPtr items = parent->find(u"Items");
    if (!items) {
        items = parent->sub("Items");
        items->set("aType", "0");
    }
    return items;
}

// The folder gets a Caption but no Content and, until something is put in it, no Items container
// either; shape() then prints it without brackets.
ElementPtr add_folder(const ElementPtr& parent, const QString& caption) {
    ElementPtr f = items_of(parent)->sub("Item");
    f->set("Caption", caption);
    return f;
}

// A null material or sdr leaves that property out altogether, which is how e3 and e4 come to lack
// a level. The caption is passed twice to make_item, and the workspace test later finds the
// element by it as a guid. Content is what tells an element from a folder here.
ElementPtr add_element(const ElementPtr& parent, const QString& caption, const QString& material, const QString& sdr) {
    QList<PropFields> props;
    if (!material.isNull())
        props.append({"Труба|Материал", material, "MAT"});
    if (!sdr.isNull())
        props.append({"Труба|SDR", sdr, "SDR"});
    ElementPtr e = test::make_item(caption, caption, props);
    e->set("Content", caption + ".3ds");
    items_of(parent)->append(e);
    return e;
}

// Captions of the Items below parent, folders with their contents in brackets.
QString shape(const ElementPtr& parent) {
    // Brackets follow the presence of an Items container, not of children: an emptied folder
    // prints as "Входящие[]", a folder that never held anything as "Цель". The comparisons below
    // rely on that difference and on document order.
    QStringList parts;
    const ElementPtr items = parent->find(u"Items");
    for (const ElementPtr& child : items ? items->children() : QList<ElementPtr>{}) {
        QString s = child->get(u"Caption");
        if (child->find(u"Items"))
            s += "[" + shape(child) + "]";
        parts << s;
    }
    return parts.join(",");
}

// Members are initialised in the order they are declared, and each builds on the ones above:
// target and inbox go into body, the elements into inbox. Moving a declaration would break that,
// or change the order of folders the expected shapes spell out.
struct Library {
    ElementPtr body = Element::create("Body");
    ElementPtr target = add_folder(body, "Цель");
    ElementPtr inbox = add_folder(body, "Входящие");
    QList<ElementPtr> elements{add_element(inbox, "e1", "ПЭ", "11"), add_element(inbox, "e2", "пэ", "17"),
                               add_element(inbox, "e3", "ПЭ", QString()), add_element(inbox, "e4", QString(), "11")};
    test::RecordingWorkspace workspace;
    SourceMetaPtr meta;

    Library() {
        // The tree is handed over once it is complete. A test that adds items afterwards has to
        // adopt the body again and take the new meta, as refused_moves_are_skipped does.
        test::adopt_libraries(workspace, {body});
        meta = workspace.sources().first();
    }
    OrganizationData plan() const {
        OrganizationData d;
        d.elements = elements;
        // Two levels, each a tag with the prefix of its folder names: e1, with ПЭ and 11, goes to
        // "ПЭ" and then "SDR 11".
        d.tags = {{"MAT", ""}, {"SDR", "SDR "}};
        d.target_folder = target;
        d.target_meta = meta;
        return d;
    }
    FolderLayoutReport run(const OrganizationData& d, ProgressSink* p = nullptr) {
        return run_folder_layout(d, workspace, p);
    }
};

} // namespace

// Qt Test runs each private slot as a test and fills its rows from the slot of the same name
// ending in _data, so the two must be renamed together. The class has no fields: tests that need a
// library build their own, and none depends on what another left.
class TestFolderLayout : public QObject {
    Q_OBJECT
private slots:
    void sanitize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::newRow("nine characters") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
        // Characters are replaced one for one, so a run of them is not folded into a single
        // underscore.
        QTest::newRow("adjacent") << "a//b" << "a__b";
        QTest::newRow("empty") << "" << "unnamed";
        QTest::newRow("blank") << "  \t " << "unnamed";
        QTest::newRow("dots and blanks") << " ... " << "unnamed";
        QTest::newRow("trailing dots") << "name..." << "name";
        QTest::newRow("leading dot") << ".name" << ".name";
        // Dots and blanks are stripped from the end as one mixed set. Stripping the dots once and
        // then the blanks would leave "a." here.
        QTest::newRow("dot blank dot") << "a. ." << "a";
        QTest::newRow("dot blank dot alone") << ". ." << "unnamed";
        QTest::newRow("dots and blanks mixed") << " . .. . " << "unnamed";
        // Only the tail " . ." goes; the same characters before the last letter are part of the
        // name.
        QTest::newRow("inner dots stay") << "a. .b . ." << "a. .b";
        QTest::newRow("device name") << "CON" << "CON";
    }
    void sanitize() {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        QCOMPARE(sanitize_folder_name(name), clean);
    }

    // Found regardless of letter case when asked (Cyrillic too), keeping the caption that made it;
    // an element of that caption is never taken; the first Items container wins over direct children,
    // a second container is not searched.
    void find_or_create_folders() {
        test::RecordingWorkspace workspace;
        auto body = Element::create("Body");
        ElementPtr parent = add_folder(body, "P");
        ElementPtr model = add_folder(parent, "Трубы");
        // With Content set this item is an element, so the later request for "ТРУБЫ" must make a
        // folder beside it although the captions match without regard to case.
        model->set("Content", "m.3ds");
        ElementPtr direct = parent->sub("Item");
        direct->set("Caption", "Прямая");
        ElementPtr in_items = add_folder(parent, "прямая");
        // sub() adds a second Items container next to the first, where items_of() would have
        // returned the existing one.
        ElementPtr second = parent->sub("Items")->sub("Item");
        second->set("Caption", "Вторая");
        test::adopt_libraries(workspace, {body});

        FolderLookup folders(workspace, true, true);
        // Both "Прямая" (a direct child) and "прямая" (inside Items) match when case is ignored;
        // the one inside Items is expected.
        QCOMPARE(folders.get_or_create_folder(parent, "ПРЯМАЯ"), in_items);
        const ElementPtr made = folders.get_or_create_folder(parent, "ТРУБЫ");
        QVERIFY(made != model);
        // A made folder carries just Caption and Guid, Caption first; the pattern below wants a
        // lower-case version 4 UUID without braces.
        QCOMPARE(made->attributes().size(), 2);
        QCOMPARE(made->attributes()[0].first, QString("Caption"));
        QCOMPARE(made->get(u"Caption"), QString("ТРУБЫ"));
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(made->get(u"Guid")).hasMatch());
        // Two notions of parent: in the XML tree it is the Items container, while the workspace
        // answers with the folder that owns the container.
        QCOMPARE(made->parent(), parent->find(u"Items"));
        QCOMPARE(workspace.parent_of(made), parent);
        QCOMPARE(folders.get_or_create_folder(parent, "трубы"), made);
        QVERIFY(folders.get_or_create_folder(parent, "Вторая") != second);

        FolderLookup exact(workspace, false, false);
        // With case respected, "прямая" inside Items no longer matches, so the search goes on to
        // the direct children and finds "Прямая".
        QCOMPARE(exact.get_or_create_folder(parent, "Прямая"), direct);
        // This lookup may not create, so a miss gives null. The next check shows that a leading
        // blank in the asked name is not trimmed away to get a match.
        QVERIFY(!exact.get_or_create_folder(parent, "ПРЯМАЯ"));
        QVERIFY(!exact.get_or_create_folder(parent, " прямая"));

        // A parent without Items gets one; one without aType keeps it so.
        ElementPtr bare = body->find(u"Items")->sub("Item");
        bare->set("Caption", "Пустая");
        // The item was added after adopt_libraries, so its parent is entered by hand, as the
        // owning body and not the Items container.
        static_cast<UndoContext&>(workspace)._set_xml_parent(bare, body);
        FolderLookup make(workspace, true, true);
        const ElementPtr inside = make.get_or_create_folder(bare, "Новая");
        QCOMPARE(inside->parent()->get(u"aType"), QString("0"));
        ElementPtr untyped = body->find(u"Items")->sub("Item");
        untyped->sub("Items");
        make.get_or_create_folder(untyped, "x");
        QVERIFY(!untyped->find(u"Items")->hasAttribute(u"aType"));
    }

    void a_run_lays_out_by_levels() {
        Library lib;
        OrganizationData d = lib.plan();
        d.case_insensitive = false;
        const FolderLayoutReport r = lib.run(d);
        QCOMPARE(shape(lib.target), QString("ПЭ[SDR 11[e1]],пэ[SDR 17[e2]]"));
        // One missing value is enough to stay behind: e3 has a material but no SDR, e4 an SDR but
        // no material. No partial path such as "ПЭ" is used for e3.
        QCOMPARE(shape(lib.inbox), QString("e3,e4"));
        // The report leaves out lines whose count is zero, except for the moved line, which other
        // rows below show with 0.
        QCOMPARE(folder_layout_report_text(r), QString("Перемещено элементов: 2\nОставлено на месте (без параметров): 2"));
        d.case_insensitive = true;
        Library again;
        d = again.plan();
        again.run(d);
        // Here пэ of e2 matches the folder e1 made, so SDR 17 lands beside SDR 11 and the folder
        // keeps the spelling of the first element.
        QCOMPARE(shape(again.target), QString("ПЭ[SDR 11[e1],SDR 17[e2]]"));
    }

    void elements_without_a_value_data() {
        // As the rows show, 0 leaves such elements where they are, 1 gathers them in "Без
        // значения", and 2 puts them straight into the target. The location matters for 1 alone
        // and picks the target or the library root.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("runs");   // the report is the last run's
        const QString placed = "ПЭ[SDR 11[e1],SDR 17[e2]]";
        QTest::newRow("left") << 0 << "target" << true << placed << "Цель[" + placed + "],Входящие[e3,e4]"
                              << "Перемещено элементов: 2\nОставлено на месте (без параметров): 2" << 1;
        QTest::newRow("folder in target") << 1 << "target" << true << placed + ",Без значения[e3,e4]"
                                          << "Цель[" + placed + ",Без значения[e3,e4]],Входящие[]" << "Перемещено элементов: 4" << 1;
        QTest::newRow("folder at root") << 1 << "root" << true << placed
                                        << "Цель[" + placed + "],Входящие[],Без значения[e3,e4]" << "Перемещено элементов: 4" << 1;
        // "Цель" stands without brackets: a lookup that may not create must not leave an empty
        // Items container behind either.
        QTest::newRow("no folder may be made") << 1 << "target" << false << "" << "Цель,Входящие[e1,e2,e3,e4]"
                                               << "Перемещено элементов: 0\nПропущено (папка не найдена): 2" << 1;
        QTest::newRow("into the target") << 2 << "target" << true << placed + ",e3,e4" << "Цель[" + placed + ",e3,e4],Входящие[]"
                                         << "Перемещено элементов: 4" << 1;
        // Run again, every element already lies where the plan puts it: nothing is moved, and
        // nothing is said to miss a folder.
        QTest::newRow("left, again") << 0 << "target" << true << placed << "Цель[" + placed + "],Входящие[e3,e4]"
                                     << "Перемещено элементов: 0\nУже на месте: 2\nОставлено на месте (без параметров): 2" << 2;
        QTest::newRow("folder in target, again") << 1 << "target" << true << placed + ",Без значения[e3,e4]"
                                                 << "Цель[" + placed + ",Без значения[e3,e4]],Входящие[]"
                                                 << "Перемещено элементов: 0\nУже на месте: 4" << 2;
        QTest::newRow("no folder may be made, again") << 1 << "target" << false << "" << "Цель,Входящие[e1,e2,e3,e4]"
                                                      << "Перемещено элементов: 0\nПропущено (папка не найдена): 2" << 2;
    }
    void elements_without_a_value() {
        QFETCH(int, action);
        QFETCH(QString, location);
        QFETCH(bool, create);
        QFETCH(QString, target);
        QFETCH(QString, body);
        QFETCH(QString, report);
        QFETCH(int, runs);
        Library lib;
        OrganizationData d = lib.plan();
        d.no_param_action = action;
        d.no_value_folder_location = location;
        d.create_folders = create;
        // Earlier runs go unchecked; the last one is made inside the comparison below. The plan
        // holds pointers to the elements, so it stays valid after they have moved.
        for (int i = 1; i < runs; ++i)
            lib.run(d);
        QCOMPARE(folder_layout_report_text(lib.run(d)), report);
        QCOMPARE(shape(lib.target), target);
        QCOMPARE(shape(lib.body), body);
    }

    // A new top folder each run, also with the name taken; simple mode moves everything there.
    void new_top_folder_and_simple_mode() {
        Library lib;
        OrganizationData d = lib.plan();
        // In simple mode the values are not looked at: e3, which has no SDR, is moved too. The
        // folder name still goes through the clean-up, so "Новая: папка" becomes "Новая_ папка".
        d.simple_mode = true;
        d.create_new_folder = true;
        d.new_folder_name = "Новая: папка";
        d.elements = {lib.elements[0]};
        lib.run(d);
        d.elements = {lib.elements[1]};
        lib.run(d);
        QCOMPARE(shape(lib.target), QString("Новая_ папка[e1],Новая_ папка[e2]"));
        // With an empty name no top folder is made even though create_new_folder is still set, and
        // e3 goes directly into the target.
        d.new_folder_name.clear();
        d.elements = {lib.elements[2]};
        lib.run(d);
        QCOMPARE(shape(lib.target), QString("Новая_ папка[e1],Новая_ папка[e2],e3"));
    }

    // Folders and an element that holds the target are skipped, an element already in its
    // destination is counted apart, and the library stays a tree.
    void refused_moves_are_skipped() {
        Library lib;
        ElementPtr holder = add_element(lib.inbox, "holder", "ПЭ", "11");
        // The target lies inside holder, so moving holder there would make it its own descendant.
        ElementPtr target = add_folder(holder, "внутри");
        ElementPtr sub_folder = add_folder(lib.inbox, "Папка");
        add_element(sub_folder, "x", "ПЭ", "11");
        test::adopt_libraries(lib.workspace, {lib.body});
        lib.meta = lib.workspace.sources().first();
        OrganizationData d = lib.plan();
        d.simple_mode = true;
        d.target_folder = target;
        d.target_meta = lib.meta;
        // Four entries, one for each outcome: holder contains the target and sub_folder is a
        // folder, which gives 2 skipped; e1 is moved the first time and found in place the second.
        d.elements = {holder, sub_folder, lib.elements[0], lib.elements[0]};
        const FolderLayoutReport r = lib.run(d);
        QCOMPARE(r.moved, 1);
        QCOMPARE(r.already_in_place, 1);
        QCOMPARE(r.skipped, 2);
        QCOMPARE(folder_layout_report_text(r), QString("Перемещено элементов: 1\nУже на месте: 1\nПропущено (папка не найдена): 2"));
        QCOMPARE(holder->parent(), lib.inbox->find(u"Items"));
        QCOMPARE(shape(target), QString("e1"));
    }

    // A cancel keeps what was moved and stops before the next element.
    void a_cancel_keeps_the_moves() {
        Library lib;
        OrganizationData d = lib.plan();
        // With this action e3 and e4 would go to the target as well, so finding them still in the
        // inbox shows that the cancel stopped the run.
        d.no_param_action = 2;
        test::RecordingProgress p;
        // The condition turns true once the second step is recorded. Element e2, announced by that
        // step, is still moved, and the stop takes effect before a third step, hence steps 0 and 1
        // with 2 moved.
        p.stop = [](const test::RecordingProgress& seen) { return seen.steps.size() == 2; };
        const FolderLayoutReport r = lib.run(d, &p);
        const QList<qsizetype> steps = p.dones();
        QCOMPARE(steps, (QList<qsizetype>{0, 1}));
        QCOMPARE(r.moved, 2);
        QCOMPARE(shape(lib.inbox), QString("e3,e4"));
    }

    // Through the workspace the run is followed by one rebuild of the element index, also when it
    // fails part-way: the moves made stay and the index shows them.
    void the_workspace_follows_the_run_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("whole run") << false;
        QTest::newRow("failure after one move") << true;
    }
    void the_workspace_follows_the_run() {
        QFETCH(bool, fails);
        Library lib;
        struct FailingProgress : test::RecordingProgress {
            bool fails = false;
            void step(qsizetype done, qsizetype total, const QString& label) override {
                // Step 1 is reported when e1 has been moved and e2 has not, so throwing here
                // leaves exactly one move done.
                if (fails && done == 1)
                    throw Error(QStringLiteral("сбой"));
                RecordingProgress::step(done, total, label);
            }
        } progress;
        progress.fails = fails;
        QSignalSpy structure(&lib.workspace, &LibraryWorkspace::structure_changed);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(Error, lib.workspace.apply_folder_layout(lib.plan(), &progress));
        else
            QCOMPARE(lib.workspace.apply_folder_layout(lib.plan(), &progress).moved, 2);
        // One signal in both rows: a failed run must still announce the change, and a whole one
        // must not announce it for each move.
        QCOMPARE(structure.count(), 1);
        QVERIFY(lib.workspace.guid_to_path("e1").endsWith(QStringLiteral("Цель > ПЭ > SDR 11 > e1")));
        // The path of e2 ends in the inbox just when the run failed, so the flag itself is the
        // expected value.
        QCOMPARE(lib.workspace.guid_to_path("e2").endsWith(QStringLiteral("Входящие > e2")), fails);
        // The run leaves no entries in the undo journal, whether it finished or failed.
        QVERIFY(lib.workspace.undo_manager().journal().isEmpty());
    }

    void no_target_is_refused_before_any_change() {
        Library lib;
        OrganizationData d = lib.plan();
        d.create_new_folder = true;
        d.new_folder_name = "x";
        // Only the meta is taken away; target_folder is still set, and that alone is not enough
        // for a run. A new top folder is requested so that the last check can show it was not made
        // before the refusal.
        d.target_meta = nullptr;
        QCOMPARE(folder_layout_refusal(d), std::optional<QString>(NO_TARGET_FOLDER));
        QVERIFY_THROWS_EXCEPTION(Error, lib.run(d));
        QCOMPARE(shape(lib.target), QString());
    }
};

// Runs the tests under a QCoreApplication, with no display needed. The class has Q_OBJECT in a
// .cpp file, so the moc output must be included after it or its meta-object code would be missing
// at link time.
QTEST_GUILESS_MAIN(TestFolderLayout)
#include "test_folder_layout.moc"
