// The bulk-edit entries table model and its filter proxy over a real library read into a real
// workspace: duplicate levels, roles, single edits with their refusals, mass changes with their
// stops and the history steps they leave.
#include "app/plain_tooltip.h"
#include "app/roles.h"
#include "planning/bulk_overview_rows.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/entries_model_seen.h"
#include "support/flat_library.h"
#include "support/item_builder.h"
#include "support/race_rounds.h"
#include "support/recording_progress.h"
#include "support/workspace_fixture.h"
#include "undo/properties_xml_codec.h"
#include "workspace/library_workspace.h"
#include "workspace/param_entries_table_model.h"

#include <QBrush>
#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// One edit_refused or edit_failed signal as received, its two strings in signal order.
struct Seen {
    QString title;
    QString text;
};

// Nine properties over four elements. Listed in this order they give the row numbers the tests
// use: g1 takes rows 0-3, g2 rows 4-6, and the two elements without a Guid rows 7 and 8. A
// property added or moved here shifts those numbers and the expected counts.
QList<FlatItem> fixture() {
    return {
        {"g1", "Стул", {{"P|A", "1", "T"}, {"P|B", "1", " t "}, {"P|C", "2", "T info int"}, {"P|Flag", "True", "F info bool"}}},
        {"g2", "Стол", {{"P|A", "5", "U"}, {"P|B", "6", ""}, {"P|X", "", "diam"}}},
        {std::nullopt, "", {{"P|A", "7", "T"}}},
        {std::nullopt, "Без", {{"P|A", "7", "T"}}},
    };
}

} // namespace

using OptText = std::optional<QString>;
// Lets the test data tables carry std::optional<QString>, the type of the tag and value columns in
// proxy_rules_data(). There a null optional means "no filter", which differs from an empty string.
Q_DECLARE_METATYPE(OptText)

class ParamEntriesTableModelTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Replaced by init() before each test. The models made over it are locals of a test function,
    // so they are gone by then.
    std::unique_ptr<LibraryWorkspace> ws;
    QList<Seen> warnings;
    QList<Seen> failures;

    // Looked up through the index on every call, so a test reads the element as the workspace
    // holds it at that moment, also after an edit or an undo.
    xml::ElementPtr elem(const QString& guid) { return ws->guid_to_element().value(guid); }
    // Finds elements without a Guid and no others: "Стул" would give null here, since that element
    // has one. It serves the two fixture elements that elem() cannot reach.
    xml::ElementPtr by_caption(const QString& caption) {
        for (const xml::ElementPtr& e : ws->all_items())
            if (e->get(u"Guid").isEmpty() && e->get(u"Caption") == caption)
                return e;
        return nullptr;
    }
    // The fixture's elements in the order it lists them, whatever order the index keeps.
    QList<xml::ElementPtr> fixture_items() {
        // The blank caption finds the third element because by_caption() skips everything that has
        // a Guid.
        return {elem("g1"), elem("g2"), by_caption(""), by_caption(QStringLiteral("Без"))};
    }
    // Row order is element order, then property order within the element. An empty names list
    // means every property, not none, so a caller that wants no entries has to pass an empty list
    // itself. Each element must have a Properties child, as it is dereferenced unchecked.
    QList<BulkEntry> entries_of(const QList<xml::ElementPtr>& elements, const QStringList& names = {}) {
        QList<BulkEntry> out;
        for (const xml::ElementPtr& e : elements)
            for (const xml::ElementPtr& p : e->find(u"Properties")->children())
                if (names.isEmpty() || names.contains(p->get(u"Name")))
                    out.append({e, p, e->get(u"Guid"), e->get(u"Caption")});
        return out;
    }
    // Routes the model's refusals into warnings, so that a test can check both that an edit was
    // refused and the exact words shown for it.
    std::unique_ptr<ParamEntriesTableModel> model_over(const QList<BulkEntry>& entries) {
        auto model = std::make_unique<ParamEntriesTableModel>(*ws, entries);
        connect(model.get(), &ParamEntriesTableModel::edit_refused, this,
                [this](const QString& t, const QString& x) { warnings.append({t, x}); });
        connect(model.get(), &ParamEntriesTableModel::edit_failed, this,
                [this](const QString& t, const QString& x) { failures.append({t, x}); });
        return model;
    }
    // Counts what the parameter index has filed for one element under one name. An unknown Guid or
    // name gives 0, so a comparison with 1 catches both a lost entry and one filed twice.
    int triples(const QString& guid, const QString& full_name) {
        const ItemRecord* record = ws->params().item_props.find(guid);
        const auto list = record ? record->find(full_name) : std::nullopt;
        return list ? int(list->size()) : 0;
    }

private slots:
    // Qt Test calls this before every test function and before every data row, so edits and
    // history steps never carry over from one to the next. The file is written anew at the same
    // path each time.
    void init() {
        ws = std::make_unique<LibraryWorkspace>();
        warnings.clear();
        failures.clear();
        const QString path = tmp.filePath(QStringLiteral("entries.xml"));
        QVERIFY(write_flat_library(path, fixture()));
        QVERIFY(load_library_file(*ws, path));
        QCOMPARE(ws->all_items().size(), 4);
    }

    void duplicate_levels_and_notes() {
        auto m = model_over(entries_of(fixture_items()));
        // g1: A, B and C share the key "t"; A and B also the value 1.
        QCOMPARE(m->duplicate_level(0), 2);
        // The note quotes the tag's key, trimmed and in lower case, not the stored text: "T" and "
        // t " both read as 't'. The count covers the rows sharing tag and value, here A and B.
        QCOMPARE(m->duplicate_note(0), QStringLiteral("Полный конфликт Tag+Value в элементе: Tag='t', Value='1' (вхождений: 2)"));
        QCOMPARE(m->duplicate_level(1), 2);
        // "T info int" has the key "t" as well, but C's value is 2 while A and B hold 1, so it
        // conflicts by tag alone.
        QCOMPARE(m->duplicate_level(2), 1);
        // This count takes in every row with the key, including A and B, which are themselves
        // marked with the higher level: three in all.
        QCOMPARE(m->duplicate_note(2), QStringLiteral("Конфликт тега в элементе: Tag='t' назначен нескольким параметрам (вхождений: 3)"));
        QCOMPARE(m->duplicate_level(3), 0);
        // Other elements, and two elements without a Guid, are never duplicates of each other.
        for (int r = 4; r < m->rowCount(); ++r)
            QCOMPARE(m->duplicate_level(r), 0);
        // Level 2 and level 1 have a colour each. The bold font is already there at level 1, and a
        // row without a conflict gives no font at all rather than a plain one.
        QCOMPARE(m->data(m->index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor("#ef5350"));
        QCOMPARE(m->data(m->index(2, 3), Qt::ForegroundRole).value<QBrush>().color(), QColor("#ab8a72"));
        QVERIFY(m->data(m->index(2, 0), Qt::FontRole).value<QFont>().bold());
        QVERIFY(!m->data(m->index(3, 0), Qt::FontRole).isValid());
        QCOMPARE(m->data(m->index(2, 0), Qt::ToolTipRole).toString(), plain_tooltip(m->duplicate_note(2)));
    }

    // Entries of one Guid are one element even in two nodes; without a Guid only the node itself is;
    // tags meet by their key, and an empty one never.
    void duplicates_by_element_and_tag_key_data() {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QList<int>>("levels");
        // The Guid, "P|A" against "P|B" and the tag would allow a conflict, but the values are 1
        // and 2, so it stops at level 1.
        QTest::newRow("one Guid in two nodes") << "guid" << QList<int>{1, 1};
        // The node has no Guid, so its two listings are matched by the node itself, and as the
        // value is the same too, both reach level 2.
        QTest::newRow("one node listed twice") << "twice" << QList<int>{2, 2};
        // Everything but the node is equal here, caption included, and still nothing is marked.
        QTest::newRow("two nodes without a Guid") << "nodes" << QList<int>{0, 0};
        // "T" and " t " meet with equal values, "U" stands alone, and the two blank tags stay at 0
        // although their values are equal.
        QTest::newRow("tags by their key") << "keys" << QList<int>{2, 2, 0, 0, 0};
    }
    void duplicates_by_element_and_tag_key() {
        QFETCH(QString, elements);
        QFETCH(QList<int>, levels);
        QList<xml::ElementPtr> items;
        if (elements == u"guid")
            items = {make_item("s", "A", {{"P|A", "1", "T"}}), make_item("s", "B", {{"P|B", "2", "T"}})};
        else if (elements == u"twice") {
            // One pointer placed in the list twice, unlike the "nodes" case, which builds two
            // equal nodes.
            const xml::ElementPtr a = make_item(std::nullopt, "A", {{"P|A", "1", "T"}});
            items = {a, a};
        } else if (elements == u"nodes")
            items = {make_item(std::nullopt, "A", {{"P|A", "1", "T"}}), make_item(std::nullopt, "A", {{"P|A", "1", "T"}})};
        else
            items = {make_item("k", "K", {{"P|A", "1", "T"}, {"P|B", "1", " t "}, {"P|C", "1", "U"}, {"P|D", "1", ""}, {"P|E", "1", ""}})};
        auto m = model_over(entries_of(items));
        QCOMPARE(m->rowCount(), levels.size());
        for (int r = 0; r < levels.size(); ++r)
            QCOMPARE(m->duplicate_level(r), levels[r]);
    }

    // A model following the overview's selection shows what one made afresh from the joined lists
    // shows, whichever rows come and go: the rows, their marks and notes, and the common editor.
    void follows_rows_like_a_fresh_model_data() {
        QTest::addColumn<QStringList>("made_with");       // the rows whose joined list the model is made with
        QTest::addColumn<QList<QStringList>>("steps");   // the selected rows' names, step by step
        QTest::newRow("one more at a time")
            << QStringList{} << QList<QStringList>{{"P|A"}, {"P|A", "P|B"}, {"P|A", "P|B", "P|C"}, {"P|A", "P|B", "P|C", "P|Flag", "P|X"}};
        // The last step selects nothing, so the model also has to get back to no rows.
        QTest::newRow("rows leave from the middle and the front")
            << QStringList{} << QList<QStringList>{{"P|A", "P|B", "P|C"}, {"P|A", "P|C"}, {"P|C"}, {"P|C", "P|B"}, {"P|B"}, {}};
        QTest::newRow("a row added in front")
            << QStringList{} << QList<QStringList>{{"P|B", "P|C"}, {"P|A", "P|B", "P|C"}, {"P|B", "P|A"}};
        // P|Flag is tagged as bool and P|C as int. When the second row leaves, the editor common
        // to the rest has to come back.
        QTest::newRow("editors that differ come and go")
            << QStringList{} << QList<QStringList>{{"P|Flag"}, {"P|Flag", "P|C"}, {"P|Flag"}, {"P|Flag", "P|X"}, {"P|X"}};
        // "*": the row carried over a rename, a new row holding the same lists.
        QTest::newRow("rows carried over a rename")
            << QStringList{} << QList<QStringList>{{"P|A", "P|B"}, {"P|A*", "P|B*", "P|C"}, {"P|B*", "P|C"}};
        // Several rows as the first selection get room for more; the rows after them go past it.
        QTest::newRow("first selection of several, then past its room")
            << QStringList{} << QList<QStringList>{{"P|B", "P|C"}, {"P|B", "P|C", "P|A"}, {"P|B", "P|C", "P|A", "P|Flag", "P|X"}};
        // Rows that left come back with what was worked out for them, in another order too.
        QTest::newRow("rows leave and come back")
            << QStringList{}
            << QList<QStringList>{{"P|A", "P|B", "P|C"}, {}, {"P|C", "P|A", "P|B"}, {"P|A"}, {"P|A", "P|B", "P|C"}, {"P|B"}, {"P|A", "P|B"}};
        // The first step selects fewer rows than the constructor was given: the selection replaces
        // the starting list and is not added to it.
        QTest::newRow("rows after the list the model was made with")
            << QStringList{"P|A", "P|C"} << QList<QStringList>{{"P|A"}, {"P|A", "P|C"}, {"P|C", "P|A", "P|B"}};
    }
    void follows_rows_like_a_fresh_model() {
        QFETCH(QStringList, made_with);
        QFETCH(QList<QStringList>, steps);
        // Every row is filed twice: under its name, and under the name with "*" as a separate
        // ParamRowData of equal contents. Taking "P|A*" after "P|A" therefore hands the model
        // another pointer with the same occurrences, which must not change what is shown.
        QHash<QString, ParamRowDataPtr> rows;
        for (const ParamRowDataPtr& d : collect_param_rows(fixture_items())) {
            rows.insert(d->full_name, d);
            rows.insert(d->full_name + u'*', std::make_shared<ParamRowData>(*d));
        }
        // The empty case is handled here because entries_of() reads an empty names list as all
        // properties and would start the model full.
        auto followed = model_over(made_with.isEmpty() ? QList<BulkEntry>{} : entries_of(fixture_items(), made_with));
        for (const QStringList& names : steps) {
            QList<ParamRowDataPtr> selected;
            QList<BulkEntry> joined;
            for (const QString& name : names) {
                // Stops at a misspelt name in the data table; the lookup would otherwise give a
                // null row, dereferenced two lines below.
                QVERIFY2(rows.contains(name), qPrintable(name));
                selected.append(rows.value(name));
                joined += rows.value(name)->elements;
            }
            // The same model goes through all steps, so anything left over from an earlier
            // selection shows up as a difference from the model made afresh for this step.
            followed->show_rows(selected);
            // Joined in the order of selection, so {"P|B", "P|A"} must list B's occurrences before
            // A's.
            QCOMPARE(followed->entries(), joined);
            QCOMPARE(entries_model_seen(*followed), entries_model_seen(*model_over(joined)));
        }
    }

    // Rows of 16,000 occurrences, far past the size whose tags are read on several threads, their
    // lists shared with every model made over them: model after model reads a row's list in place,
    // and the row keeps it as it was built. Every element gives both rows' occurrences one tag key,
    // with the same value in two of every six.
    void models_made_again_and_again_over_a_large_row() {
        constexpr int elements = 16000;
        QList<xml::ElementPtr> items;
        items.reserve(elements);
        // One copy of each tag text, as a document read from a file keeps it.
        const QString a_tag = QStringLiteral("T"), b_tag = QStringLiteral(" t ");
        // P|A cycles through the values 0, 1, 2 and P|B through 0, 1. They agree when i % 6 is 0
        // or 1: i = 1 gives 1 and 1, i = 2 gives 2 and 0.
        for (int i = 0; i < elements; ++i)
            items.append(make_item(QStringLiteral("m%1").arg(i), QStringLiteral("Э%1").arg(i),
                                   {{"P|A", QString::number(i % 3), a_tag}, {"P|B", QString::number(i % 2), b_tag}}));
        const QList<ParamRowDataPtr> rows = collect_param_rows(items);
        QCOMPARE(rows.size(), 2);
        const ParamRowDataPtr& a = rows.first();
        QCOMPARE(a->elements.size(), elements);
        // constData() does not detach a shared QList, so this address identifies the row's own
        // buffer. If the list were copied or detached later, the address would differ.
        const BulkEntry* held = a->elements.constData();
        for (int round = 0; round < race_rounds(300, 20); ++round) {
            // Made and destroyed within the round, so both the building and the teardown of a
            // model run against the list that the row still holds.
            ParamEntriesTableModel m(*ws, a->elements);
            QCOMPARE(m.rowCount(), elements);
            // The same address, not just equal contents: the model shares the row's list and has
            // made no copy of 16,000 entries.
            QVERIFY(m.entries().constData() == held);
        }
        QVERIFY(a->elements.constData() == held);
        // An unchanged address does not rule out a write in place, so the contents are also
        // compared with a row collected anew.
        QVERIFY(a->elements == collect_param_rows(items).first()->elements);

        // Both rows at once, and the marks of what they share.
        ParamEntriesTableModel joined(*ws, {});
        // The list now joins two rows, so an element's two occurrences lie 16,000 rows apart and
        // have to be matched across that distance.
        joined.show_rows(rows);
        QCOMPARE(joined.rowCount(), 2 * elements);
        int same_value = 0;
        for (int i = 0; i < elements; ++i)
            same_value += i % 3 == i % 2;
        // Starts as three zeros, indexed by duplicate level.
        QList<int> levels(3);
        for (int r = 0; r < joined.rowCount(); ++r)
            ++levels[joined.duplicate_level(r)];
        // With 16,000 elements same_value is 5,334, from 2,666 full groups of six and two more.
        // That makes 10,668 rows at level 2 and 21,332 at level 1. None stays at 0, since every
        // element has both tags. Each element counts twice because both its rows are marked.
        QCOMPARE(levels, (QList<int>{0, 2 * (elements - same_value), 2 * same_value}));
        QVERIFY(rows.last()->elements == collect_param_rows(items).last()->elements);
    }

    void roles_and_flags() {
        auto m = model_over(entries_of(fixture_items()));
        // Row 3 is g1's P|Flag, stored as "True". Display gives the localized word, while the edit
        // role gives the stored form.
        const QModelIndex flag = m->index(3, 2);
        QCOMPARE(flag.data(Qt::DisplayRole).toString(), QStringLiteral("Да"));
        QCOMPARE(flag.data(Qt::EditRole).toString(), QStringLiteral("True"));
        QCOMPARE(flag.data(KOLMO_VALUE_SPEC_ROLE).value<KolmoValueEditorSpec>().kind(), QStringLiteral("bool"));
        // The editor description belongs to the value column; the tag column of the same row has
        // none.
        QVERIFY(!m->index(3, 3).data(KOLMO_VALUE_SPEC_ROLE).isValid());
        QVERIFY(flag.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Редактор KOLMO: логическое значение")));
        // Stored as " t ": the display trims the tag.
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("t"));
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("Стул"));
        QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("g1"));
        QVERIFY(!m->index(0, 0).data(HIGHLIGHT_COLOR_ROLE).isValid());
        // Row 99 does not exist, so index() returns an invalid index, and data() must answer that
        // with an empty variant.
        QVERIFY(!m->data(m->index(99, 0)).isValid());
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Значение"));
        // Vertical headers count from 1, while model rows count from 0.
        QCOMPARE(m->headerData(0, Qt::Vertical).toInt(), 1);
        QVERIFY(!m->headerData(2, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(0, 3)) & Qt::ItemIsEditable);
        QCOMPARE(m->flags(QModelIndex()), Qt::NoItemFlags);
    }

    void single_edit() {
        auto m = model_over(entries_of({elem("g1"), elem("g2")}));
        QSignalSpy changed(m.get(), &QAbstractItemModel::dataChanged);
        // The serialized properties as they were before any edit, compared at the end to show that
        // undo restores them exactly.
        const QByteArray before = serialize_xml_fragment(*elem("g1")->find(u"Properties"));

        // These four calls change nothing and must therefore return false, emit no dataChanged and
        // leave no history step: a column that cannot be edited, two values that come to what is
        // already stored, and a role other than the edit role.
        QVERIFY(!m->setData(m->index(0, 0), "x"));
        QVERIFY(!m->setData(m->index(0, 2), " 1 "));                        // unchanged stored form
        QVERIFY(!m->setData(m->index(3, 2), "да"));                          // "True" already
        QVERIFY(!m->setData(m->index(0, 2), "9", Qt::DisplayRole));
        QCOMPARE(changed.count(), 0);
        QVERIFY(ws->undo_manager().undo_stack().isEmpty());

        // The typed word is turned into the stored form before writing: "нет" becomes "False".
        QVERIFY(m->setData(m->index(3, 2), "нет"));
        QCOMPARE(elem("g1")->find(u"Properties")->children()[3]->get(u"Value"), QStringLiteral("False"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ws->undo_manager().undo_stack().last()->get_description(), QStringLiteral("Изменение значения: Стул — P|Flag"));

        // A tag another property of the element carries is refused with the first one named.
        QVERIFY(!m->setData(m->index(4, 3), " DIAM info float "));
        // " DIAM info float " has the same key as P|X's "diam", so letter case, spaces and the
        // editor part of the tag do not get round the check. The message quotes the tag trimmed.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().title, QStringLiteral("Тег уже используется"));
        QCOMPARE(warnings.first().text, QStringLiteral("Тег «DIAM info float» уже назначен параметру «P|X» в этом элементе. "
                                                       "Один непустой тег нельзя назначать двум параметрам."));
        QVERIFY(m->setData(m->index(4, 3), "New"));
        QCOMPARE(ws->undo_manager().undo_stack().last()->get_description(), QStringLiteral("Изменение тега: Стол — P|A"));
        // One step for the flag and one for the tag; the refused tag in between left none.
        QCOMPARE(ws->undo_manager().undo_stack().size(), 2);

        // Undone in reverse order: first g2's tag, then g1's flag.
        QVERIFY(ws->undo());
        QVERIFY(ws->undo());
        QCOMPARE(serialize_xml_fragment(*elem("g1")->find(u"Properties")), before);
    }

    void mass_values_and_stops() {
        // One row per element: g1 with value 1, g2 with 5, then the two elements without a Guid,
        // both with 7.
        auto m = model_over(entries_of(fixture_items(), {"P|A"}));
        QCOMPARE(m->rowCount(), 4);
        // Column 1 holds the Guid, which a mass change does not write.
        QCOMPARE(m->apply_to_all(1, "x"), 0);
        // Rows -1 and 7 lie outside the four rows and are passed over, so only row 0 is written
        // and counted.
        QCOMPARE(m->apply_to_all(2, "9", QList<int>{-1, 7, 0}), 1);
        QCOMPARE(ws->undo_manager().undo_stack().last()->get_description(), QStringLiteral("Массовое изменение значений (1 записей)"));
        // Stopped at the first row: nothing written, no step.
        const qsizetype steps = ws->undo_manager().undo_stack().size();
        RecordingProgress at_once;
        at_once.stop = [](const RecordingProgress&) { return true; };
        QCOMPARE(m->apply_to_all(2, "8", std::nullopt, &at_once), 0);
        QCOMPARE(ws->undo_manager().undo_stack().size(), steps);
        // Stopped at 2: the two rows written are one step.
        RecordingProgress at_two;
        // The stop is asked for once two rows are reported done. Rows 0 and 1 then hold 8, and row
        // 2 keeps its 7.
        at_two.stop = [](const RecordingProgress& seen) { return seen.last_done() >= 2; };
        QCOMPARE(m->apply_to_all(2, "8", std::nullopt, &at_two), 2);
        QCOMPARE(ws->undo_manager().undo_stack().last()->get_description(), QStringLiteral("Массовое изменение значений (2 записей)"));
        QCOMPARE(elem("g2")->find(u"Properties")->children()[0]->get(u"Value"), QStringLiteral("8"));
        QCOMPARE(m->index(2, 2).data().toString(), QStringLiteral("7"));
        // Each element is filed once with its new value, also after the undo.
        QCOMPARE(triples("g1", "P|A"), 1);
        QCOMPARE(triples("g2", "P|A"), 1);
        QCOMPARE(ws->params().item_props.find("g2")->find("P|A")->first().raw, QStringLiteral("8"));
        // Takes back both rows of the stopped change at once. g2 returns to 5, and the index has
        // to follow the document.
        QVERIFY(ws->undo());
        QCOMPARE(triples("g2", "P|A"), 1);
        QCOMPARE(ws->params().item_props.find("g2")->find("P|A")->first().raw, QStringLiteral("5"));
    }

    void mass_tags_all_or_nothing() {
        // Four rows, two from each element, so giving them all one tag would repeat it within both
        // g1 and g2.
        auto m = model_over(entries_of({elem("g1"), elem("g2")}, {"P|A", "P|B"}));
        // The check covers the whole batch before anything is written: one conflict refuses every
        // row, with no partial result and no history step. The message counts elements, not rows,
        // and quotes the tag with its spaces as typed.
        QCOMPARE(m->apply_to_all(3, " Diam "), 0);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().title, QStringLiteral("Массовое изменение отменено"));
        // g1: two rows of the batch; g2: P|X carries the tag already.
        QCOMPARE(warnings.first().text, QStringLiteral("Тег « Diam » стал бы повторяться в 2 элементах.\n\n• Стул (g1)\n• Стол (g2)"
                                                       "\n\nОперация не внесла изменений."));
        QVERIFY(ws->undo_manager().undo_stack().isEmpty());
        QCOMPARE(elem("g1")->find(u"Properties")->children()[0]->get(u"Tag"), QStringLiteral("T"));

        // An empty value takes the new list's default; a filled one is kept.
        auto x = model_over(entries_of({elem("g2")}, {"P|X"}));
        // P|X is blank in g2, so it takes the default. The tag names it by its label "Нет", and
        // the stored form "No" is what gets written.
        QCOMPARE(x->apply_to_all(3, "Z combo \"Да|Yes|Нет|No\" Нет"), 1);
        QCOMPARE(elem("g2")->find(u"Properties")->children()[2]->get(u"Value"), QStringLiteral("No"));
        auto one = model_over(entries_of({elem("g1"), elem("g2")}, {"P|B"}));
        // One row in each element, so the shared tag causes no conflict and both are written.
        QCOMPARE(one->apply_to_all(3, "Q combo \"Да|Yes|Нет|No\" Нет"), 2);
        QCOMPARE(ws->undo_manager().undo_stack().last()->get_description(), QStringLiteral("Массовое изменение тегов (2 записей)"));
        // The value 6 is not among the new list's choices and is kept all the same, since only
        // blank values are filled.
        QCOMPARE(elem("g2")->find(u"Properties")->children()[1]->get(u"Value"), QStringLiteral("6"));
    }

    void mass_conflict_list_shows_five() {
        // In each element B already has the tag "k". Giving A the tag "K" collides with it by key,
        // so all seven elements conflict.
        QList<FlatItem> items;
        for (int i = 0; i < 7; ++i)
            items.append({QStringLiteral("c%1").arg(i), QStringLiteral("Э%1").arg(i), {{"A", "1", ""}, {"B", "1", "k"}}});
        const QString path = tmp.filePath(QStringLiteral("seven.xml"));
        QVERIFY(write_flat_library(path, items));
        QVERIFY(load_library_file(*ws, path));
        // Collected by Guid so that the rows, and with them the names listed in the message, come
        // in a known order.
        QList<xml::ElementPtr> in_order;
        for (int i = 0; i < 7; ++i)
            in_order.append(elem(QStringLiteral("c%1").arg(i)));
        auto m = model_over(entries_of(in_order, {"A"}));
        QCOMPARE(m->apply_to_all(3, "K"), 0);
        // The count gives all seven elements, but only the first five are listed.
        QCOMPARE(warnings.last().text, QStringLiteral("Тег «K» стал бы повторяться в 7 элементах.\n\n• Э0 (c0)\n• Э1 (c1)\n• Э2 (c2)"
                                                      "\n• Э3 (c3)\n• Э4 (c4)\n\nОперация не внесла изменений."));
    }

    void proxy_rules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("tag");
        QTest::addColumn<bool>("tag_not");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<bool>("value_not");
        // Expected rows out of the seven that g1 and g2 have together.
        QTest::addColumn<int>("visible");
        using O = std::optional<QString>;
        // The tag is null while tag_not is true: without a tag to compare, the negation has no
        // effect and all rows pass.
        QTest::newRow("none") << "" << O() << true << O() << false << 7;
        // The text is trimmed and compared without regard to case, so it finds g2's three rows by
        // caption.
        QTest::newRow("text in any case") << "  СТОЛ " << O() << false << O() << false << 3;
        // Matches P|Flag through its displayed "Да"; the stored text is "True".
        QTest::newRow("display value") << "да" << O() << false << O() << false << 1;
        // The phrase begins in the caption column and ends in the Guid column, and so finds g1's
        // four rows.
        QTest::newRow("across columns") << "стул g1" << O() << false << O() << false << 4;
        // An empty string is a real filter, unlike a null one: it passes g2's P|B, whose tag is
        // blank.
        QTest::newRow("blank tag") << "" << O("") << false << O() << false << 1;
        QTest::newRow("non-blank tag") << "" << O("") << true << O() << false << 6;
        // The tag filter minds letter case, unlike the duplicate check: "Diam" does not find
        // "diam".
        QTest::newRow("tag exact case") << "" << O("Diam") << false << O() << false << 0;
        QTest::newRow("tag as trimmed") << "" << O("t") << false << O() << false << 1;
        // The whole displayed tag has to match, so "T info int" is left out, and so is the "t" of
        // the row above.
        QTest::newRow("tag as shown") << "" << O("T") << false << O() << false << 1;
        // Both filters must pass. Rows tagged other than "U" are six, and of these only g2's P|B
        // has the value 6.
        QTest::newRow("value and tag") << "" << O("U") << true << O("6") << false << 1;
        QTest::newRow("blank value") << "" << O() << false << O("") << false << 1;
    }
    void proxy_rules() {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, tag);
        QFETCH(bool, tag_not);
        QFETCH(std::optional<QString>, value);
        QFETCH(bool, value_not);
        QFETCH(int, visible);
        auto m = model_over(entries_of({elem("g1"), elem("g2")}));
        // Declared after the model, so it is destroyed first and never outlives its source.
        EntriesFilterProxyModel proxy;
        proxy.setSourceModel(m.get());
        proxy.setTextFilter(text);
        proxy.setTagFilter(tag, tag_not);
        proxy.setValueFilter(value, value_not);
        QCOMPARE(proxy.rowCount(), visible);
    }
};

// Runs on a QCoreApplication, so no display is needed; brushes and fonts are read here as plain
// values.
QTEST_GUILESS_MAIN(ParamEntriesTableModelTest)
#include "test_param_entries_table_model.moc"
