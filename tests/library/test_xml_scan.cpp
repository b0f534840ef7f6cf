// The fast reader against the general parser: whatever it accepts must come out as the same
// tree, node for node (null and empty texts told apart); whatever it is not sure of it leaves.
#include "library/xml_parse.h"
#include "library/xml_scan.h"
#include "library/xml_transcode.h"
#include "support/synthetic_library.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <limits>
#include <vector>

using namespace kolmo::xml;

namespace {

// QString's == holds a null and an empty text equal, so nullness is compared on its own first; ""
// against a null text is a difference here. A null return means equal, and the formatted message
// can't be null, so callers need only isNull(). The multi-argument arg() fills all places at once,
// so a % inside a value is not taken for a place.
QString differs(const QString& what, const QString& a, const QString& b) {
    if (a.isNull() != b.isNull() || a != b)
        return QStringLiteral("%1: [%2]%3 against [%4]%5")
            .arg(what, a, a.isNull() ? QStringLiteral(" (null)") : QString(), b,
                 b.isNull() ? QStringLiteral(" (null)") : QString());
    return {};
}

// The first difference between two trees, or the null text.
QString first_difference(const ElementPtr& a, const ElementPtr& b) {
    // The walk keeps its own stack instead of recursing, so the depth of a tree costs heap and not
    // call stack. Pairs are taken from the back, so of several children the last is visited first,
    // and the difference reported is the first in that order, not in document order. Both roots
    // must be non-null.
    std::vector<std::pair<const Element*, const Element*>> stack{{a.get(), b.get()}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        QString d = differs(QStringLiteral("tag"), x->tag(), y->tag());
        // Each further comparison runs only while d is still null, so an earlier difference is not
        // overwritten by a later one.
        if (d.isNull())
            d = differs(QStringLiteral("text of ") + x->tag(), x->text(), y->text());
        if (d.isNull())
            d = differs(QStringLiteral("tail of ") + x->tag(), x->tail(), y->tail());
        if (!d.isNull())
            return d;
        // Attributes are compared by position, so the same attributes in another order count as a
        // difference. The sizes have to be equal before the loop, which indexes ya by xa's length.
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
        // Equal counts are needed before the loop below, which uses one index for both child
        // lists.
        if (x->childCount() != y->childCount())
            return QStringLiteral("child count of ") + x->tag();
        for (qsizetype i = 0; i < x->childCount(); ++i) {
            // Parent links are looked at in the first tree only, so the order of the arguments
            // matters: a tree whose links are to be checked goes first.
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
    // False has four causes: the bytes don't convert, the fast reader leaves them, the general
    // parser refuses them, or the trees differ. The last two are disagreements and print a
    // warning; a false without one means the document was not taken.
    auto utf8 = xml_to_utf8(doc);
    if (!utf8)
        return false;
    auto fast = scan_plain_document(*utf8);
    if (!fast)
        return false;
    // The general parser gets the original bytes and not the converted ones, so the conversion to
    // UTF-8 is held to the same answer as the scan.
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

// The fast reader over doc's bytes arriving `block` at a time, the arrival ending for good at stop.
std::optional<ElementPtr> scan_arriving(const QByteArray& doc, size_t block,
                                        size_t stop = std::numeric_limits<size_t>::max()) {
    // All of doc's bytes are in memory from the start; only the count returned by the callback
    // says how many have arrived. The counter is captured by reference and so carries on from one
    // call to the next.
    size_t there = 0;
    // With 10 bytes, blocks of 4 and stop at 6, a request for 5 steps the count to 4 and then to
    // 6, and a later request for 9 still returns 6. A count below the one asked for is how the end
    // of the arrival shows. The block must be above zero, or the loop would not end.
    const size_t most = std::min(size_t(doc.size()), stop);
    return scan_plain_document(ArrivingText{doc.constData(), size_t(doc.size()), [&](size_t want) {
                                                while (there < want && there < most)
                                                    there = std::min(most, there + block);
                                                return there;
                                            }});
}

// Read as the bytes arrive, the same answer as read whole: taken or left, and the same tree.
QString arriving_differs(const QByteArray& doc, size_t block) {
    // The text goes straight to the reader without xml_to_utf8, so doc has to be UTF-8 already.
    const auto whole = scan_plain_document(doc);
    const auto arriving = scan_arriving(doc, block);
    // This comes before the trees are compared, because the line below dereferences both results
    // once it knows that whole has one. When both leave the text, the null text returned means
    // agreement.
    if (bool(whole) != bool(arriving))
        return QStringLiteral("taken %1 whole, %2 arriving by %3").arg(bool(whole)).arg(bool(arriving)).arg(block);
    return whole ? first_difference(*whole, *arriving) : QString();
}

// The check without a tree, over doc's bytes arriving `block` at a time, against the tree the fast
// reader gives of the whole text: nothing where it leaves the text, else whether its root or a
// direct child is a Body.
QString check_differs(const QByteArray& doc, size_t block) {
    const auto tree = scan_plain_document(doc);
    // Stays empty when the fast reader leaves the text, which keeps "left" apart from "read, but
    // without a Body".
    std::optional<bool> expected;
    if (tree)
        expected = (*tree)->tag() == u"Body" || (*tree)->find(u"Body");
    size_t there = 0;
    const std::optional<bool> checked =
        scan_plain_root_or_child(ArrivingText{doc.constData(), size_t(doc.size()), [&](size_t want) {
                                                  while (there < want && there < size_t(doc.size()))
                                                      there = std::min(size_t(doc.size()), there + block);
                                                  return there;
                                              }},
                                 "Body");
    auto text = [](const std::optional<bool>& b) { return b ? QString::number(*b) : QStringLiteral("nothing"); };
    // Two empty optionals are equal, and an empty one differs from one holding false, so a check
    // that answers "no Body" for a text the reader leaves is reported.
    if (checked != expected)
        return QStringLiteral("checked %1, read %2, arriving by %3").arg(text(checked), text(expected)).arg(block);
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, once for each row that the slot of the same name with
// _data added has set up. The two names have to change together, or the test loses its rows and
// its QFETCH finds nothing.
class TestXmlScan : public QObject {
    Q_OBJECT
private slots:
    // Documents the fast reader must take itself, each read to the general parser's tree.
    void reads_plain_documents_as_the_general_parser_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("declaration, indents, CR LF")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Stg>\r\n  <Body Caption=\"x\">\r\n"
                          "    <Items aType=\"0\"/>\r\n  </Body>\r\n</Stg>\r\n");
        // XML makes one line feed of a CR LF pair and of a lone CR. The text of a is therefore x,
        // LF, y, LF, LF, z: the CR before the CR LF is a line end of its own.
        QTest::newRow("no declaration, lone CR") << QByteArray("<a>x\ry\r\r\nz<b/>\r</a>");
        QTest::newRow("named references") << QByteArray("<a v=\"&lt;&gt;&amp;&quot;&apos;\">&lt;&amp;x&gt;</a>");
        // A line end or tab written as a reference is kept as that character in a value, unlike
        // one typed directly. The text reaches from a plain letter to U+10FFFF, the last code
        // point, so references of one to four UTF-8 bytes are decoded.
        QTest::newRow("numeric references")
            << QByteArray("<a v=\"&#10;&#x9;&#13;&#x41;\">&#1080;&#x1F600;&#65;&#x10FFFF;</a>");
        // XML turns a tab or line end typed in a value into a space, and CR LF into a single one,
        // so this value reads "1 2 3 4 5 " with one space at each place.
        QTest::newRow("white space in values") << QByteArray("<a v=\"1\t2\n3\r4\r\n5 \"/>");
        QTest::newRow("single quotes, spaces around =")
            << QByteArray("<a v = 'say \"hi\"' w\t=\n\"it's\" ></a >");
        // An empty value, an element closed at once, a self-closing one and a tail of white space
        // alone: the places where a null and an empty text are easily confused, which the tree
        // comparison tells apart.
        QTest::newRow("empty values and texts") << QByteArray("<a v=\"\"><b></b><c/>  </a>");
        // Text before the first child belongs to the element, text after an end tag is the tail of
        // the element just closed. So t0, t1 and t4 are the texts of r, a and c, while t2 and t3
        // are the tails of a and b.
        QTest::newRow("text and tails") << QByteArray("<r>t0<a>t1</a>t2<b/>t3<c>t4<d/></c></r>  \r\n");
        QTest::newRow("letters in values and text")
            << QByteArray("<r v=\"Шкаф кухонный\">Серый – 10 €</r>");
        // a1 is the start of a10, a11 and a12, and shares its value with a12. A search for
        // repeated names that compared prefixes or values would wrongly leave this document.
        QTest::newRow("many attributes")
            << QByteArray("<r a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\" "
                          "a10=\"10\" a11=\"11\" a12=\"1\"/>");
        // The prefix x: is not declared anywhere, yet the document must be taken: names are plain
        // text here, colon included.
        QTest::newRow("names with - . _ : digits") << QByteArray("<x:a-b._1 c.d-e_f:g=\"1\"></x:a-b._1>");
        QTest::newRow("long texts") << (QByteArray("<r v=\"") + QByteArray(600, 'v') + "\">" +
                                        QByteArray(700, 't') + "<a>" + QByteArray(300, 'u') + "</a></r>");
        // XML's grammar bars ]]> from plain text, but both readers have to take it and give it as
        // it stands.
        QTest::newRow("markup characters in text") << QByteArray("<r>a > b ]]> c \" ' = /</r>");
        QTest::newRow("a synthetic library") << kolmo::test::synthetic_library_xml({.elements = 30, .parameters = 8});
    }
    // A document the reader leaves fails here too, since check_against_general returns false for
    // it. This keeps the reader from agreeing merely by taking less.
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
        // This is well-formed XML. The fast reader leaves names with such letters, though it takes
        // the same letters in values and text.
        QTest::newRow("letter in a name") << QByteArray("<Шкаф/>");
        QTest::newRow("repeated attribute") << QByteArray("<r a=\"1\" a=\"2\"/>");
        QTest::newRow("attributes without space") << QByteArray("<r a=\"1\"b=\"2\"/>");
        QTest::newRow("< in a value") << QByteArray("<r a=\"<\"/>");
        QTest::newRow("mismatched end") << QByteArray("<r><a></b></r>");
        // The end name begins with the open one, so comparing only as many bytes as the open name
        // has would let it pass.
        QTest::newRow("end name longer") << QByteArray("<r></rr>");
        QTest::newRow("unclosed") << QByteArray("<r><a>");
        QTest::newRow("two roots") << QByteArray("<r/><s/>");
        QTest::newRow("text after the root") << QByteArray("<r/>x");
        QTest::newRow("text before the root") << QByteArray("x<r/>");
        // The length is given because the constructor would otherwise end the text at the NUL; the
        // ten bytes include it.
        QTest::newRow("NUL in text") << QByteArray("<r>a\0b</r>", 10);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("declaration not closed") << QByteArray("<?xml version=\"1.0\"<r/>");
        QTest::newRow("unquoted value") << QByteArray("<r a=1/>");
        QTest::newRow("slash not closing") << QByteArray("<r/ >");
    }
    void leaves_the_rest_to_the_general_parser() {
        QFETCH(QByteArray, doc);
        auto utf8 = xml_to_utf8(doc);
        // Bytes that don't convert to UTF-8 count as left as well, since the scan is then not
        // reached.
        QVERIFY(!utf8 || !scan_plain_document(*utf8));
        // The answer is the general parser's either way.
        auto read = parse_xml_bytes(doc);
        auto general = parse_xml_bytes_general(doc);
        // Success has to agree first, as the branches below read either both trees or both errors.
        // Comparing the error text holds parse_xml_bytes to the general parser's wording.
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
        // The array ends with a NUL of its own; the draw below uses sizeof less one, so that NUL
        // is not put into a document.
        const char alphabet[] = "<>/&#;=\"' \t\r\nxa1!?-:.Z";
        // The fixed seed makes each run draw the same edits, so a failure can be repeated.
        QRandomGenerator rng(19);
        // Counts the documents the reader took. The floor at the end, 2000 of 20000 rounds, keeps
        // the loop from passing because nearly everything was left.
        int taken = 0;
        for (int round = 0; round < 20000; ++round) {
            QByteArray doc = seed;
            // bounded(3) gives 0 to 2, so each document gets one to three edits.
            const int edits = 1 + int(rng.bounded(3));
            for (int e = 0; e < edits; ++e) {
                // The position may equal the size, which lets an insertion land after the last
                // byte. Replacing and removing have no byte there and skip it, so such an edit
                // changes nothing.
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
            // Block sizes run from 1 to 12 and are drawn anew for each document and each check.
            // Both comparisons come before the test for being taken, so documents that are left
            // are also compared in blocks.
            const QString arriving = arriving_differs(*utf8, 1 + rng.bounded(12u));
            if (!arriving.isNull())
                QFAIL(qPrintable(arriving + QStringLiteral(": ") + QString::fromUtf8(doc)));
            const QString checked = check_differs(*utf8, 1 + rng.bounded(12u));
            if (!checked.isNull())
                QFAIL(qPrintable(checked + QStringLiteral(": ") + QString::fromUtf8(doc)));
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

    // Bytes that arrive while they are read (an archive entry unpacking): every block size puts a
    // block's end inside a tag, a name, a value, a reference, a letter of two to four bytes, the
    // declaration and the white space after the root.
    void arriving_in_blocks_reads_as_the_whole_text_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("library shape")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Stg>\r\n  <Body Caption=\"Шкафы &amp; полки\">"
                          "\r\n    <Item Guid=\"g-1\" v='€😀'>t&#x41;&#1080;x</Item><P/>\r\n  </Body>\r\n</Stg>\r\n  ");
        QTest::newRow("references and line ends") << QByteArray("<a v=\"&lt;&gt;\r\n&quot;\">&amp;\r\n&#x1F600;</a>");
        // Both runs are longer than the block of 1000, so a single text and a single value each go
        // on over several blocks.
        QTest::newRow("long text") << (QByteArray("<r>") + QByteArray(5000, 't') + "<a v=\"" + QByteArray(3000, 'v') + "\"/></r>");
        QTest::newRow("a synthetic library") << kolmo::test::synthetic_library_xml({.elements = 5, .parameters = 4});
        // Left, arriving or not.
        QTest::newRow("comment near the end") << QByteArray("<r><a>x</a><!-- c --></r>");
        QTest::newRow("unclosed") << QByteArray("<r><a v=\"1\">x</a>");
        QTest::newRow("text after the root") << QByteArray("<r/>  x");
        QTest::newRow("declaration not closed") << QByteArray("<?xml version=\"1.0\"<r/>");
        // The text ends right after the opening characters of a declaration, so the reader must
        // ask for more and cope with getting none.
        QTest::newRow("declaration alone") << QByteArray("<?xml");
        QTest::newRow("repeated attribute") << QByteArray("<r><a b=\"1\" b=\"2\"/></r>");
        QTest::newRow("mismatched end") << QByteArray("<r><ab></a></r>");
        QTest::newRow("empty") << QByteArray();
    }
    void arriving_in_blocks_reads_as_the_whole_text() {
        QFETCH(QByteArray, doc);
        // Block 1 puts a stop after every byte, and 1 << 20 brings a text up to that size in a
        // single step. The sizes between them shift the cuts against the markup.
        for (size_t block : {1, 2, 3, 4, 5, 7, 11, 16, 64, 1000, 1 << 20})
            QCOMPARE(arriving_differs(doc, block), QString());
    }

    // The check without a tree answers as the tree would, and leaves what the tree reading leaves.
    void check_without_a_tree_answers_as_the_tree_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<int>("answer");   // -1 left, 0 no Body, 1 a Body
        QTest::newRow("body a child of the root")
            << QByteArray("<?xml version=\"1.0\"?>\r\n<Stg>\r\n  <Items/><Body Caption=\"a &amp; b\">\r\n  </Body>\r\n</Stg>\r\n")
            << 1;
        // The root counts as well as its children, so a Body with nothing above it answers 1.
        QTest::newRow("body the root") << QByteArray("<Body><Item/></Body>") << 1;
        QTest::newRow("empty body") << QByteArray("<Stg><Body/></Stg>") << 1;
        // Two levels below the root is too deep to count, so the answer is 0 and not 1.
        QTest::newRow("body deeper only") << QByteArray("<Stg><Items><Body/></Items></Stg>") << 0;
        // Names have to match whole and in case: body, x:Body and Bodys are each one step away
        // from Body.
        QTest::newRow("other case and prefix") << QByteArray("<Stg><body/><x:Body/><Bodys/></Stg>") << 0;
        // The Body is seen before the mismatched end. The check may therefore not answer as soon
        // as it finds one; it has to read on to the end of the text.
        QTest::newRow("body closed, error later")
            << QByteArray("<Stg><Body/><a></b></Stg>") << -1;
        QTest::newRow("repeated attribute after the body") << QByteArray("<Stg><Body/><P a=\"1\" a=\"2\"/></Stg>") << -1;
        // Seventeen different names, then a9 again as the eighteenth attribute, with another
        // value. The repeat must be found far from its first use and whatever the value.
        QTest::newRow("many attributes, one repeated")
            << QByteArray("<Stg><Body a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\" "
                          "a10=\"\" a11=\"\" a12=\"\" a13=\"\" a14=\"\" a15=\"\" a16=\"\" a17=\"\" a9=\"x\"/></Stg>")
            << -1;
        QTest::newRow("comment") << QByteArray("<Stg><Body/><!-- c --></Stg>") << -1;
        QTest::newRow("text after the root") << QByteArray("<Stg><Body/></Stg>x") << -1;
        QTest::newRow("unclosed") << QByteArray("<Stg><Body>") << -1;
        QTest::newRow("a synthetic library") << kolmo::test::synthetic_library_xml({.elements = 40, .parameters = 6}) << 1;
    }
    // check_differs only shows that two readings agree. The answer written in the row is compared
    // with the tree, which pins both of them to a known result.
    void check_without_a_tree_answers_as_the_tree() {
        QFETCH(QByteArray, doc);
        QFETCH(int, answer);
        for (size_t block : {1, 3, 7, 64, 1 << 20})
            QCOMPARE(check_differs(doc, block), QString());
        const auto tree = scan_plain_document(doc);
        QCOMPARE(tree ? int((*tree)->tag() == u"Body" || (*tree)->find(u"Body")) : -1, answer);
    }

    // An arrival that ends before the whole text (an entry that fails to unpack) gives nothing.
    void arrival_ending_short_gives_nothing() {
        const QByteArray doc = "<?xml version=\"1.0\"?>\r\n<r a=\"1\">x<b>&amp;</b>Шкаф</r>\r\n";
        // The last stops fall after the closed root, within the final CR LF. Even there nothing
        // may be returned: a complete root is not enough when the promised size has not arrived.
        for (size_t stop = 0; stop < size_t(doc.size()); ++stop)
            for (size_t block : {1, 5})
                QVERIFY2(!scan_arriving(doc, block, stop), qPrintable(QString::number(stop)));
        // The same text with no byte held back must be read, which shows that the refusals above
        // come from the early stop and not from the document.
        QVERIFY(scan_arriving(doc, 5, size_t(doc.size())));
    }

    // The UTF-8 check block by block: a letter cut by a block's end is checked with the next, and
    // the verdict is the whole text's at every cut.
    void utf8_check_in_blocks_agrees_with_the_whole_check_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("<r a=\"1\">text\t\r\n</r>");
        QTest::newRow("letters of 2, 3 and 4 bytes") << QByteArray("Шкаф € 😀 x");
        // The literal is split because a \x escape takes in all the hex digits that follow it;
        // joined, the c and d would become part of the escape.
        QTest::newRow("overlong") << QByteArray("ab\xC0\x80" "cd");
        QTest::newRow("lone continuation") << QByteArray("ab\x80" "cd");
        // These are the first two of the three bytes of €. Only the end of the text makes them
        // wrong, so the verdict has to wait for the last call.
        QTest::newRow("letter cut off by the end") << QByteArray("ab\xE2\x82");
        QTest::newRow("lead before plain") << QByteArray("a\xD0" "b");
        // Decodes to U+110000, one past the last code point, although its four bytes have the
        // right form.
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80");
        QTest::newRow("control") << QByteArray("ab\x01");
        QTest::newRow("bad lead F8") << QByteArray("ab\xF8\x80\x80\x80\x80");
    }
    // The rows state no verdict of their own. The test asks that the check in blocks agrees with
    // xml_to_utf8, whether that accepts the text or not.
    void utf8_check_in_blocks_agrees_with_the_whole_check() {
        QFETCH(QByteArray, text);
        const bool whole = xml_to_utf8(text).has_value();
        for (size_t cut = 0; cut <= size_t(text.size()); ++cut) {
            // Each call passes the total number of bytes there so far, not the size of the new
            // piece, and says whether it is the last. With cut 0 the first call brings nothing;
            // with the cut at the end the second brings no bytes but still marks the end.
            Utf8Check check(text.constData());
            check.arrived(cut, false);
            check.arrived(size_t(text.size()), true);
            QVERIFY2(check.passed() == whole, qPrintable(QString::number(cut)));
        }
        // The smallest steps: a letter of four bytes is spread over four calls, and only the last
        // call carries the end mark.
        Utf8Check bytewise(text.constData());
        for (size_t n = 1; n <= size_t(text.size()); ++n)
            bytewise.arrived(n, n == size_t(text.size()));
        QCOMPARE(bytewise.passed(), whole);
    }

    // The caller's bytes stay as they were: decoding writes into the reader's own copy.
    void leaves_the_callers_bytes_alone() {
        const QByteArray doc = "<r v=\"a&amp;\r\nb\">x&lt;\r\ny</r>";
        // Built from pointer and length to get bytes of its own. A plain copy would share doc's
        // buffer, and a write into that buffer would change both sides of the comparison.
        const QByteArray before(doc.constData(), doc.size());
        // This copy does share doc's buffer, so decoding in place through the pointer would show
        // up in doc.
        QByteArray utf8 = doc;
        QVERIFY(scan_plain_document(utf8));
        QCOMPARE(doc, before);
    }

    // A reader that called itself for each level would run out of stack at this depth. The tree is
    // also released when the slot ends, so letting it go has to stand the same depth.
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
        // Starts at 1 for the root and goes down while there is exactly one child; the innermost
        // element has none and ends the walk.
        for (ElementPtr e = *root; e->childCount() == 1; e = e->child(0))
            ++levels;
        QCOMPARE(levels, depth);
    }
};

// Supplies a main() without a GUI. The moc file is included below it because the Q_OBJECT class is
// defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestXmlScan)
#include "test_xml_scan.moc"
