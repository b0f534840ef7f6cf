// The bulk parameter operations over real in-memory library XML: the plans and refusals of
// creating and merging a parameter, the removals of deleting and de-duplicating it, and the texts
// the dialog shows. Each table row is one element before, the operation, and the element after.
#include "planning/bulk_parameter_ops.h"
#include "app/text.h"
#include "support/bulk_fixtures.h"
#include "support/item_builder.h"

#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using Props = QList<PropFields>;

// The table columns carry the list through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope and cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(Props)

namespace {

// An omitted value or tag is not the same as an empty one: nullopt stands for an attribute the
// property does not have, "" for one that is there but empty. Rows about blank values depend on
// that difference.
PropFields prop(const QString& name, const std::optional<QString>& value = std::nullopt,
                const std::optional<QString>& tag = std::nullopt) {
    return {name, value, tag};
}

// Names are compared exactly as written, so "X" does not find "Разное|X" and a test that wants
// both forms lists both. The result follows element order, then property order. It holds pointers
// taken at the time of the call, so a property detached later stays in the list as a stale entry,
// which several tests use.
QList<BulkEntry> entries_named(const QList<xml::ElementPtr>& items, const QStringList& names) {
    QList<BulkEntry> out;
    for (const xml::ElementPtr& item : items)
        for (const xml::ElementPtr& p : properties_of(item))
            if (names.contains(p->get(u"Name")))
                out.append({item, p, item->get(u"Guid"), item->get(u"Caption")});
    return out;
}

} // namespace

// QtTest runs each private slot as a test and pairs it with the slot of the same name plus _data,
// which supplies its rows. Renaming one of a pair without the other breaks that link. The class is
// declared in a .cpp file, so the .moc include at the end has to stay.
class TestBulkParameterOps : public QObject {
    Q_OBJECT

private slots:
    // Eight conflicts fit without a tail. From nine on, the tail gives the number left out: 9 - 8
    // = 1 and 20 - 8 = 12.
    void conflict_list_shows_eight_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("tail");
        QTest::newRow("8") << 8 << QString();
        QTest::newRow("9") << 9 << QStringLiteral("\n… и ещё 1");
        QTest::newRow("20") << 20 << QStringLiteral("\n… и ещё 12");
    }
    void conflict_list_shows_eight() {
        QFETCH(int, count);
        QFETCH(QString, tail);
        const QString text = conflict_list_text(numbered_conflicts(count));
        QVERIFY(text.startsWith(QStringLiteral("• Э0 (g0) — причина\n• Э1 (g1) — причина")));
        // Numbering starts at 0, so Э7 is the eighth conflict. Together with the start and the
        // bullet count, this pins both the order and the cut-off.
        QVERIFY(text.endsWith(QStringLiteral("• Э7 (g7) — причина") + tail));
        QCOMPARE(text.count(QStringLiteral("• ")), 8);
    }

    void delete_removes_what_is_still_in_place() {
        const xml::ElementPtr a = make_item("a", "A", {prop("Разное|X", "1"), prop("X", "2"), prop("Y", "3")});
        const xml::ElementPtr b = make_item("b", "B", {prop("X", "4")});
        // Three entries are collected, two from a and one from b, before b's property is detached.
        // One of the three is therefore stale when the removal runs, and the expected result is 2
        // rather than 3.
        QList<BulkEntry> entries = entries_named({a, b}, {"X", "Разное|X"});
        properties_of(b).first()->detach();   // gone meanwhile: skipped
        QCOMPARE(remove_entries(entries), 2);
        QCOMPARE(render_properties(a), QStringLiteral("Name=Y,Value=3"));
        QCOMPARE(render_properties(b), QString());   // the <Properties> stays, empty
        QCOMPARE(delete_question_text("Разное", "X"), QStringLiteral("Удалить параметр 'X' из группы 'Разное' у всех элементов?"));
        QCOMPARE(delete_question_text("", "X"), QStringLiteral("Удалить параметр 'X' из группы '' у всех элементов?"));
        // An empty group is put into the text as it is, which leaves two spaces before the arrow.
        QCOMPARE(delete_description("", "X", 2), QStringLiteral("Массовое удаление параметра:  → X (2 записей)"));
        QCOMPARE(delete_description("G", "A|B", 3), QStringLiteral("Массовое удаление параметра: G → A|B (3 записей)"));
    }

    // In these rows the parameter is always named P and only its group varies. An empty reason
    // means that no conflict is expected. In a row with a reason the three counts are zero and the
    // after text equals the element before.
    void create_plans_data() {
        QTest::addColumn<Props>("props");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QList<int>>("counts");   // created, reused, removed duplicates
        QTest::addColumn<QString>("after");
        using L = QList<int>;
        // The new property goes after the existing ones, and its attributes come in the order
        // Name, Value, Tag.
        QTest::newRow("new entry with tag") << Props{prop("Q", "1")} << "G" << "5" << "t" << "" << L{1, 0, 0}
                                            << "Name=Q,Value=1 | Name=G|P,Value=5,Tag=t";
        // An empty tag writes no Tag attribute at all, while an empty value is still written as an
        // empty Value.
        QTest::newRow("no tag: Name and Value only") << Props{} << "" << "" << "" << "" << L{1, 0, 0} << "Name=P,Value=";
        QTest::newRow("Разное gives the bare name") << Props{} << "Разное" << "5" << "" << "" << L{1, 0, 0} << "Name=P,Value=5";
        // The special group is matched with its letter case: "разное" is an ordinary group and
        // stays in the Name.
        QTest::newRow("other case is a group") << Props{} << "разное" << "5" << "" << "" << L{1, 0, 0}
                                               << "Name=разное|P,Value=5";
        // "Разное|P" and "P" are one parameter, and the property keeps the Name it is written with.
        QTest::newRow("Разное|P is the name P") << Props{prop("Разное|P", "")} << "" << "5" << "" << "" << L{0, 1, 0}
                                                << "Name=Разное|P,Value=5";
        QTest::newRow("Разное|P survives under the tag") << Props{prop("Разное|P", "", "t")} << "Разное" << "5" << "t" << ""
                                                         << L{0, 1, 0} << "Name=Разное|P,Value=5,Tag=t";
        // The refusal shows the name as «P», although the property in the way is written
        // "Разное|P".
        QTest::newRow("Разное|P taken by another tag") << Props{prop("Разное|P", "1")} << "" << "" << "t"
                                                       << "имя «P» уже занято другим тегом" << L{0, 0, 0} << "Name=Разное|P,Value=1";
        // With no tag requested the match is by name alone, so the property keeps its own Tag k.
        // The reverse is refused: in "name taken by another tag" the request has a tag and the
        // property has none.
        QTest::newRow("name reuse fills an empty value") << Props{prop("G|P", "", "k")} << "G" << "5" << "" << "" << L{0, 1, 0}
                                                         << "Name=G|P,Value=5,Tag=k";
        // Finding the parameter already as asked counts as neither created nor reused, so all
        // three counts stay 0.
        QTest::newRow("same value: nothing") << Props{prop("G|P", "5")} << "G" << "5" << "" << "" << L{0, 0, 0}
                                             << "Name=G|P,Value=5";
        // No value is asked for here, yet the stored " 5" becomes "5". That rewrite alone is
        // enough to count the property as reused.
        QTest::newRow("blank trimmed away") << Props{prop("G|P", " 5")} << "G" << "" << "" << "" << L{0, 1, 0}
                                            << "Name=G|P,Value=5";
        // A filled value is never overwritten by a different one in these rows. The message lists
        // the stored value first and the requested one second.
        QTest::newRow("different value") << Props{prop("G|P", "5")} << "G" << "6" << "" << "у параметра «G|P» уже другое значение: 5, 6"
                                         << L{0, 0, 0} << "Name=G|P,Value=5";
        // The property's own Tag decides how values compare: under a bool tag "True" and "да" are
        // equal. The stored spelling stays, so there is nothing to change.
        QTest::newRow("yes/no label is the same value") << Props{prop("G|P", "True", "F info bool")} << "G" << "да" << ""
                                                        << "" << L{0, 0, 0} << "Name=G|P,Value=True,Tag=F info bool";
        // The property's Tag lists Да as the label of Yes, but the request itself has no tag, so
        // the text is stored as typed. Compare the last row, where the tag comes with the request
        // and Да is stored as Yes.
        QTest::newRow("label written as typed under no tag")
            << Props{prop("G|P", "", "C combo \"Да|Yes|Нет|No\" Нет")} << "G" << "Да" << "" << "" << L{0, 1, 0}
            << "Name=G|P,Value=Да,Tag=C combo \"Да|Yes|Нет|No\" Нет";
        // Two properties of the target name are refused even though their values agree. Creation
        // does not collapse duplicates of a name when no tag is given.
        QTest::newRow("duplicated name") << Props{prop("G|P", "1"), prop("G|P", "1")} << "G" << "1" << ""
                                         << "имя «G|P» уже продублировано" << L{0, 0, 0} << "Name=G|P,Value=1 | Name=G|P,Value=1";
        QTest::newRow("name taken by another tag") << Props{prop("G|P", "1")} << "G" << "" << "t"
                                                   << "имя «G|P» уже занято другим тегом" << L{0, 0, 0} << "Name=G|P,Value=1";
        // Tags match without regard to letter case, so T is found by t. The found property is
        // moved rather than copied: it takes the new Name and the requested spelling of the tag,
        // and keeps its value 5.
        QTest::newRow("tag reuse moves and re-tags") << Props{prop("H|Q", "5", "T")} << "G" << "" << "t" << "" << L{0, 1, 0}
                                                     << "Name=G|P,Value=5,Tag=t";
        // Both properties have the tag t. The one that already has the target name survives
        // although it stands second, and it takes the value 5 from H|Q before that one goes. This
        // gives one reused and one removed duplicate.
        QTest::newRow("name match survives, value kept")
            << Props{prop("H|Q", "5", "t"), prop("G|P", "", "t")} << "G" << "" << "t" << "" << L{0, 1, 1}
            << "Name=G|P,Value=5,Tag=t";
        // Two different filled values under one tag leave no value to choose, so the element is
        // refused even though neither property has the target name.
        QTest::newRow("different filled values under the tag")
            << Props{prop("A", "5", "t"), prop("B", "6", "t")} << "G" << "" << "t"
            << "у тега «t» разные заполненные значения: 5, 6" << L{0, 0, 0} << "Name=A,Value=5,Tag=t | Name=B,Value=6,Tag=t";
        QTest::newRow("up to date") << Props{prop("G|P", "5", "t")} << "G" << "" << "t" << "" << L{0, 0, 0}
                                    << "Name=G|P,Value=5,Tag=t";
        // Letter case is ignored when looking for the tag but not when deciding whether something
        // has to be written: T against t is still a change and counts as reused.
        QTest::newRow("tag text rewritten") << Props{prop("G|P", "5", "T")} << "G" << "" << "t" << "" << L{0, 1, 0}
                                            << "Name=G|P,Value=5,Tag=t";
        QTest::newRow("choice label stored as its code") << Props{} << "G" << "Да" << "C combo \"Да|Yes|Нет|No\" Нет" << ""
                                                         << L{1, 0, 0} << "Name=G|P,Value=Yes,Tag=C combo \"Да|Yes|Нет|No\" Нет";
    }
    void create_plans() {
        QFETCH(Props, props);
        QFETCH(QString, group);
        QFETCH(QString, value);
        QFETCH(QString, tag);
        QFETCH(QString, reason);
        QFETCH(QList<int>, counts);
        QFETCH(QString, after);
        const xml::ElementPtr item = make_item("e", "Э", props);
        const QString before = render_properties(item);
        const CreationPlanning p = plan_parameter_creation({item}, group, QStringLiteral("P"), value, tag);
        // Checked between planning and applying, because after the apply step a planner that had
        // already written to the element could no longer be told apart.
        QCOMPARE(render_properties(item), before);   // planning changes nothing
        // One row holds one element, so the first conflict is the one of interest. An empty
        // expected reason stands for an empty conflict list.
        QCOMPARE(p.conflicts.isEmpty() ? QString() : p.conflicts.first().reason, reason);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE((QList<int>{p.created_count, p.reused_count, p.removed_duplicates}), counts);
        // The plans are applied in refused rows too. Since their after text equals the starting
        // state, a refused element must not bring a plan that changes it.
        apply_creation_plans(p.plans);
        QCOMPARE(render_properties(item), after);
    }

    // The <Properties> block must not appear while planning, only when the plan is applied, so
    // that a user who declines the question leaves the element as it was.
    void create_into_an_element_without_properties() {
        const xml::ElementPtr item = make_item("e", "Э");
        item->find(u"Properties")->detach();
        // Another child is needed here: with it in place, the check on the last child shows that
        // the new block is appended after the existing ones.
        item->sub(QStringLiteral("Items"));
        const CreationPlanning p = plan_parameter_creation({item}, "G", "P", "5", "t");
        QVERIFY(!item->find(u"Properties"));
        apply_creation_plans(p.plans);
        QCOMPARE(item->children().last()->tag(), QStringLiteral("Properties"));
        QCOMPARE(item->children().last()->get(u"aType"), QStringLiteral("0"));
        QCOMPARE(render_properties(item), QStringLiteral("Name=G|P,Value=5,Tag=t"));
    }

    // The planning result is filled in by hand, so this covers the wording alone. An empty tag is
    // shown as (пустой), and the number of affected elements is passed to the report separately,
    // as the 5 does not come from the counts.
    void create_texts() {
        CreationPlanning p;
        p.full_name = QStringLiteral("G|P");
        p.created_count = 3;
        p.reused_count = 2;
        p.removed_duplicates = 1;
        QCOMPARE(creation_question_text(p),
                 QStringLiteral("Параметр: G|P\nТег: (пустой)\n\nБудет создано: 3\nБудет безопасно перенесено/заполнено: 2"
                                "\nБудет схлопнуто совместимых дублей: 1\n\nЗаполненные значения сохраняются. Продолжить?"));
        p.tag = QStringLiteral("t");
        QVERIFY(creation_question_text(p).contains(QStringLiteral("\nТег: t\n")));
        QCOMPARE(creation_report_text(p, 5),
                 QStringLiteral("Создано новых записей: 3\nПеренесено или заполнено существующих: 2\nЗатронуто элементов: 5"));
        QCOMPARE(creation_description("G|P", 5), QStringLiteral("Создание/перенос параметра: G|P (5 элементов)"));
        QVERIFY(creation_refusal_text(numbered_conflicts(1)).startsWith(QStringLiteral(
            "Нельзя гарантировать уникальность тегов и сохранность значений. Ни один элемент не изменён.\n\n• Э0 (g0)")));
    }

    // The merged column counts the properties that disappear into the survivor, so two properties
    // becoming one gives 1 and a plain rename gives 0.
    void merge_plans_data() {
        QTest::addColumn<Props>("props");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("merged");
        QTest::addColumn<QString>("after");
        // The selected parameters are A and B; the merged one is G|M.
        QTest::newRow("first keeps its place, no tag") << Props{prop("A", "1", "x"), prop("Z", "9"), prop("B", "2")} << "G"
                                                       << "" << "" << 1 << "Name=G|M,Value=1 | Name=Z,Value=9";
        QTest::newRow("blank value takes the next") << Props{prop("A", " "), prop("B", "12")} << "G" << "m" << "" << 1
                                                    << "Name=G|M,Value=12,Tag=m";
        // One property has no Value and the other an empty one. The survivor gets an empty Value
        // attribute in either case.
        QTest::newRow("all blank: empty value") << Props{prop("A"), prop("B", "")} << "G" << "" << "" << 1 << "Name=G|M,Value=";
        // With only a selected property involved, the value keeps its blanks. Once a property
        // outside the selection shares the tag, the value is trimmed, as the row "outside blank
        // takes the selected value" shows with the same " 7 ".
        QTest::newRow("selected value untrimmed") << Props{prop("A", " 7 ")} << "G" << "m" << "" << 0
                                                  << "Name=G|M,Value= 7 ,Tag=m";
        QTest::newRow("outside same tag survives") << Props{prop("A", "7"), prop("Q", " 7", "M")} << "G" << "m" << "" << 1
                                                   << "Name=G|M,Value=7,Tag=m";
        QTest::newRow("outside blank takes the selected value") << Props{prop("Q", "", "M"), prop("A", " 7 ")} << "G" << "m"
                                                                << "" << 1 << "Name=G|M,Value=7,Tag=m";
        // Selected parameters may differ from each other, but a filled value outside the selection
        // is protected: 8 against 7 refuses the merge. The message puts the outside value first,
        // although A stands first in the element.
        QTest::newRow("incompatible under the tag") << Props{prop("A", "7"), prop("Q", "8", "m")} << "G" << "m"
                                                    << "у тега «m» несовместимые значения: 8, 7" << 0
                                                    << "Name=A,Value=7 | Name=Q,Value=8,Tag=m";
        QTest::newRow("name taken by another tag") << Props{prop("A", "7"), prop("G|M", "8", "k")} << "G" << "m"
                                                   << "имя «G|M» занято другим тегом" << 0 << "Name=A,Value=7 | Name=G|M,Value=8,Tag=k";
        // Equal values do not help here. With an empty tag nothing ties the outside G|M to the
        // selected parameters, so its name blocks the merge.
        QTest::newRow("name taken, empty tag") << Props{prop("A", "7"), prop("G|M", "7", "m")} << "G" << ""
                                               << "имя «G|M» занято другим тегом" << 0 << "Name=A,Value=7 | Name=G|M,Value=7,Tag=m";
        // "Разное|M" and "M" are one parameter.
        QTest::newRow("Разное|M clashes with a bare M") << Props{prop("A", "7"), prop("Разное|M", "8")} << "Разное" << ""
                                                        << "имя «M» занято другим тегом" << 0
                                                        << "Name=A,Value=7 | Name=Разное|M,Value=8";
        // The outside property matches by both name and tag, so it takes the value 7 and keeps the
        // Name form it is written with instead of the bare M.
        QTest::newRow("Разное|M survives under its Name") << Props{prop("A", "7"), prop("Разное|M", "", "m")} << "Разное" << "m"
                                                          << "" << 1 << "Name=Разное|M,Value=7,Tag=m";
        // One source may hold the same parameter twice in one element. The two properties are
        // merged like two different parameters: the blank value gives way to 3, and both old tags
        // go.
        QTest::newRow("same parameter twice collapses") << Props{prop("A", "", "a"), prop("A", "3", "b")} << "" << "" << "" << 1
                                                        << "Name=M,Value=3";
    }
    void merge_plans() {
        QFETCH(Props, props);
        QFETCH(QString, group);
        QFETCH(QString, tag);
        QFETCH(QString, reason);
        QFETCH(int, merged);
        QFETCH(QString, after);
        const xml::ElementPtr item = make_item("e", "Э", props);
        // In rows without a B property the second source has an empty entry list, so the planner
        // has to accept a source that does not occur in the element.
        const QList<MergeSource> sources{{"", "A", entries_named({item}, {"A"})}, {"", "B", entries_named({item}, {"B"})}};
        const QString before = render_properties(item);
        const MergePlanning p = plan_parameter_merge(sources, group, QStringLiteral("M"), tag);
        QCOMPARE(render_properties(item), before);
        QCOMPARE(p.conflicts.isEmpty() ? QString() : p.conflicts.first().reason, reason);
        QCOMPARE(p.merged_count, merged);
        // Refused plans are not applied here, unlike in create_plans, so for those rows the after
        // text only confirms that planning left the element alone. The returned 1 is the number of
        // elements changed.
        if (reason.isEmpty())
            QCOMPARE(apply_merge_plans(p.plans), 1);
        QCOMPARE(render_properties(item), after);
    }

    // Three different counts meet here. Five elements are named by the entries, three of them
    // still have something to plan for, and two are reported as changed because a and b share one
    // Guid.
    void merge_counts_elements_once_and_skips_stale_ones() {
        const xml::ElementPtr a = make_item("same", "A", {prop("A", "1"), prop("B", "1")});
        const xml::ElementPtr b = make_item("same", "B", {prop("A", "2")});
        // An element without a Guid still counts as one of its own and is not lost from the total.
        const xml::ElementPtr c = make_item(std::nullopt, "C", {prop("B", "3")});
        const xml::ElementPtr stale = make_item("s", "S", {prop("A", "4")});
        // The entries are taken before the detach below, so the list still holds the property of
        // stale.
        const QList<BulkEntry> a_entries = entries_named({a, b, stale}, {"A"});
        properties_of(stale).first()->detach();
        const xml::ElementPtr bare = make_item("n", "N", {prop("A", "5")});
        QList<BulkEntry> b_entries = entries_named({a, c, bare}, {"B", "A"});
        // The second lookup also finds A in element a, which the first source already holds.
        // Dropping it leaves a with one entry in each source, A and B, and that pair gives the
        // single merged entry in the report.
        b_entries.removeIf([&](const BulkEntry& e) { return e.element == a && e.property->get(u"Name") == u"A"; });
        bare->find(u"Properties")->detach();   // no <Properties>: skipped, none created
        const MergePlanning p = plan_parameter_merge({{"", "A", a_entries}, {"", "B", b_entries}}, "", "M", "");
        QCOMPARE(p.elements.size(), 5);
        QCOMPARE(p.plans.size(), 3);
        QVERIFY(!bare->find(u"Properties"));
        QCOMPARE(apply_merge_plans(p.plans), 2);   // "same" twice, C once
        QCOMPARE(merge_description(2, p.elements.size()), QStringLiteral("Объединение 2 параметров (5 элементов)"));
        QCOMPARE(merge_report_text(2, p.merged_count, 2),
                 QStringLiteral("Объединено 2 параметров\nСохранено по одной записи на элемент без изменения её позиции\n"
                                "Удалено объединённых записей: 1\nЗатронуто элементов: 2"));
    }

    // The rows show what the strategy numbers select in "tag" mode: 0 keeps the first, 1 the last
    // and 2 a filled value. Strategy 3, the most frequent value, has its own test below.
    void dedupe_data() {
        QTest::addColumn<Props>("props");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("strategy");
        QTest::addColumn<bool>("empty_tag");
        QTest::addColumn<QList<int>>("outcome");   // removed, affected, conflicts
        QTest::addColumn<QString>("after");        // the values left
        using L = QList<int>;
        // The three differ in blanks around the value, in the letter case of the tag and in the
        // text after the tag's first word. None of this makes them different, so two of three are
        // removed without a conflict.
        const Props three_same{prop("P", "1", "t"), prop("P", " 1", "T"), prop("P", "1 ", "t info int")};
        QTest::newRow("full: first stays") << three_same << "full" << 0 << true << L{2, 1, 0} << "1";
        QTest::newRow("full: letter case differs") << Props{prop("P", "a", "t"), prop("P", "A", "t")} << "full" << 0 << true
                                                   << L{0, 0, 0} << "a,A";
        QTest::newRow("full: Разное|P is the same name") << Props{prop("P", "1", "t"), prop("Разное|P", "1", "t")} << "full" << 0
                                                         << true << L{1, 1, 0} << "1";
        // In "tag" mode differing values do not stop the removal. One property goes, the strategy
        // chooses which, and the element is also counted as a conflict.
        const Props differ{prop("P", "1", "t"), prop("P", "2", "t")};
        QTest::newRow("tag: keep first") << differ << "tag" << 0 << true << L{1, 1, 1} << "1";
        QTest::newRow("tag: keep last") << differ << "tag" << 1 << true << L{1, 1, 1} << "2";
        QTest::newRow("tag: Разное|P collapses") << Props{prop("P", "1", "t"), prop("Разное|P", "1", "t")} << "tag" << 0 << true
                                                 << L{1, 1, 0} << "1";
        // A blank next to a filled value counts as a conflict too, so the outcome is two removed,
        // one element affected and one conflict.
        const Props empties{prop("P", "", "t"), prop("P", " ", "t"), prop("P", "3", "t")};
        QTest::newRow("tag: keep non-empty") << empties << "tag" << 2 << true << L{2, 1, 1} << "3";
        // With no filled value to prefer, the strategy still has to leave one property rather than
        // remove both.
        QTest::newRow("tag: all empty keep first") << Props{prop("P", "", "t"), prop("P", "", "t")} << "tag" << 2 << true
                                                   << L{1, 1, 0} << "";
        // Properties without a tag form a group only when the empty_tag option is on. Switched
        // off, both stay, and they are not counted as a conflict either.
        const Props untagged{prop("P", "1"), prop("P", "2")};
        QTest::newRow("tag: empty tag grouped") << untagged << "tag" << 0 << true << L{1, 1, 1} << "1";
        QTest::newRow("tag: empty tag left alone") << untagged << "tag" << 0 << false << L{0, 0, 0} << "1,2";
    }
    void dedupe() {
        QFETCH(Props, props);
        QFETCH(QString, mode);
        QFETCH(int, strategy);
        QFETCH(bool, empty_tag);
        QFETCH(QList<int>, outcome);
        QFETCH(QString, after);
        const xml::ElementPtr item = make_item("e", "Э", props);
        // Both written forms are collected into one entry list, which is how the operation gets
        // them as a single parameter.
        const DedupeOutcome o = dedupe_parameters({entries_named({item}, {"P", "Разное|P"})}, {mode, strategy, empty_tag});
        QCOMPARE((QList<int>{o.removed, o.affected_elements, o.conflict_elements}), outcome);
        QStringList values;
        for (const xml::ElementPtr& p : properties_of(item))
            values << strip(p->get(u"Value"));
        QCOMPARE(values.join(QLatin1Char(',')), after);
    }

    // The choice goes through three steps: the count over all entries passed in, then the count
    // within the element, then document order. Each row ties the steps before the one it tests.
    void dedupe_most_frequent_value_data() {
        QTest::addColumn<QStringList>("group");      // the element's values, in document order
        QTest::addColumn<int>("a_elsewhere");        // other elements holding "a" once
        QTest::addColumn<int>("b_elsewhere");
        QTest::addColumn<QString>("kept");
        QTest::newRow("global count wins") << QStringList{"b", "b", "a"} << 4 << 0 << "a";         // a 5, b 2
        QTest::newRow("tied globally: local count") << QStringList{"b", "b", "a"} << 2 << 1 << "b";   // a 3, b 3
        QTest::newRow("both tied: first in the group") << QStringList{"b", "a"} << 1 << 1 << "b";    // a 2, b 2
    }
    void dedupe_most_frequent_value() {
        QFETCH(QStringList, group);
        QFETCH(int, a_elsewhere);
        QFETCH(int, b_elsewhere);
        QFETCH(QString, kept);
        Props props;
        for (const QString& v : group)
            props.append(prop("P", v, "t"));
        QList<xml::ElementPtr> items{make_item("e", "Э", props)};
        // These elements hold one property each. They raise the overall count of a value but have
        // nothing to remove, so the removals and the conflict below come from the first element
        // alone.
        for (int i = 0; i < a_elsewhere; ++i)
            items.append(make_item(QStringLiteral("a%1").arg(i), "A", {prop("P", "a", "t")}));
        for (int i = 0; i < b_elsewhere; ++i)
            items.append(make_item(QStringLiteral("b%1").arg(i), "B", {prop("P", "b", "t")}));
        const DedupeOutcome o = dedupe_parameters({entries_named(items, {"P"})}, {QStringLiteral("tag"), 3, true});
        QCOMPARE(o.removed, int(group.size()) - 1);
        QCOMPARE(o.conflict_elements, 1);
        QCOMPARE(properties_of(items.first()).size(), 1);
        QCOMPARE(properties_of(items.first()).first()->get(u"Value"), kept);
    }

    // P and Q each lose one duplicate in the same element, giving two removals but one affected
    // element. The second element has a single P and must not be counted.
    void dedupe_counts_an_element_once_over_two_parameters() {
        const xml::ElementPtr item = make_item("e", "Э", {prop("P", "1"), prop("P", "1"), prop("Q", "2"), prop("Q", "2")});
        const xml::ElementPtr other = make_item("o", "O", {prop("P", "1")});
        const DedupeOutcome o = dedupe_parameters({entries_named({item, other}, {"P"}), entries_named({item}, {"Q"})}, {});
        QCOMPARE(o.removed, 2);
        QCOMPARE(o.affected_elements, 1);
        QCOMPARE(dedupe_report_text(o), QStringLiteral("Удалено дублей: 2\nЗатронуто элементов: 1\n"
                                                      "Конфликтов (разные Value при одинаковом Tag): 0"));
        QCOMPARE(dedupe_description(2), QStringLiteral("Удаление дублей параметров (2 записей)"));
        // The entry lists name the first element under both parameters. It is returned once, so
        // with the other element the size is 2.
        QCOMPARE(entry_elements({entries_named({item, other}, {"P"}), entries_named({item}, {"Q"})}).size(), 2);
    }
};

// The guiless main starts a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestBulkParameterOps)
#include "test_bulk_parameter_ops.moc"
