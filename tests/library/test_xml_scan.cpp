// The fast reader against the general parser: whatever it accepts must come out as the same
// tree, node for node (null and empty texts told apart); whatever it is not sure of it leaves.
#include "library/xml_parse.h"
#include "library/xml_scan.h"
#include "library/xml_transcode.h"
#include "support/synthetic_library.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace kolmo::xml;

namespace {

QString differs(const QString& what, const QString& a, const QString& b) {
    if (a.isNull() != b.isNull() || a != b)
        return QStringLiteral("%1: [%2]%3 against [%4]%5")
            .arg(what, a, a.isNull() ? QStringLiteral(" (null)") : QString(), b,
                 b.isNull() ? QStringLiteral(" (null)") : QString());
    return {};
}

// The first difference between two trees, or the null text.
QString first_difference(const ElementPtr& a, const ElementPtr& b) {
    std::vector<std::pair<const Element*, const Element*>> stack{{a.get(), b.get()}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        QString d = differs(QStringLiteral("tag"), x->tag(), y->tag());
        if (d.isNull())
            d = differs(QStringLiteral("text of ") + x->tag(), x->text(), y->text());
        if (d.isNull())
            d = differs(QStringLiteral("tail of ") + x->tag(), x->tail(), y->tail());
        if (!d.isNull())
            return d;
        const AttributeList xa = x->attributes(), ya = y->attributes();
        if (xa.size() != ya.size())
            return QStringLiteral("attribute count of ") + x->tag();
        for (qsizetype i = 0; i < xa.size(); ++i) {
            d = differs(QStringLiteral("attribute name"), xa[i].first, ya[i].first);
            if (d.isNull())
                d = differs(QStringLiteral("attribute ") + xa[i].first, xa[i].second, ya[i].second);
            if (!d.isNull())
                return d;
        }
        if (x->childCount() != y->childCount())
            return QStringLiteral("child count of ") + x->tag();
        for (qsizetype i = 0; i < x->childCount(); ++i) {
            if (x->children()[i]->parent().get() != x)
                return QStringLiteral("parent link of a child of ") + x->tag();
            stack.push_back({x->children()[i].get(), y->children()[i].get()});
        }
    }
    return {};
}

// Either the fast reader leaves the document, or the general parser reads it to the same tree.
// Returns whether the fast reader took it.
bool check_against_general(const QByteArray& doc) {
    auto utf8 = xml_to_utf8(doc);
    if (!utf8)
        return false;
    auto fast = scan_plain_document(*utf8);
    if (!fast)
        return false;
    auto general = parse_xml_bytes_general(doc);
    if (!general) {
        qWarning("accepted what the general parser refuses (%s): %s", qPrintable(general.error()), doc.constData());
        return false;
    }
    const QString d = first_difference(*fast, *general);
    if (!d.isNull()) {
        qWarning("%s in: %s", qPrintable(d), doc.constData());
        return false;
    }
    return true;
}

} // namespace

class TestXmlScan : public QObject {
    Q_OBJECT
private slots:
    // Documents the fast reader must take itself, each read to the general parser's tree.
    void reads_plain_documents_as_the_general_parser_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("declaration, indents, CR LF")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Stg>\r\n  <Body Caption=\"x\">\r\n"
                          "    <Items aType=\"0\"/>\r\n  </Body>\r\n</Stg>\r\n");
        QTest::newRow("no declaration, lone CR") << QByteArray("<a>x\ry\r\r\nz<b/>\r</a>");
        QTest::newRow("named references") << QByteArray("<a v=\"&lt;&gt;&amp;&quot;&apos;\">&lt;&amp;x&gt;</a>");
        QTest::newRow("numeric references")
            << QByteArray("<a v=\"&#10;&#x9;&#13;&#x41;\">&#1080;&#x1F600;&#65;&#x10FFFF;</a>");
        QTest::newRow("white space in values") << QByteArray("<a v=\"1\t2\n3\r4\r\n5 \"/>");
        QTest::newRow("single quotes, spaces around =")
            << QByteArray("<a v = 'say \"hi\"' w\t=\n\"it's\" ></a >");
        QTest::newRow("empty values and texts") << QByteArray("<a v=\"\"><b></b><c/>  </a>");
        QTest::newRow("text and tails") << QByteArray("<r>t0<a>t1</a>t2<b/>t3<c>t4<d/></c></r>  \r\n");
        QTest::newRow("letters in values and text")
            << QByteArray("<r v=\"Шкаф кухонный\">Серый – 10 €</r>");
        QTest::newRow("many attributes")
            << QByteArray("<r a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\" "
                          "a10=\"10\" a11=\"11\" a12=\"1\"/>");
        QTest::newRow("names with - . _ : digits") << QByteArray("<x:a-b._1 c.d-e_f:g=\"1\"></x:a-b._1>");
        QTest::newRow("long texts") << (QByteArray("<r v=\"") + QByteArray(600, 'v') + "\">" +
                                        QByteArray(700, 't') + "<a>" + QByteArray(300, 'u') + "</a></r>");
        QTest::newRow("markup characters in text") << QByteArray("<r>a > b ]]> c \" ' = /</r>");
        QTest::newRow("a synthetic library") << kolmo::test::synthetic_library_xml({.elements = 30, .parameters = 8});
    }
    void reads_plain_documents_as_the_general_parser() {
        QFETCH(QByteArray, doc);
        QVERIFY(check_against_general(doc));
    }

    // What the fast reader leaves (the general parser reads it, or words its error).
    void leaves_the_rest_to_the_general_parser_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("comment") << QByteArray("<r>a<!-- c -->b</r>");
        QTest::newRow("CDATA") << QByteArray("<r><![CDATA[x]]></r>");
        QTest::newRow("processing instruction") << QByteArray("<r><?pi x?></r>");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE r><r/>");
        QTest::newRow("unknown entity") << QByteArray("<r>&nbsp;</r>");
        QTest::newRow("reference without ;") << QByteArray("<r>&amp</r>");
        QTest::newRow("reference to NUL") << QByteArray("<r>&#0;</r>");
        QTest::newRow("reference to a surrogate") << QByteArray("<r>&#xD800;</r>");
        QTest::newRow("reference past Unicode") << QByteArray("<r>&#x110000;</r>");
        QTest::newRow("reference without digits") << QByteArray("<r>&#;</r>");
        QTest::newRow("upper-case X") << QByteArray("<r>&#X41;</r>");
        QTest::newRow("letter in a name") << QByteArray("<Шкаф/>");
        QTest::newRow("repeated attribute") << QByteArray("<r a=\"1\" a=\"2\"/>");
        QTest::newRow("attributes without space") << QByteArray("<r a=\"1\"b=\"2\"/>");
        QTest::newRow("< in a value") << QByteArray("<r a=\"<\"/>");
        QTest::newRow("mismatched end") << QByteArray("<r><a></b></r>");
        QTest::newRow("end name longer") << QByteArray("<r></rr>");
        QTest::newRow("unclosed") << QByteArray("<r><a>");
        QTest::newRow("two roots") << QByteArray("<r/><s/>");
        QTest::newRow("text after the root") << QByteArray("<r/>x");
        QTest::newRow("text before the root") << QByteArray("x<r/>");
        QTest::newRow("NUL in text") << QByteArray("<r>a\0b</r>", 10);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("declaration not closed") << QByteArray("<?xml version=\"1.0\"<r/>");
        QTest::newRow("unquoted value") << QByteArray("<r a=1/>");
        QTest::newRow("slash not closing") << QByteArray("<r/ >");
    }
    void leaves_the_rest_to_the_general_parser() {
        QFETCH(QByteArray, doc);
        auto utf8 = xml_to_utf8(doc);
        QVERIFY(!utf8 || !scan_plain_document(*utf8));
        // The answer is the general parser's either way.
        auto read = parse_xml_bytes(doc);
        auto general = parse_xml_bytes_general(doc);
        QCOMPARE(bool(read), bool(general));
        if (read)
            QCOMPARE(first_difference(*read, *general), QString());
        else
            QCOMPARE(read.error(), general.error());
    }

    // Random edits of a small document with the characters markup is made of: every document the
    // fast reader takes reads the same through the general parser.
    void random_edits_agree_with_the_general_parser() {
        const QByteArray seed =
            "<?xml version=\"1.0\"?>\r\n<Stg>\r\n  <Body Caption=\"a &amp; b\" z='1'>\r\n    <Item Guid=\"g-1\">"
            "t&#x41;</Item>\r\n    <P Name=\"n|m\" Value=\"v\" Tag=\"\"/>\r\n  </Body>\r\n</Stg>\r\n";
        const char alphabet[] = "<>/&#;=\"' \t\r\nxa1!?-:.Z";
        QRandomGenerator rng(19);
        int taken = 0;
        for (int round = 0; round < 20000; ++round) {
            QByteArray doc = seed;
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = qsizetype(rng.bounded(quint32(doc.size() + 1)));
                const char c = alphabet[rng.bounded(quint32(sizeof alphabet - 1))];
                switch (rng.bounded(3)) {
                case 0: doc.insert(at, c); break;
                case 1:
                    if (at < doc.size())
                        doc[at] = c;
                    break;
                default:
                    if (at < doc.size())
                        doc.remove(at, 1);
                    break;
                }
            }
            auto utf8 = xml_to_utf8(doc);
            if (!utf8)
                continue;
            QByteArray copy = *utf8;
            if (!scan_plain_document(copy))
                continue;
            ++taken;
            if (!check_against_general(doc))
                QFAIL(doc.constData());
        }
        // Most single edits keep the document readable.
        QVERIFY2(taken > 2000, qPrintable(QString::number(taken)));
    }

    // The caller's bytes stay as they were: decoding writes into the reader's own copy.
    void leaves_the_callers_bytes_alone() {
        const QByteArray doc = "<r v=\"a&amp;\r\nb\">x&lt;\r\ny</r>";
        const QByteArray before(doc.constData(), doc.size());
        QByteArray utf8 = doc;
        QVERIFY(scan_plain_document(utf8));
        QCOMPARE(doc, before);
    }

    void deep_nesting_does_not_overflow() {
        const int depth = 100000;
        QByteArray doc;
        for (int i = 0; i < depth; ++i)
            doc += "<a>";
        for (int i = 0; i < depth; ++i)
            doc += "</a>";
        QByteArray utf8 = doc;
        auto root = scan_plain_document(utf8);
        QVERIFY(root);
        int levels = 1;
        for (ElementPtr e = *root; e->childCount() == 1; e = e->child(0))
            ++levels;
        QCOMPARE(levels, depth);
    }
};

QTEST_GUILESS_MAIN(TestXmlScan)
#include "test_xml_scan.moc"
