// Renaming a parameter or a whole group across elements, over real in-memory library XML: what the
// planner decides for each element (survivor, merged value, lost Tag, refusals), the group rules
// with "Разное", the counts and the texts. Each table row is one element before and after.
#include "planning/bulk_rename.h"
#include "support/bulk_fixtures.h"
#include "support/item_builder.h"

#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using Props = QList<PropFields>;

// Needed for the Props column of both tables, and kept outside the unnamed namespace because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(Props)

namespace {

// A property built without a value has no Value attribute and is rendered as its Name alone. A
// blank tag, on the other hand, is really written, and the first row of the table relies on that.
PropFields prop(const QString& name, const std::optional<QString>& value = std::nullopt,
                const std::optional<QString>& tag = std::nullopt) {
    return {name, value, tag};
}

} // namespace

class TestBulkRename : public QObject {
    Q_OBJECT

private slots:
    // The from and to columns hold full names, group included. The merged column counts the
    // properties absorbed by the survivor. A row with a reason expects the element to stay as it
    // was.
    void parameter_rename_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<Props>("props");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("merged");
        QTest::addColumn<QString>("after");
        // A blank Tag counts as no tag and is dropped on the way. Without a tag the value is left
        // exactly as written, blanks included, while the tagged row further down has the same " 5
        // " trimmed to "5".
        QTest::newRow("untagged keeps its value, loses a blank Tag") << "G|A" << "G|B" << Props{prop("G|A", " 5 ", " "), prop("X")} << "" << 0
                                                                     << "Name=G|B,Value= 5  | Name=X";
        // Without a tag nothing shows that the two properties belong together, so the taken name
        // refuses the rename instead of merging.
        QTest::newRow("untagged onto a taken name") << "G|A" << "G|B" << Props{prop("G|A", "5"), prop("G|B", "1")}
                                                    << "параметр «G|B» уже существует" << 0 << "Name=G|A,Value=5 | Name=G|B,Value=1";
        QTest::newRow("tagged alone: trimmed value") << "G|A" << "G|B" << Props{prop("G|A", " 5 ", "t")} << "" << 0 << "Name=G|B,Value=5,Tag=t";
        // The tags T and t match despite their case, so the two properties become one at the place
        // of the first. The empty value is filled with 5, and the result carries t, the spelling
        // of the property being renamed.
        QTest::newRow("same tag elsewhere survives in place") << "G|A" << "G|B" << Props{prop("H|Q", "", "T"), prop("G|A", "5", "t")} << "" << 1
                                                              << "Name=G|B,Value=5,Tag=t";
        // Three properties share the tag. G|B already has the target name and is preferred to the
        // earlier H|Q, whose value 5 moves into it. The other two disappear, hence 2 merged.
        QTest::newRow("the target name wins among same tags") << "G|A" << "G|B"
            << Props{prop("H|Q", "5", "t"), prop("G|B", "", "t"), prop("G|A", "", "t")} << "" << 2 << "Name=G|B,Value=5,Tag=t";
        // Both values are 5, but the tags t and k differ, and it is the tag that decides whether
        // two properties may become one.
        QTest::newRow("name taken by another tag") << "G|A" << "G|B" << Props{prop("G|A", "5", "t"), prop("G|B", "5", "k")}
                                                   << "имя «G|B» уже занято параметром с другим тегом" << 0
                                                   << "Name=G|A,Value=5,Tag=t | Name=G|B,Value=5,Tag=k";
        // Two filled values under one tag are refused rather than one being dropped. The message
        // lists them in document order, 7 before 5.
        QTest::newRow("different filled values") << "G|A" << "G|B" << Props{prop("H|Q", "7", "t"), prop("G|A", "5", "t")}
                                                 << "тег «t» уже содержит другое заполненное значение: 7, 5" << 0
                                                 << "Name=H|Q,Value=7,Tag=t | Name=G|A,Value=5,Tag=t";
        QTest::newRow("duplicated source") << "G|A" << "G|B" << Props{prop("G|A", "1"), prop("G|A", "2")}
                                           << "исходный параметр уже продублирован; сначала удалите дубли" << 0
                                           << "Name=G|A,Value=1 | Name=G|A,Value=2";
        // Properties are found by their overview row: "Разное|A" and "A" are one parameter.
        QTest::newRow("grouped form found by the bare name") << "A" << "B" << Props{prop("Разное|A", "5"), prop("Q")} << "" << 0
                                                             << "Name=Разное|B,Value=5 | Name=Q";
        QTest::newRow("bare form found by the grouped name") << "Разное|A" << "Разное|B" << Props{prop("A", "5", "t")} << "" << 0
                                                             << "Name=B,Value=5,Tag=t";
        // The target row already exists as "Разное|B" under the same tag, so it survives with the
        // Name it has and receives the value 5.
        QTest::newRow("new row there under its other form") << "A" << "B" << Props{prop("A", "5", "t"), prop("Разное|B", "", "t")}
                                                            << "" << 1 << "Name=Разное|B,Value=5,Tag=t";
        // The message quotes the Name of the property in the way as it is written, not the bare B
        // that was asked for.
        QTest::newRow("untagged onto the other form") << "A" << "B" << Props{prop("A", "5"), prop("Разное|B", "1")}
                                                      << "параметр «Разное|B» уже существует" << 0
                                                      << "Name=A,Value=5 | Name=Разное|B,Value=1";
        // Both properties are the one parameter A, so this is a duplicated source even though the
        // two Names differ as text.
        QTest::newRow("both forms: a duplicated source") << "A" << "B" << Props{prop("A", "1"), prop("Разное|A", "2")}
                                                         << "исходный параметр уже продублирован; сначала удалите дубли" << 0
                                                         << "Name=A,Value=1 | Name=Разное|A,Value=2";
        // Keeping the written form applies only while the parameter stays in "Разное". In another
        // group there is one form, so the Name is taken as given.
        QTest::newRow("moved to a group: the Name given") << "A" << "H|A" << Props{prop("Разное|A", "5")} << "" << 0
                                                          << "Name=H|A,Value=5";
    }

    void parameter_rename() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Props, props);
        QFETCH(QString, reason);
        QFETCH(int, merged);
        QFETCH(QString, after);
        const xml::ElementPtr item = make_item("e", "Э", props);
        const QString before = render_properties(item);
        const RenamePlanning p = plan_parameter_rename({item}, from, to);
        QCOMPARE(render_properties(item), before);
        // The element is counted as affected even when the rename is refused, so this holds for
        // each row of the table.
        QCOMPARE(p.affected.count, 1);
        QCOMPARE(p.conflicts.isEmpty() ? QString() : p.conflicts.first().reason, reason);
        QCOMPARE(p.merged_count, merged);
        // Applied in refused rows as well: their after text equals the starting state, so a
        // refusal must not leave a plan that changes the element.
        apply_rename_plans(p.plans);
        QCOMPARE(render_properties(item), after);
    }

    // Two elements share the Guid "same". They count as one affected element, but both are planned
    // for, which is why the question text speaks of 1 element and 2 properties. G|A in the third
    // element is a different parameter from A and stays out.
    void parameter_rename_counts_and_texts() {
        const xml::ElementPtr a = make_item("same", "A", {prop("A", "1")});
        const xml::ElementPtr b = make_item("same", "B", {prop("A", "2")});
        const xml::ElementPtr c = make_item(std::nullopt, "C", {prop("G|A", "3")});   // another group's A
        const RenamePlanning p = plan_parameter_rename({a, b, c}, QStringLiteral("A"), QStringLiteral("X|A"));
        QCOMPARE(p.affected.count, 1);
        QCOMPARE(p.affected.nodes.size(), 2);   // both are changed, and both are put back
        QCOMPARE(p.plans.size(), 2);
        QCOMPARE(rename_question_text("A", "X|A", p),
                 QStringLiteral("«A» → «X|A»\n\nБудет затронуто элементов: 1\nБудет переименовано свойств: 2\nБудет "
                                "объединено совместимых записей с одинаковым тегом: 0\n\nЗаполненные значения будут "
                                "сохранены. Продолжить?"));
        QCOMPARE(rename_description("A", "X|A", 1), QStringLiteral("Переименование параметра: A → X|A (1 элементов)"));
        QCOMPARE(rename_report_text(p), QStringLiteral("Переименовано свойств: 2\nЗатронуто элементов: 1\nОбъединено записей: 0"));
        // Nine conflicts are one more than the list shows, so this gives eight bullets and a tail
        // that speaks of 1 more.
        QCOMPARE(rename_refusal_text(numbered_conflicts(9)).count(QStringLiteral("• ")), 8);
        QVERIFY(rename_refusal_text(numbered_conflicts(9)).startsWith(
            QStringLiteral("Нельзя безопасно объединить параметры. Ни один элемент не изменён.\n\n• Э0 (g0) — причина")));
        QVERIFY(rename_refusal_text(numbered_conflicts(9)).endsWith(QStringLiteral("\n… и ещё 1")));
    }

    // A property of the group that is absorbed by another counts as merged and not as renamed, so
    // the two numbers never cover the same property in these rows.
    void group_rename_data() {
        QTest::addColumn<Props>("props");
        QTest::addColumn<QString>("old_group");
        QTest::addColumn<QString>("new_group");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QList<int>>("counts");   // renamed, merged
        QTest::addColumn<QString>("after");
        using L = QList<int>;
        // The group "Разное" takes in both written forms, the bare A and "Разное|B", and each gets
        // the new group in front.
        QTest::newRow("bare names are Разное") << Props{prop("A", "1"), prop("Разное|B", "2")} << "Разное" << "X" << "" << L{2, 0}
                                               << "Name=X|A,Value=1 | Name=X|B,Value=2";
        QTest::newRow("into Разное gives bare names") << Props{prop("G|A", "1")} << "G" << "Разное" << "" << L{1, 0} << "Name=A,Value=1";
        // Here the final names are compared as text, so "Разное|A" and "A" may stand side by side.
        // Renaming a single parameter treats the same pair as one parameter.
        QTest::newRow("Разное|A and A are different names") << Props{prop("Разное|A", "1"), prop("G|A", "2")} << "G" << "Разное"
                                                            << "" << L{1, 0} << "Name=Разное|A,Value=1 | Name=A,Value=2";
        // The group ends at the first bar. The rest, A|B, is the parameter's name and is carried
        // over whole.
        QTest::newRow("G|A|B keeps A|B") << Props{prop("G|A|B", "1")} << "G" << "H" << "" << L{1, 0} << "Name=H|A|B,Value=1";
        // The group must match exactly: "g" differs in case and "G " has a trailing blank, so only
        // G|C moves.
        QTest::newRow("case and blanks are other groups") << Props{prop("g|A", "1"), prop("G |A", "2"), prop("G|C", "3")} << "G"
                                                          << "H" << "" << L{1, 0}
                                                          << "Name=g|A,Value=1 | Name=G |A,Value=2 | Name=H|C,Value=3";
        // The property already in H stays and takes the value 5, and the moved one goes, so the
        // counts are 0 renamed and 1 merged. The survivor keeps its own tag spelling t.
        QTest::newRow("same tag in another group survives") << Props{prop("H|A", "", "t"), prop("G|A", "5", "T")} << "G" << "H"
                                                            << "" << L{0, 1} << "Name=H|A,Value=5,Tag=t";
        // Both properties move and share a tag, so the second is absorbed and its name B is gone.
        // The first counts as renamed, the second as merged.
        QTest::newRow("two moved of one tag: first survives") << Props{prop("G|A", "5", "t"), prop("G|B", "5", "t")} << "G"
                                                              << "H" << "" << L{1, 1} << "Name=H|A,Value=5,Tag=t";
        // The value is trimmed only for the tagged property. The untagged " 6 " moves as it is.
        QTest::newRow("lone tagged: trimmed value") << Props{prop("G|A", " 5 ", "t"), prop("G|B", " 6 ")} << "G" << "H" << ""
                                                    << L{2, 0} << "Name=H|A,Value=5,Tag=t | Name=H|B,Value= 6 ";
        // The first tag lists Да as the label of Yes, and the short tag c matches it by its first
        // word. The values are therefore equal, and the survivor keeps its own text and its full
        // tag.
        QTest::newRow("label and code are one value") << Props{prop("Q", "Да", "c combo \"Да|Yes|Нет|No\" Нет"), prop("G|A", "Yes", "c")}
                                                      << "G" << "H" << "" << L{0, 1}
                                                      << "Name=Q,Value=Да,Tag=c combo \"Да|Yes|Нет|No\" Нет";
        QTest::newRow("different values refuse") << Props{prop("Q", "5", "t"), prop("G|A", "7", "t")} << "G" << "H"
                                                 << "тег «t» содержит разные заполненные значения: 5, 7" << L{0, 0}
                                                 << "Name=Q,Value=5,Tag=t | Name=G|A,Value=7,Tag=t";
        // Neither property has a tag, and the refusal still uses this wording: without a common
        // tag two properties cannot share one final name.
        QTest::newRow("repeated final name") << Props{prop("G|A", "1"), prop("H|A", "2")} << "G" << "H"
                                             << "после переноса повторится имя «H|A» с другим тегом" << L{0, 0}
                                             << "Name=G|A,Value=1 | Name=H|A,Value=2";
        // The clash is between two properties that both move. Each of them ends up as X|A, so
        // checking only against names already in the target group would not find it.
        QTest::newRow("Разное both ways collide") << Props{prop("A", "1"), prop("Разное|A", "2")} << "Разное" << "X"
                                                  << "после переноса повторится имя «X|A» с другим тегом" << L{0, 0}
                                                  << "Name=A,Value=1 | Name=Разное|A,Value=2";
        // The survivor Q is outside the group and already holds the value, so nothing in it
        // changes. The blank G|A is still removed and counted as merged, so an unchanged survivor
        // must not lead to the element being skipped.
        QTest::newRow("already as asked") << Props{prop("Q", "5", "t"), prop("G|A", "", "t")} << "G" << "H" << "" << L{0, 1}
                                          << "Name=Q,Value=5,Tag=t";
    }
    void group_rename() {
        QFETCH(Props, props);
        QFETCH(QString, old_group);
        QFETCH(QString, new_group);
        QFETCH(QString, reason);
        QFETCH(QList<int>, counts);
        QFETCH(QString, after);
        const xml::ElementPtr item = make_item("e", "Э", props);
        const QString before = render_properties(item);
        const GroupRenamePlanning p = plan_group_rename({item}, old_group, new_group);
        QCOMPARE(render_properties(item), before);
        QCOMPARE(p.conflicts.isEmpty() ? QString() : p.conflicts.first().reason, reason);
        QCOMPARE((QList<int>{p.renamed_count, p.merged_count}), counts);
        // As with the single rename, this also runs for refused rows and must then change nothing.
        apply_group_rename_plans(p.plans);
        QCOMPARE(render_properties(item), after);
    }

    // Both renames store a new Name once for all the properties given it, and keep every
    // property's attributes in their order wherever its Name stands.
    void renamed_names_are_stored_once() {
        // Returns the identity of the stored Name value rather than its characters, so equal
        // results mean shared storage and not merely equal text. Two properties without a Name
        // would both give a null pointer; the rendered texts checked alongside rule that out.
        const auto name_text = [](const xml::ElementPtr& prop) -> const void* {
            for (auto it = prop->attributes().begin(); it != prop->attributes().end(); ++it)
                if (it->first == u"Name")
                    return it.slot()->value.identity();
            return nullptr;
        };
        const xml::ElementPtr a = make_item("a", "A", {prop("G|A", "1", "t")});
        const xml::ElementPtr b = make_item("b", "B", {prop("Q", "0")});
        // Built attribute by attribute so that Name stands third, after Value and Extra. A rename
        // that removed and re-added the attribute would move it to the end, behind Tag, and the
        // rendered order below would differ.
        const xml::ElementPtr late = b->find(u"Properties")->sub(QStringLiteral("Property"));
        late->set(QStringLiteral("Value"), QStringLiteral("2"));
        late->set(QStringLiteral("Extra"), QStringLiteral("x"));
        late->set(QStringLiteral("Name"), QStringLiteral("G|A"));
        late->set(QStringLiteral("Tag"), QStringLiteral("u"));
        // Both pointers are held across the two renames, so the checks also rely on the properties
        // being changed in place and not replaced.
        const xml::ElementPtr first = properties_of(a).first();

        const RenamePlanning renamed = plan_parameter_rename({a, b}, QStringLiteral("G|A"), QStringLiteral("G|B"));
        QVERIFY(renamed.conflicts.isEmpty());
        apply_rename_plans(renamed.plans);
        QCOMPARE(render_properties(a), QStringLiteral("Name=G|B,Value=1,Tag=t"));
        QCOMPARE(render_properties(b), QStringLiteral("Name=Q,Value=0 | Value=2,Extra=x,Name=G|B,Tag=u"));
        QCOMPARE(name_text(first), name_text(late));

        // Works on the result of the first rename, so G|B becomes H|B in both elements and the
        // shared storage is tested again for a newly built Name.
        const GroupRenamePlanning moved = plan_group_rename({a, b}, QStringLiteral("G"), QStringLiteral("H"));
        QVERIFY(moved.conflicts.isEmpty());
        apply_group_rename_plans(moved.plans);
        QCOMPARE(render_properties(b), QStringLiteral("Name=Q,Value=0 | Value=2,Extra=x,Name=H|B,Tag=u"));
        QCOMPARE(name_text(first), name_text(late));
        QCOMPARE(first->get(u"Name"), QStringLiteral("H|B"));
    }

    void group_texts() {
        // The properties tagged t and T stand in different elements. Tags are matched within one
        // element, so nothing is merged and the question text expects 0.
        const xml::ElementPtr a = make_item("a", "A", {prop("G|X", "1"), prop("G|Y", "2", "t")});
        const xml::ElementPtr b = make_item("b", "B", {prop("G|X", "1"), prop("H|Z", "2", "T")});
        const GroupRenamePlanning p = plan_group_rename({a, b, make_item("c", "C", {prop("Q", "1")})}, "G", "H");
        QCOMPARE(p.affected.count, 2);
        // Distinct parameters are counted here, not properties: G|X occurs in both elements and
        // G|Y in one, giving 2 parameters but 3 renamed properties. The third element has nothing
        // in G and is left out of the counts.
        QCOMPARE(p.affected_attributes.size(), 2);
        QCOMPARE(group_question_text("G", "H", p),
                 QStringLiteral("«G» → «H»\n\nАтрибутов в группе: 2\nЗатронуто элементов: 2\nПереименовано будет свойств: 3\n"
                                "Совместимых записей с одинаковым тегом будет объединено: 0\n\nПри слиянии заполненное значение "
                                "переносится в пустую целевую запись.\nПродолжить?"));
        QCOMPARE(group_description("G", "H", 2), QStringLiteral("Переименование группы: G → H (2 элементов)"));
        QCOMPARE(group_report_text(p),
                 QStringLiteral("Группа переименована. Атрибутов: 2, элементов: 2.\nОбъединено записей с одинаковым тегом: 0."));
        // Eight conflicts are the most the list shows without a tail, so the closing sentence
        // follows the eighth bullet directly. The number in the heading is the full count of
        // conflicts.
        QCOMPARE(group_refusal_text(numbered_conflicts(8)),
                 QStringLiteral("Переименование полностью отменено: обнаружены несовместимые значения или имена в 8 элементах.\n\n") +
                     conflict_list_text(numbered_conflicts(8)) + QStringLiteral("\n\nНи один элемент не изменён."));
    }
};

// Only in-memory XML is used, so the main without a GUI is enough.
QTEST_GUILESS_MAIN(TestBulkRename)
#include "test_bulk_rename.moc"
