/*
 * Checks the rewriting of a tag into one canonical text that carries a given lock state. The
 * editor description comes from the tag itself, from a service field of the property or from the
 * built-in table; without one, the tag is only trimmed. The results are also fed back through the
 * parser and the rewriter, since canonical text must read back with the same lock and not change
 * again.
 */
#include "params/tag_grammar.h"
#include "params/tag_lock.h"

#include <QTest>

using namespace kolmo;
using kolmo::xml::Element;
using kolmo::xml::ElementPtr;

namespace {

// The Tag attribute holds text unrelated to the tag under test, so canonical can show that the
// rewrite leaves the property untouched there.
ElementPtr prop_with_service_field(const QString& field) {
    auto p = Element::create(QStringLiteral("Property"));
    p->set("Name", "G|P");
    p->set("Value", "1");
    p->set("Tag", "ignored info string");
    p->set("Editor", field);
    return p;
}

} // namespace

class TestTagLock : public QObject {
    Q_OBJECT
private slots:
    void canonical_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("field");   // service field of the property; "-" for no property
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << true << "float|m|false" << "";
        QTest::newRow("blank") << "  \t" << false << "-" << "";
        QTest::newRow("bare no property") << "  Height " << true << "-" << "Height";
        QTest::newRow("bare property without field") << "Height" << false << "nothing" << "Height";
        // The field supplies kind and unit, but its own false gives way to the requested lock.
        QTest::newRow("bare from service field") << " Height " << true << "float|m|false"
                                                 << "Height info float|m|true";
        QTest::newRow("info caps") << "Height  INFO  FLOAT|m|FALSE" << true << "-"
                                   << "Height info float|m|true";
        QTest::newRow("compact") << "Height float|m|false" << false << "-" << "Height info float|m|false";
        // The empty unit must be written out: int|false would read back as the unit false with no
        // lock.
        QTest::newRow("no unit") << "Height info int" << false << "-" << "Height info int||false";
        QTest::newRow("bool stays info") << "Flag info bool" << true << "-" << "Flag info bool||true";
        // The table lookup ignores case, yet the tag keeps its own spelling in the result.
        QTest::newRow("builtin mixed case") << "ThroughParamsNode" << false << "-"
                                            << "ThroughParamsNode combo \"Нет|No|Да|Yes\" \"Нет\" false";
        QTest::newRow("builtin labels with spaces")
            << "NodeElevationFixType" << true << "-"
            << "NodeElevationFixType combo \"Нет фиксации|Dynamic|Фиксировать отметку|FixedElevation|"
               "Фиксировать превышение|FixedSurplus|Фиксировать заглубление|FixedDepth\" "
               "\"Нет фиксации\" true";
        QTest::newRow("own description beats builtin") << "ThroughParamsNode info string" << true << "-"
                                                       << "ThroughParamsNode info string||true";
        // The default B is written back as its label b, and the requested false replaces TRUE.
        QTest::newRow("unquoted combo") << "Mode  COMBO a|A|b|B  B TRUE" << false << "-"
                                        << "Mode combo \"a|A|b|B\" \"b\" false";
        QTest::newRow("combo without default") << "Mode combo \"a|A|b|B\"" << true << "-"
                                               << "Mode combo \"a|A|b|B\" \"a\" true";
        // A quote or line feed could not be read back; the tag is left as it was.
        QTest::newRow("quote in value") << "Mode combo a|\"A\"" << true << "-" << "Mode combo a|\"A\"";
        QTest::newRow("quote in default") << "Mode combo a|A x\"y" << true << "-" << "Mode combo a|A x\"y";
        // B has no partner and is dropped, while the line feed survives inside the quoted list.
        QTest::newRow("line feed in list is kept") << "Mode combo \"a|A\nb|B\"" << true << "-"
                                                   << "Mode combo \"a|A\nb\" \"a\" true";
        // The default A resolves to the label containing the line feed, so the text stays
        // unchanged.
        QTest::newRow("line feed in default") << "Mode combo \"a\nb|A\" A" << true << "-"
                                              << "Mode combo \"a\nb|A\" A";
        // A tag of several words does not take its description from the service field.
        QTest::newRow("semantic tag with space") << "Высота узла" << true << "float|m|false" << "Высота узла";
    }

    void canonical() {
        QFETCH(QString, tag);
        QFETCH(bool, locked);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const ElementPtr prop = field == u"-" ? nullptr : prop_with_service_field(field);
        QCOMPARE(_kolmo_tag_with_locked_state(tag, locked, prop), expected);
        if (prop)
            QCOMPARE(prop->get(u"Tag"), QStringLiteral("ignored info string"));
    }

    void lock_flip_is_the_only_difference() {
        // One tag each for a combo, the compact form and a description taken from the built-in
        // table.
        const QStringList tags = {"Mode combo x|X|y|Y y", "H float|cm|true", "ThroughProfileNode"};
        for (const QString& tag : tags) {
            const QString on = _kolmo_tag_with_locked_state(tag, true);
            const QString off = _kolmo_tag_with_locked_state(tag, false);
            QVERIFY(on.endsWith(u" true") || on.endsWith(u"|true"));
            // Cuts off the four letters of true and the five of false; what remains must be
            // identical.
            QCOMPARE(on.chopped(4), off.chopped(5));
            // Canonical text is a fixed point and reads back with the lock just written.
            QCOMPARE(_kolmo_tag_with_locked_state(on, true), on);
            const auto back = _parse_kolmo_tag_definition(off);
            // Stops the slot before the spec is dereferenced if the text did not read back.
            QVERIFY(back.spec);
            QCOMPARE(back.spec->locked(), std::optional<bool>(false));
            QCOMPARE(_property_tag_key(off), _property_tag_key(tag));
        }
    }
};

QTEST_GUILESS_MAIN(TestTagLock)
#include "test_tag_lock.moc"
