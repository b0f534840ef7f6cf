// Writing a computed parameter into a real library in the workspace: both write modes, tag
// conflicts replaced or skipped, only-empty, the decimal comma and the list default, one undo step
// re-indexed in one pass, a stop at a checkpoint, an error inside the loop, and the reports.
#include "support/item_builder.h"
#include "support/recording_progress.h"
#include "support/small_tree_library.h"
#include "support/workspace_fixture.h"
#include "workspace/computed_parameter_application.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

// The small tree library read from disk: e1, e2, e3 with a length each (e3 also holds the tag W
// under another name); the index built.
struct Fixture {
    // Members are destroyed in reverse order, so the workspace goes before the directory that
    // holds its library file.
    QTemporaryDir dir;
    RecordingWorkspace ws;
    ElementPtr e1, e2, e3;
    Fixture() {
        const QString path = dir.filePath(QStringLiteral("lib.xml"));
        if (!write_small_tree_library(path) || !load_library_file(ws, path))
            qFatal("fixture library not loaded");
        e1 = ws.guid_to_element().value("e1");
        e2 = ws.guid_to_element().value("e2");
        e3 = ws.guid_to_element().value("e3");
        // The shared tag L lets one formula reach all three lengths: "1.5" and "2" can be
        // calculated with, while "x" makes an arithmetic formula fail on e3.
        add_property(e1, {QStringLiteral("Г|Длина"), QStringLiteral("1.5"), QStringLiteral("L")});
        add_property(e2, {QStringLiteral("Г|Длина"), QStringLiteral("2"), QStringLiteral("L")});
        add_property(e3, {QStringLiteral("Г|Длина"), QStringLiteral("x"), QStringLiteral("L")});
        // The tag counts as held by e3 although the target says "W": the match ignores case and
        // the words after the tag's name.
        add_property(e3, {QStringLiteral("Г|Старое"), QStringLiteral("7"), QStringLiteral("w info float")});
        // The properties were added straight to the elements after loading, so the index has to be
        // told of them before a formula or a conflict check relies on it.
        static_cast<UndoContext&>(ws)._reindex_elements({e1, e2, e3});
        // Forgets the fixture's own re-indexing, so that a test finds here just what its run
        // re-indexed; caption_mode compares the whole list.
        ws.reindexed.clear();
    }
    QList<ElementPtr> all() const { return {e1, e2, e3}; }
};

// With the default tag W the target collides with e3; an empty tag turns the conflict check off.
ComputedParameterInfo target(const QString& formula, const QString& tag = QStringLiteral("W")) {
    ComputedParameterInfo info;
    info.group = QStringLiteral("Г");
    info.name = QStringLiteral("Ширина");
    info.tag = tag;
    info.formula = formula;
    return info;
}

// Compares the full stored name, group prefix included, and returns the first match. Null means
// there is no such property, which the tests use to prove that nothing was created or that an undo
// removed it.
ElementPtr property_named(const ElementPtr& item, const QString& name) {
    for (const auto& p : properties_of(item))
        if (p->get(u"Name") == name)
            return p;
    return nullptr;
}

// Keeps the stored order, so comparing the list checks the order of the attributes and that there
// are no extra ones.
QStringList attribute_names(const ElementPtr& e) {
    QStringList out;
    for (const auto& [name, value] : e->attributes())
        out << name;
    return out;
}

// A pace whose clock stands still: looks only at every tenth target, however busy the machine.
CheckpointPace still_clock() {
    return CheckpointPace([] { return qint64(0); });
}

} // namespace

// QTest runs the private slots as tests and takes the rows of a test from the slot of the same
// name with _data added, so the two must be renamed together. The class keeps no state: a test
// builds what it needs and can run alone.
class TestComputedParameterApplication : public QObject {
    Q_OBJECT
private slots:
    void parameter_mode_conflict_answers_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("Yes overwrites the tag holder") << true;
        QTest::newRow("No skips the element") << false;
    }
    // e1 gives 1.5 + 0.25 = 1.75 and e2 gives 2 + 0.25 = 2.25. In both rows e3 ends as the one
    // error, so the counts do not depend on the answer.
    void parameter_mode_conflict_answers() {
        QFETCH(bool, replace);
        Fixture f;
        QSignalSpy steps(&f.ws, &LibraryWorkspace::parameter_step_recorded);
        ComputedParameterApplication app(target(QStringLiteral("%ElementTag_L% + 0.25")), f.all());
        QCOMPARE(app.target_name(), QStringLiteral("Г|Ширина"));
        // The conflicts are known before run, so a caller can put the question first and pass the
        // answer in as the replace flag.
        QCOMPARE(app.tag_conflict_elements(), QList<ElementPtr>{f.e3});
        const ComputedApplyReport report = app.run(f.ws, replace, nullptr);

        const ElementPtr made = property_named(f.e1, QStringLiteral("Г|Ширина"));
        QVERIFY(made);
        QCOMPARE(attribute_names(made), (QStringList{"Name", "Value", "Tag"}));
        QCOMPARE(made->get(u"Value"), QStringLiteral("1,75")); // decimal comma
        QCOMPARE(property_named(f.e2, QStringLiteral("Г|Ширина"))->get(u"Value"), QStringLiteral("2,25"));
        // Reached means visited, not written: e3 is in the list although it failed.
        QCOMPARE(report.reached, f.all());
        QCOMPARE(report.error_count, 1); // e3: "x" is no number, whatever the answer
        QVERIFY(report.error_lines.first().startsWith(QStringLiteral("• Элемент 3: ")));
        QCOMPARE(report.success_count, 2);
        // One undo step, its elements re-indexed in one batch.
        QCOMPARE(steps.size(), 1);
        // The number in the step's title is that of the elements written, so e3 is left out.
        QCOMPARE(steps.first().first().toString(), QStringLiteral("Вычисляемый параметр: Г|Ширина (2 элементов)"));
        QVERIFY(f.ws.reindexed.contains(f.e1->id()) && f.ws.reindexed.contains(f.e2->id()));
        QVERIFY(f.ws.undo());
        QVERIFY(!property_named(f.e1, QStringLiteral("Г|Ширина")));
    }

    // The formula is a plain text literal that cannot fail on e3, which leaves the answer to the
    // conflict as the one thing that decides the outcome.
    void conflict_replacement_and_skip_texts() {
        for (const bool replace : {true, false}) {
            // Made anew for each answer, because the replacing pass changes the value and tag of
            // e3.
            Fixture f;
            ComputedParameterApplication app(target(QStringLiteral("'v'")), {f.e3});
            const ComputedApplyReport report = app.run(f.ws, replace, nullptr);
            const ElementPtr old = property_named(f.e3, QStringLiteral("Г|Старое"));
            if (replace) {
                // Replacing writes into the property that holds the tag: it keeps its own name,
                // takes the new value, and its tag "w info float" becomes the target's "W". No
                // second property appears under the target name.
                QCOMPARE(old->get(u"Value"), QStringLiteral("v"));
                QCOMPARE(old->get(u"Tag"), QStringLiteral("W"));
                QVERIFY(!property_named(f.e3, QStringLiteral("Г|Ширина")));
                QCOMPARE(report.tag_conflict_replaced, 1);
                QCOMPARE(computed_apply_report_text(report),
                         QStringLiteral("Успешно создано/обновлено параметров: 1\nЗаменено из-за конфликта Tag: 1"));
            } else {
                QCOMPARE(old->get(u"Value"), QStringLiteral("7"));
                // A skipped conflict is counted twice, as a skip and as an error with its own
                // line, hence "Ошибок: 1" in the text below.
                QCOMPARE(report.tag_conflict_skipped, 1);
                QCOMPARE(report.error_lines,
                         QStringList{"• Элемент 3: пропущено — уже есть Tag='W' (параметр 'Г|Старое')"});
                QCOMPARE(computed_apply_report_text(report),
                         QStringLiteral("Успешно создано/обновлено параметров: 0\nПропущено из-за конфликта Tag: 1\n"
                                        "Ошибок: 1\n\nПервые ошибки:\n• Элемент 3: пропущено — уже есть Tag='W' "
                                        "(параметр 'Г|Старое')"));
            }
        }
    }

    void only_empty_and_list_default() {
        Fixture f;
        add_property(f.e1, {QStringLiteral("Г|Вид"), QStringLiteral("  "), std::nullopt});
        add_property(f.e2, {QStringLiteral("Г|Вид"), QStringLiteral("set"), std::nullopt});
        // The quoted part lists pairs of shown text and stored value, and the word after it is the
        // default. The formula yields an empty text, so the default Гнутый is taken and its stored
        // value B is written to e1.
        ComputedParameterInfo info = target(QStringLiteral("''"), QStringLiteral("K combo \"Прямой|S|Гнутый|B\" Гнутый"));
        info.name = QStringLiteral("Вид");
        info.only_empty_values = true;
        ComputedParameterApplication app(info, {f.e1, f.e2});
        const ComputedApplyReport report = app.run(f.ws, false, nullptr);
        QCOMPARE(property_named(f.e1, QStringLiteral("Г|Вид"))->get(u"Value"), QStringLiteral("B"));
        QCOMPARE(property_named(f.e2, QStringLiteral("Г|Вид"))->get(u"Value"), QStringLiteral("set"));
        // The two spaces in e1 count as empty and get filled; "set" in e2 is left alone and
        // counted here, not as an error.
        QCOMPARE(report.filled_value_skipped, 1);
        QVERIFY(computed_apply_report_text(report).contains(QStringLiteral("\nНе изменено уже заполненных значений: 1")));
    }

    // An empty target tag means that the tag is left alone, not removed: the property is found by
    // its name, its value goes from 1.5 to 2,5 and L stays.
    void no_tag_keeps_the_existing_tag() {
        Fixture f;
        ComputedParameterInfo info = target(QStringLiteral("2.5"), QString());
        info.name = QStringLiteral("Длина");
        ComputedParameterApplication app(info, {f.e1});
        QVERIFY(app.tag_conflict_elements().isEmpty());
        app.run(f.ws, false, nullptr);
        const ElementPtr length = property_named(f.e1, QStringLiteral("Г|Длина"));
        QCOMPARE(length->get(u"Value"), QStringLiteral("2,5"));
        QCOMPARE(length->get(u"Tag"), QStringLiteral("L"));
    }

    // Captions take the formula's text as it is: "1.5" keeps its point, where a parameter would
    // get the decimal comma.
    void caption_mode() {
        Fixture f;
        ComputedParameterInfo info = target(QStringLiteral("%TextTag_L%"));
        info.apply_to_caption = true;
        info.only_empty_values = true; // no effect on captions
        // In parameter mode this filled value would make only_empty_values skip e2; here its
        // caption is still set.
        add_property(f.e2, {QStringLiteral("Г|Ширина"), QStringLiteral("1"), std::nullopt});
        QSignalSpy steps(&f.ws, &LibraryWorkspace::parameter_step_recorded);
        // The closing point makes the result invalid as a caption, so e3 keeps its old one and
        // adds an error line.
        properties_of(f.e3)[0]->set(QStringLiteral("Value"), QStringLiteral("Труба."));
        ComputedParameterApplication app(info, f.all());
        // e3 still holds the tag W, but a caption writes no tag and so has nothing to conflict
        // with.
        QVERIFY(app.tag_conflict_elements().isEmpty());
        const ComputedApplyReport report = app.run(f.ws, false, nullptr);
        QCOMPARE(f.e1->get(u"Caption"), QStringLiteral("1.5"));
        QCOMPARE(f.e2->get(u"Caption"), QStringLiteral("2"));
        QCOMPARE(f.e3->get(u"Caption"), QStringLiteral("Элемент 3"));
        QCOMPARE(report.error_lines, QStringList{"• Элемент 3: Имя не может оканчиваться точкой (.)"});
        QCOMPARE(report.captions_changed, (QList<ElementPtr>{f.e1, f.e2}));
        QCOMPARE(steps.size(), 0); // captions are not in the history
        // Re-indexing does not hang on the undo history: the changed captions are re-indexed, in
        // target order, though no step was recorded.
        QCOMPARE(f.ws.reindexed, (QList<quint64>{f.e1->id(), f.e2->id()}));
    }

    // The same element is given 25 times, since progress and counts go by position in the list.
    // The looks come before targets 0, 10 and 20; the stop at 20 leaves 20 written and the last
    // five untouched. Later passes rewrite the property made by the first and do not take its own
    // tag for a conflict.
    void stop_at_a_checkpoint_keeps_what_was_written() {
        Fixture f;
        QList<ElementPtr> many;
        for (int i = 0; i < 25; ++i)
            many.append(f.e1);
        QSignalSpy steps(&f.ws, &LibraryWorkspace::parameter_step_recorded);
        ComputedParameterApplication app(target(QStringLiteral("1")), many);
        RecordingProgress progress;
        progress.stop = [](const RecordingProgress& p) { return p.last_done() >= 20; };
        const ComputedApplyReport report = app.run(f.ws, false, &progress, still_clock());
        QCOMPARE(progress.dones(), (QList<qsizetype>{0, 10, 20}));
        QVERIFY(report.canceled);
        QCOMPARE(report.reached.size(), 20);
        QCOMPARE(report.success_count, 20);
        QCOMPARE(steps.size(), 1);
    }

    void error_inside_the_loop_ends_it_like_a_stop() {
        Fixture f;
        QList<ElementPtr> many{f.e1, f.e2};
        // Twelve targets in all, so that the look at 10 falls inside the loop: e1, e2 and eight of
        // the e3 entries are done when the callback throws.
        for (int i = 0; i < 10; ++i)
            many.append(f.e3);
        QSignalSpy steps(&f.ws, &LibraryWorkspace::parameter_step_recorded);
        ComputedParameterApplication app(target(QStringLiteral("1"), QString()), many);
        RecordingProgress progress;
        progress.stop = [](const RecordingProgress& p) -> bool {
            if (p.last_done() == 10)
                throw std::runtime_error("сбой");
            return false;
        };
        const ComputedApplyReport report = app.run(f.ws, false, &progress, still_clock());
        // The exception does not leave run; its text goes into the report, and canceled is not
        // what tells this case from a stop.
        QCOMPARE(report.failure, QStringLiteral("сбой"));
        QCOMPARE(report.reached.size(), 10);
        QCOMPARE(steps.size(), 1); // what was written stays and is one step
        QVERIFY(property_named(f.e1, QStringLiteral("Г|Ширина")));
    }

    // Unlike an error inside the loop, a failure of the closing re-index leaves run as an
    // exception, and the new property is taken back out so that the elements do not differ from
    // the index.
    void failed_batch_reindex_puts_everything_back() {
        Fixture f;
        // Set after the fixture has built its own index, so it is the run's re-indexing that meets
        // the exception.
        f.ws.reindex_hook = [](const ElementPtr&) { throw std::runtime_error("index down"); };
        ComputedParameterApplication app(target(QStringLiteral("1")), {f.e1, f.e2});
        QVERIFY_THROWS_EXCEPTION(std::exception, app.run(f.ws, true, nullptr));
        QVERIFY(!property_named(f.e1, QStringLiteral("Г|Ширина")));
    }

    // The text lists ten error lines at most and counts the rest: 11 lines give ten and "ещё 1".
    void report_tails() {
        ComputedApplyReport report;
        report.success_count = 1;
        report.error_count = 11;
        for (int i = 1; i <= 11; ++i)
            report.error_lines << QStringLiteral("• e%1: x").arg(i);
        const QString text = computed_apply_report_text(report);
        QVERIFY(text.endsWith(QStringLiteral("• e10: x\n... и ещё 1 ошибок")));
        // error_count still says 11, yet the tail disappears: it is worked out from the lines
        // held, not from the counter.
        report.error_lines.removeLast();
        QVERIFY(computed_apply_report_text(report).endsWith(QStringLiteral("• e10: x")));
    }

    // Five captions are named and the rest counted: 8 conflicts give 8 - 5 = 3. The tag is shown
    // in full, with the words after its name.
    void conflict_question_sample() {
        QList<ElementPtr> conflicts;
        for (int i = 1; i <= 7; ++i)
            conflicts << make_item(QString::number(i), QStringLiteral("Э%1").arg(i));
        // An element without a caption falls among the uncounted names but still adds to the
        // number in the tail.
        conflicts << make_item(QStringLiteral("8"), std::nullopt);
        const QString text = computed_tag_conflict_question(QStringLiteral("W info float"), QStringLiteral("Г|Ш"), conflicts);
        QVERIFY(text.contains(QStringLiteral("\n\nTag: W info float\nБудет создан/обновлён параметр: Г|Ш\n\n"
                                             "Примеры элементов с конфликтом:\n• Э1\n• Э2\n• Э3\n• Э4\n• Э5\n... и ещё 3\n\n")));
        // Exactly five is the edge: all are named and no tail is added.
        conflicts.resize(5);
        QVERIFY(!computed_tag_conflict_question(QStringLiteral("W"), QStringLiteral("Ш"), conflicts).contains(u"и ещё"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the .moc include below has to stay for its
// meta-object code to be built in.
QTEST_GUILESS_MAIN(TestComputedParameterApplication)
#include "test_computed_parameter_application.moc"
