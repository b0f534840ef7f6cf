/*
 * Checks how a stored property value becomes the text shown for it and back again, how an editor
 * description is found from a tag or from other attributes, and how two spellings of one value get
 * the same comparison key. The table-driven slots state exact results; for editor descriptions the
 * result is first written out as one line of text, so that a single string comparison covers kind,
 * unit or choices, and lock. The slots share no state and can run in any order, because properties
 * are built inside them.
 */
#include "params/value_conversion.h"

#include <QTest>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// Attributes are set in list order. The "first wins" row depends on that, since the earliest
// readable attribute is the one chosen.
ElementPtr make_property(const QList<xml::Attribute>& attrs) {
    auto p = Element::create(QStringLiteral("Property"));
    for (const auto& [name, value] : attrs)
        p->set(name, value);
    return p;
}

} // namespace

class TestValueConversion : public QObject {
    Q_OBJECT
private slots:
    void conversion_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("back");   // the stored value the shown text converts back to
        QTest::newRow("builtin code") << "NodeElevationFixType" << "Dynamic" << "Нет фиксации" << "Dynamic";
        // Both the tag and the stored code match regardless of letter case, and blanks around the
        // code are dropped. The way back gives the canonical "Yes", so " YES " does not survive a
        // round trip.
        QTest::newRow("builtin caps") << "throughPARAMSnode" << " YES " << "Да" << "Yes";
        // An empty value is shown as the default, so converting the shown text back yields "No"
        // and not the empty value it started from.
        QTest::newRow("builtin empty shows default") << "ThroughParamsNode" << "" << "Нет" << "No";
        QTest::newRow("builtin unknown") << "ThroughParamsNode" << " Maybe " << "Maybe" << "Maybe";
        // The "info string" part in the tag itself overrides the built-in row, which is why "No"
        // is not translated to a label here.
        QTest::newRow("own string beats builtin") << "ThroughParamsNode info string" << "No" << "No" << "No";
        QTest::newRow("bool true") << "Flag info bool" << " TRUE  " << "Да" << "True";
        QTest::newRow("bool false") << "Flag info bool" << "false" << "Нет" << "False";
        // A digit is not read as a truth value: "1" passes through unchanged in both directions.
        QTest::newRow("bool digit") << "Flag info bool" << "1" << "1" << "1";
        // A stored label is shown exactly as written, even in lower case, yet it still converts
        // back to the code "True".
        QTest::newRow("bool label stays") << "Flag info bool" << "да" << "да" << "True";
        QTest::newRow("float untouched") << "H info float|m" << " 1.50 " << "1.50" << "1.50";
        // With no default given, the first choice stands in: the pair "a|A" shows "a" and stores
        // "A".
        QTest::newRow("combo no default") << "M combo a|A|b|B" << "" << "a" << "A";
        // A no-break space is trimmed like an ordinary one, while the blank inside "x y" is kept.
        QTest::newRow("no editor") << "Plain" << "\u00a0x y " << "x y" << "x y";
    }

    void conversion() {
        QFETCH(QString, tag);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, back);
        QCOMPARE(_kolmo_display_value(stored, tag), shown);
        // Converts from the expected text, not from the result above, so each direction is checked
        // on its own.
        QCOMPARE(_kolmo_storage_value(shown, tag), back);
    }

    void storage_accepts_labels_and_codes() {
        const QString tag = QStringLiteral("ThroughParamsNode");
        QCOMPARE(_kolmo_storage_value(u"да", tag), QStringLiteral("Yes"));
        QCOMPARE(_kolmo_storage_value(u"yes", tag), QStringLiteral("Yes"));
        // Empty text is stored as empty. The default comes in only when showing a value, so a
        // cleared field is not turned into "No" here.
        QCOMPARE(_kolmo_storage_value(u"", tag), QString());
        QCOMPARE(_kolmo_storage_value(u"Нет", u"Flag info bool"_qs), QStringLiteral("False"));
        QCOMPARE(_kolmo_storage_value(u"FALSE", u"Flag info bool"_qs), QStringLiteral("False"));
        QCOMPARE(_kolmo_display_value(u"Фиксировать отметку", u"nodeelevationfixtype"_qs),
                 QStringLiteral("Фиксировать отметку"));
    }

    void lookup_order() {
        // The property's own tag is read when no tag is passed.
        auto p = make_property({{"Name", "G|P"}, {"Value", "Yes"}, {"Tag", "ThroughParamsNode"}});
        QCOMPARE(_kolmo_display_value(u"Yes", std::nullopt, p), QStringLiteral("Да"));
        // A built-in row beats a service field.
        p->set("Kind", "float|m|false");
        // The tag row gives a combo although the new Kind attribute describes a float.
        QCOMPARE(_property_editor_spec(p)->kind(), QStringLiteral("combo"));
        // An explicit empty tag hides the property's Tag, but the service field is still read.
        const auto spec = _property_editor_spec(p, QString());
        QVERIFY(spec);
        // "float|m|false" splits into the kind float, the unit "m" and an explicit lock of false;
        // the empty list means no choices.
        QCOMPARE(*spec, (KolmoValueEditorSpec("float", {}, "m", false)));
        QVERIFY(!_effective_kolmo_locked(spec));
        // A null property is accepted and, with an empty tag, simply gives no description.
        QVERIFY(!_property_editor_spec(nullptr, QString()));
    }

    void service_fields_data() {
        QTest::addColumn<QList<xml::Attribute>>("attrs");
        QTest::addColumn<QString>("expected");   // debug text of the KolmoValueEditorSpec, or "-"
        using A = QList<xml::Attribute>;
        // Expected texts read kind, unit, lock; a combo has its pairs and default in place of the
        // unit. The last word is "-" when no lock was given, which differs from false.
        QTest::newRow("compact") << A{{"X", "float|m|false"}} << "float m false";
        QTest::newRow("info caps") << A{{"X", " INFO  Int|шт "}} << "int шт -";
        // The second part is taken as the unit even when it looks like a flag, so "bool|true" has
        // the unit "true" and no lock.
        QTest::newRow("one part is unit") << A{{"X", "bool|true"}} << "bool true -";
        // The lock counts only in third place. The empty unit in between leaves two spaces in the
        // expected text.
        QTest::newRow("lock third") << A{{"X", "string||TRUE"}} << "string  true";
        // Blanks around the bar make the field unreadable as a description, so nothing is found.
        QTest::newRow("space around bar") << A{{"X", "float | m"}} << "-";
        QTest::newRow("unknown kind") << A{{"X", "double|m"}} << "-";
        // Name, Value and Tag are passed over in any letter case, even when their text would be a
        // valid kind.
        QTest::newRow("names skipped") << A{{"name", "float"}, {"VALUE", "int"}, {"tAg", "bool"}} << "-";
        QTest::newRow("first wins") << A{{"A", "nothing"}, {"B", "int"}, {"C", "float"}} << "int  -";
        // Quoted arguments are the pairs, the default and the lock. The stray closing bracket is
        // ignored.
        QTest::newRow("quoted combo paren")
            << A{{"X", " combo \"a|A|b|B\" \"B\" true ) "}} << "combo a=A,b=B b true";
        // A bracket stuck to the last code is cut off, so the code is "A" and not "A)".
        QTest::newRow("unquoted combo paren attached") << A{{"X", "combo a|A)"}} << "combo a=A) a -";
        QTest::newRow("unquoted combo paren spaced") << A{{"X", "combo a|A )"}} << "combo a=A a -";
        QTest::newRow("pairless combo passed over") << A{{"X", "combo \"ab\""}, {"Y", "int"}} << "int  -";
    }

    void service_fields() {
        QFETCH(QList<xml::Attribute>, attrs);
        QFETCH(QString, expected);
        auto p = make_property(attrs);
        // "Plain" has no editor of its own, so a description found below comes from the attributes
        // of the row.
        p->set("Tag", "Plain");
        const auto spec = _property_editor_spec(p);
        QString got = QStringLiteral("-");
        if (spec) {
            QStringList pairs;
            for (const auto& [l, s] : spec->choices())
                pairs << l + '=' + s;
            // The lock has three states: not given, true and false. Testing it as a plain bool
            // would merge the first and the last.
            const QString lock = !spec->locked() ? "-" : *spec->locked() ? "true" : "false";
            got = spec->kind() == u"combo"
                ? QStringList{spec->kind(), pairs.join(','), spec->default_display(), lock}.join(' ')
                : QStringList{spec->kind(), spec->unit(), lock}.join(' ');
        }
        QCOMPARE(got, expected);
    }

    void choices_and_lock() {
        QVERIFY(_kolmo_editor_choices(std::nullopt).isEmpty());
        // The choices passed for a bool are ignored in favour of the fixed yes and no pairs.
        const KolmoValueEditorSpec b("bool", {{"x", "y"}});
        QCOMPARE(_kolmo_editor_choices(b), (KolmoChoices{{"Да", "True"}, {"Нет", "False"}}));
        QVERIFY(_kolmo_editor_choices(KolmoValueEditorSpec("float")).isEmpty());
        QVERIFY(!_effective_kolmo_locked(std::nullopt));
        // A description without a lock counts as locked; only an explicit false unlocks it. Having
        // no description at all counts as unlocked.
        QVERIFY(_effective_kolmo_locked(KolmoValueEditorSpec("int")));
        QVERIFY(_effective_kolmo_locked(KolmoValueEditorSpec("int", {}, {}, true)));
        QVERIFY(!_effective_kolmo_locked(KolmoValueEditorSpec("int", {}, {}, false)));
    }

    void semantic_value_key() {
        // The label and the code share one key, so a comparison by key treats "Да" and " yes" as
        // the same value.
        QCOMPARE(_semantic_property_value_key(u"ThroughParamsNode"_qs, u"Да"),
                 _semantic_property_value_key(u"ThroughParamsNode"_qs, u" yes"));
        QCOMPARE(_semantic_property_value_key(u"Plain"_qs, u" ABC "),
                 _semantic_property_value_key(u"Plain"_qs, u"abc"));
        QCOMPARE(_semantic_property_value_key(u"F info bool"_qs, u"да"), QStringLiteral("true"));
        // Full case folding is needed here: it turns "ß" into "ss", which plain lower-casing would
        // leave alone.
        QCOMPARE(_semantic_property_value_key(std::nullopt, u"Straße"), QStringLiteral("strasse"));
    }
};

// Runs with a core application only. The moc include that follows is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestValueConversion)
#include "test_value_conversion.moc"
