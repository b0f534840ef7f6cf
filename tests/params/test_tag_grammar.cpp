/*
 * Checks the text grammar for property tags: a raw string goes in, and a tag name plus an optional
 * editor spec comes out. The spec type is tested as a plain value because the parsing cases
 * compare whole specs with QCOMPARE. The data-driven slots feed text through the parser, the combo
 * tail splitter and the key function, while the spec builder is called directly. Text that fits no
 * description form is not an error: it comes back trimmed as the tag, without a spec.
 */
#include "params/tag_grammar.h"
#include "params/value_editor_spec.h"

#include <QSet>
#include <QTest>

using namespace kolmo;

namespace {

using Lock = std::optional<bool>;
// A lock has three states: true, false and not stated. Not stated differs from false, and
// spec_is_a_value checks that the two compare unequal.
const Lock UNSTATED = std::nullopt;

// Passes no choices and no default, so specs built here differ only in kind, unit and lock.
KolmoValueEditorSpec scalar(const char* kind, const QString& unit = {}, Lock locked = UNSTATED) {
    return KolmoValueEditorSpec(QString::fromLatin1(kind), {}, unit, locked);
}

// The default is given as a label, not as a stored value: the pair {"Да", "Yes"} is chosen with
// "Да".
KolmoValueEditorSpec combo(KolmoChoices choices, const QString& def, Lock locked = UNSTATED) {
    return KolmoValueEditorSpec(QStringLiteral("combo"), std::move(choices), {}, locked, def);
}

} // namespace

using OptSpec = std::optional<KolmoValueEditorSpec>;
// Lets QTest carry the optional spec as a data column, so a row can state directly that no spec is
// expected.
Q_DECLARE_METATYPE(OptSpec)

class TestTagGrammar : public QObject {
    Q_OBJECT
private slots:
    void spec_is_a_value() {
        const KolmoValueEditorSpec a(QStringLiteral("string"));
        QVERIFY(a.choices().isEmpty());
        QVERIFY(a.unit().isEmpty());
        // Tests that the optional is empty; a stated false would fail here too.
        QVERIFY(!a.locked());
        QVERIFY(a.default_display().isEmpty());
        const auto b = combo({{"a", "A"}, {"b", "B"}}, "a", true);
        const auto c = combo({{"a", "A"}, {"b", "B"}}, "a", true);
        QCOMPARE(b, c);
        QCOMPARE(qHash(b), qHash(c));
        // The order of choices is part of equality, so the same pairs swapped give a different
        // spec.
        QVERIFY(b != combo({{"b", "B"}, {"a", "A"}}, "a", true));
        QVERIFY(b != combo({{"a", "A"}, {"b", "B"}}, "a", false));
        QVERIFY(scalar("float", "", false) != scalar("float"));
        // Four entries collapse to two, since b equals c and the two float specs are equal. This
        // needs qHash and operator== to agree.
        QSet<KolmoValueEditorSpec> set{b, c, scalar("float", "m"), scalar("float", "m")};
        QCOMPARE(set.size(), 2);
        QVariant v = QVariant::fromValue(b);
        QCOMPARE(v.value<KolmoValueEditorSpec>(), b);
    }

    void builtin_table() {
        QCOMPARE(KOLMO_TAG_EDITOR_SPECS.size(), 3);
        // Keys are stored in lower case, so a mixed-case tag is found by way of _property_tag_key,
        // as the ThroughProfileNode check below does.
        const auto& fix = KOLMO_TAG_EDITOR_SPECS[QStringLiteral("nodeelevationfixtype")];
        QCOMPARE(fix, combo({{"Нет фиксации", "Dynamic"},
                             {"Фиксировать отметку", "FixedElevation"},
                             {"Фиксировать превышение", "FixedSurplus"},
                             {"Фиксировать заглубление", "FixedDepth"}},
                            "Нет фиксации"));
        QCOMPARE(KOLMO_TAG_EDITOR_SPECS[QStringLiteral("throughparamsnode")],
                 combo({{"Нет", "No"}, {"Да", "Yes"}}, "Нет"));
        QCOMPARE(KOLMO_TAG_EDITOR_SPECS[QStringLiteral("throughprofilenode")],
                 combo({{"По-умолчанию", "Default"}, {"Прямолинейный", "StraightLine"},
                        {"Шарнирный", "Joint"}},
                       "По-умолчанию"));
        QVERIFY(KOLMO_TAG_EDITOR_SPECS.contains(_property_tag_key(u"ThroughProfileNode")));
        QVERIFY(!KOLMO_TAG_EDITOR_SPECS.contains(_property_tag_key(u"Height")));
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<OptSpec>("spec");
        // Marks rows without a spec. For a rejected form the tag column repeats the whole text, so
        // nothing of the input is lost.
        const OptSpec none;
        QTest::newRow("empty") << "" << "" << none;
        // A no-break space counts as whitespace, both here and between words in the "info nbsp"
        // row.
        QTest::newRow("blank") << " \t\u00a0\n" << "" << none;
        QTest::newRow("bare") << "  Height " << "Height" << none;
        // Only the ends are trimmed; the double space inside the tag stays.
        QTest::newRow("words") << "  Высота  узла " << "Высота  узла" << none;
        QTest::newRow("info caps") << "Height  INFO  Float" << "Height" << OptSpec(scalar("float"));
        QTest::newRow("info unit lock") << "Height info float|m|TRUE" << "Height"
                                        << OptSpec(scalar("float", "m", true));
        // The empty middle part holds the unit's place, so the third part is still read as the
        // lock.
        QTest::newRow("info empty unit") << "Height info float||false" << "Height"
                                         << OptSpec(scalar("float", "", false));
        // Position decides: a single part after the kind is the unit, even when it reads true, and
        // the lock stays unstated.
        QTest::newRow("info one part is unit") << "Height info float|true" << "Height"
                                               << OptSpec(scalar("float", "true"));
        QTest::newRow("info nbsp") << "Height\u00a0info\tint|шт" << "Height"
                                   << OptSpec(scalar("int", "шт"));
        // A second bar calls for a lock, so an empty third part rejects the form instead of
        // leaving the lock unstated.
        QTest::newRow("info bars no lock") << "Height info float||" << "Height info float||" << none;
        QTest::newRow("info bad lock") << "Height info float|m|yes" << "Height info float|m|yes" << none;
        QTest::newRow("info bad kind") << "Height info double" << "Height info double" << none;
        QTest::newRow("info extra") << "Height info float x" << "Height info float x" << none;
        QTest::newRow("info no kind") << "Height info" << "Height info" << none;
        // Without the word info, kind, unit and lock must all be present; the rows that leave out
        // the lock fall back to a plain tag.
        QTest::newRow("compact") << "Height float|m|false" << "Height"
                                 << OptSpec(scalar("float", "m", false));
        QTest::newRow("compact bool") << "Flag BOOL||True" << "Flag" << OptSpec(scalar("bool", "", true));
        QTest::newRow("compact no lock") << "Height float|m" << "Height float|m" << none;
        QTest::newRow("compact bare kind") << "Height float" << "Height float" << none;
        QTest::newRow("combo plain") << "Mode combo Нет|No|Да|Yes" << "Mode"
                                     << OptSpec(combo({{"Нет", "No"}, {"Да", "Yes"}}, "Нет"));
        // The word yes matches the value Yes without regard to case, and the spec stores that
        // pair's label, Да. TRUE is the last word and becomes the lock.
        QTest::newRow("combo default by value")
            << "Mode combo Нет|No|Да|Yes yes TRUE" << "Mode"
            << OptSpec(combo({{"Нет", "No"}, {"Да", "Yes"}}, "Да", true));
        // A matches label a of the first pair, ignoring case, and value A of the second exactly.
        // Pair order decides, so the default is a, not b.
        QTest::newRow("combo earlier pair wins")
            << "Mode combo a|X|b|A A" << "Mode" << OptSpec(combo({{"a", "X"}, {"b", "A"}}, "a"));
        // A default that matches no pair is kept as written, not replaced by the first label.
        QTest::newRow("combo unknown default")
            << "Mode combo a|A|b|B zzz" << "Mode" << OptSpec(combo({{"a", "A"}, {"b", "B"}}, "zzz"));
        // The parts are a, A and b; the last has no partner and is dropped.
        QTest::newRow("combo odd part dropped")
            << "Mode combo a|A|b" << "Mode" << OptSpec(combo({{"a", "A"}}, "a"));
        QTest::newRow("combo empty pair") << "Mode combo |" << "Mode" << OptSpec(combo({{"", ""}}, ""));
        QTest::newRow("combo words collapse")
            << "Mode combo x|X|y|Y two   words false" << "Mode"
            << OptSpec(combo({{"x", "X"}, {"y", "Y"}}, "two words", false));
        // Only the last word can be a lock, so here both words form the default.
        QTest::newRow("combo lock only last")
            << "Mode combo x|X true Нет" << "Mode" << OptSpec(combo({{"x", "X"}}, "true Нет"));
        QTest::newRow("combo lock before quotes")
            << "Mode combo x|X true \"y\"" << "Mode" << OptSpec(combo({{"x", "X"}}, "true \"y\""));
        QTest::newRow("quoted default lock")
            << "Mode combo \"a|A|b|B\" \"B\" false" << "Mode"
            << OptSpec(combo({{"a", "A"}, {"b", "B"}}, "b", false));
        QTest::newRow("quoted paren")
            << "Mode combo \"a|A|b|B\" \"B\" false )" << "Mode"
            << OptSpec(combo({{"a", "A"}, {"b", "B"}}, "b", false));
        // A closing parenthesis after a quoted list is ignored. In an unquoted list it belongs to
        // the last value, as the "unquoted paren attached" row shows.
        QTest::newRow("quoted paren attached")
            << "Mode combo \"a|A|b|B\")" << "Mode" << OptSpec(combo({{"a", "A"}, {"b", "B"}}, "a"));
        QTest::newRow("quoted lock only")
            << "Mode combo \"a|A|b|B\" true" << "Mode"
            << OptSpec(combo({{"a", "A"}, {"b", "B"}}, "a", true));
        // Quotes turn true into default text, so the lock stays unstated.
        QTest::newRow("quoted true is default")
            << "Mode combo \"a|A\" \"true\"" << "Mode" << OptSpec(combo({{"a", "A"}}, "true"));
        // A quoted default is trimmed at its ends but keeps inner spaces, while unquoted words are
        // joined with single spaces.
        QTest::newRow("quoted default keeps spaces")
            << "Mode combo \"x|X\" \"  two   words \"" << "Mode" << OptSpec(combo({{"x", "X"}}, "two   words"));
        QTest::newRow("quoted labels with spaces")
            << "Режим combo \"Нет фиксации | Dynamic|Да|Yes\"" << "Режим"
            << OptSpec(combo({{"Нет фиксации", "Dynamic"}, {"Да", "Yes"}}, "Нет фиксации"));
        // Only bars separate parts, so the line feed stays inside the second one: a, then A with b
        // on the next line, then B. B is left without a partner and dropped.
        QTest::newRow("quoted multi-line list")
            << "Mode combo \"a|A\nb|B\"" << "Mode" << OptSpec(combo({{"a", "A\nb"}}, "a"));
        QTest::newRow("quoted no bar") << "Mode combo \"ab\"" << "Mode combo \"ab\"" << none;
        QTest::newRow("quoted empty") << "Mode combo \"\"" << "Mode combo \"\"" << none;
        QTest::newRow("quoted text glued")
            << "Mode combo \"a b|B\"x" << "Mode combo \"a b|B\"x" << none;
        QTest::newRow("tail with line feed")
            << "Mode combo a|A b\nfalse" << "Mode combo a|A b\nfalse" << none;
        QTest::newRow("unquoted paren attached")
            << "Mode combo a|A)" << "Mode" << OptSpec(combo({{"a", "A)"}}, "a"));
        QTest::newRow("unquoted paren spaced")
            << "Mode combo a|A b )" << "Mode" << OptSpec(combo({{"a", "A"}}, "b"));
        QTest::newRow("unquoted no bar") << "Mode combo ab" << "Mode combo ab" << none;
        QTest::newRow("combo keyword caps") << "Mode COMBO a|A" << "Mode" << OptSpec(combo({{"a", "A"}}, "a"));
        QTest::newRow("combo no list") << "Mode combo" << "Mode combo" << none;
    }

    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, tag);
        QFETCH(OptSpec, spec);
        const KolmoTagDefinition def = _parse_kolmo_tag_definition(text);
        QCOMPARE(def.tag, tag);
        // A mismatch leaves the slot here, so the spec is dereferenced below only when it exists.
        QCOMPARE(def.spec.has_value(), spec.has_value());
        if (spec)
            QCOMPARE(*def.spec, *spec);
    }

    void combo_tail_data() {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("lock");   // "-" for absent
        QTest::newRow("empty") << "  " << "" << "-";
        // The lock text keeps its case at this stage.
        QTest::newRow("lock only") << " FALSE " << "" << "FALSE";
        QTest::newRow("quoted") << "\" a  b \"" << "a  b" << "-";
        QTest::newRow("quoted lock") << "\"a\"  True" << "a" << "True";
        // Text after the closing quote that is not a lock makes the whole tail plain words, quotes
        // included.
        QTest::newRow("quoted trailing text") << "\"a\" b" << "\"a\" b" << "-";
        QTest::newRow("words") << "one  two\tthree" << "one two three" << "-";
    }

    void combo_tail() {
        QFETCH(QString, tail);
        QFETCH(QString, def);
        QFETCH(QString, lock);
        const KolmoComboTail t = _parse_combo_tail(tail);
        QCOMPARE(t.default_text, def);
        QCOMPARE(t.lock_text.value_or(QStringLiteral("-")), lock);
    }

    void combo_spec_builder() {
        QVERIFY(!_combo_editor_spec(u"abc"));
        QVERIFY(!_combo_editor_spec(u""));
        // Parts are trimmed, an empty default selects the first label, and the lock text yes gives
        // false, not unstated.
        QCOMPARE(*_combo_editor_spec(u" a | A |b|B", u"", QStringView(u"yes")),
                 combo({{"a", "A"}, {"b", "B"}}, "a", false));
        // Duplicate labels are kept. B matches the second pair's value, which yields the label a.
        QCOMPARE(*_combo_editor_spec(u"a|A|a|B", u"B"), combo({{"a", "A"}, {"a", "B"}}, "a"));
    }

    void tag_key_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("info") << "Height info float|m|true" << "height";
        QTest::newRow("compact") << "Height float|m|false" << "height";
        QTest::newRow("caps") << "  HEIGHT " << "height";
        // Full case folding turns ß into ss, which plain lowercasing would not do.
        QTest::newRow("full folding") << "Straße combo a|A" << "strasse";
        // The rejected form makes the whole text the key, with its inner spaces kept.
        QTest::newRow("no form keeps inner space") << "Height  info float||" << "height  info float||";
        QTest::newRow("combo without pair") << "Mode combo \"x\"" << "mode combo \"x\"";
    }

    void tag_key() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(_property_tag_key(text), key);
    }
};

QTEST_GUILESS_MAIN(TestTagGrammar)
#include "test_tag_grammar.moc"
