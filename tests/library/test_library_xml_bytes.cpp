/*
 * Builds small element trees in memory and compares the bytes written for them with exact expected
 * bytes. Two document writers are set side by side: the whole-document form lays the tree out
 * again with two-space indents and drops text that is only white space, while the per-library form
 * keeps the body's own white space and turns LF into CR LF. Both add a missing aType to Items
 * elements below the body, and they do so in the live tree, so a tree is changed once it has been
 * through a build. The fragment form, which has no declaration and keeps LF, is the reference for
 * the per-library bytes, the parsed round trip and the byte count.
 */
#include "library/library_xml_bytes.h"
#include "library/xml_bytes.h"
#include "library/xml_parse.h"
#include "support/stdout_capture.h"

#include <QTest>

using namespace kolmo;
using xml::Element;
using xml::ElementPtr;

namespace {

// The CR LF belongs to the declaration: the per-library form adds no line break of its own, yet
// its output still starts with this one.
const QByteArray DECL = "<?xml version='1.0' encoding='utf-8'?>\r\n";

// <Body Caption="Lib">\n\t<Items>\n\t\t<Item Guid="g1" Caption="A"><Properties aType="0">
// <Property Name="a|b" Value="1" /></Properties></Item>\n\t</Items>\n</Body>\n as a loader leaves it.
ElementPtr sample_body() {
    // Items and its Properties differ on purpose: Items has no aType, so each build has something
    // to add, while Properties already carries one.
    auto body = Element::create("Body");
    body->set("Caption", "Lib");
    body->setText("\n\t");
    body->setTail("\n");
    auto items = body->sub("Items");
    items->setText("\n\t\t");
    items->setTail("\n");
    auto item = items->sub("Item");
    item->set("Guid", "g1");
    item->set("Caption", "A");
    item->setTail("\n\t");
    auto props = item->sub("Properties");
    props->set("aType", "0");
    auto p = props->sub("Property");
    p->set("Name", "a|b");
    p->set("Value", "1");
    return body;
}

// The element is returned without a parent, so a test can append it wherever it needs a Guid to
// turn up.
ElementPtr item(const QString& guid, const QString& caption) {
    auto e = Element::create("Item");
    e->set("Guid", guid);
    e->set("Caption", caption);
    return e;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without that ending, which then runs once per row and reads its
// columns with QFETCH.
class TestLibraryXmlBytes : public QObject {
    Q_OBJECT
private slots:
    // With neither bodies nor a context the root is written in its short form, and no line end
    // follows it.
    void whole_document_empty() { QCOMPARE(_build_xml_bytes({}, nullptr), DECL + "<Stg />"); }

    void whole_document_layout() {
        auto body = sample_body();
        auto ctx = Element::create("StgContext");
        ctx->setText("\n   ");
        auto t = ctx->sub("Types");
        t->setText(QString::fromUtf8("Двери"));
        // This text is only white space, so the whole-document form writes the short form of Note.
        // The per-library test below gives Note a similar text and expects it to be kept.
        auto emptyish = body->find(u"Items")->sub("Note");
        emptyish->setText("\n   \n");
        // The LF and tab texts of the sample are replaced by CR LF and two spaces per level, Items
        // gains aType "0", and text with real content stays on one line with its tags. Nothing
        // follows the closing Stg.
        const QByteArray expected = DECL +
            "<Stg>\r\n"
            "  <Body Caption=\"Lib\">\r\n"
            "    <Items aType=\"0\">\r\n"
            "      <Item Guid=\"g1\" Caption=\"A\">\r\n"
            "        <Properties aType=\"0\">\r\n"
            "          <Property Name=\"a|b\" Value=\"1\" />\r\n"
            "        </Properties>\r\n"
            "      </Item>\r\n"
            "      <Note />\r\n"
            "    </Items>\r\n"
            "  </Body>\r\n"
            "  <StgContext>\r\n"
            "    <Types>" + QString::fromUtf8("Двери").toUtf8() + "</Types>\r\n"
            "  </StgContext>\r\n"
            "</Stg>";
        QCOMPARE(_build_xml_bytes({body}, ctx), expected);
        // The layout stays in the live documents, so a second build gives the same bytes.
        QCOMPARE(_build_xml_bytes({body}, ctx), expected);
        // The added aType must be found in the tree that was passed in, which shows that the build
        // works on it and not on a copy.
        QCOMPARE(body->find(u"Items")->get(u"aType"), QStringLiteral("0"));
    }

    void whole_document_keeps_elements_in_place() {
        auto root = Element::create("Stg");
        root->set("Version", "3");
        auto body = sample_body();
        root->append(body);
        // The bytes are ignored here, as only the effect on the tree counts: a body that already
        // has a parent must come out of the build still attached to it, neither moved under the
        // written Stg nor added a second time.
        _build_xml_bytes({body}, nullptr);
        QCOMPARE(body->parent(), root);
        QCOMPARE(root->childCount(), 1);
    }

    void embedded_context_suppresses_window_context() {
        auto body = Element::create("Body");
        // A StgContext that is a direct child of the body takes the place of the one passed in, so
        // the Window attribute must not appear anywhere in the output.
        body->sub("StgContext")->sub("Items");
        auto window_ctx = Element::create("StgContext");
        window_ctx->set("Window", "1");
        const QByteArray whole = _build_xml_bytes({body}, window_ctx);
        QVERIFY(!whole.contains("Window"));
        // Being below the body, the Items inside the embedded context gets its aType too. It
        // stands at depth three under Stg, hence the six spaces.
        QVERIFY(whole.contains("<StgContext>\r\n      <Items aType=\"0\" />"));
        // A deeper StgContext does not count.
        auto body2 = Element::create("Body");
        // Here the StgContext is a grandchild of the body, so the passed context is still written
        // after the body.
        body2->sub("Items")->sub("StgContext");
        QCOMPARE(_build_xml_bytes_for(body2, window_ctx),
                 DECL + "<Stg><Body><Items aType=\"0\"><StgContext /></Items></Body><StgContext Window=\"1\" /></Stg>");
    }

    void per_library_keeps_whitespace() {
        auto body = sample_body();
        body->find(u"Items")->sub("Note")->setText("\n  \n");
        auto ctx = Element::create("StgContext");
        ctx->sub("Items");  // a StgContext after the body is not repaired
        // Every LF kept in text or tail comes out as CR LF with the tabs after it untouched. The
        // break between the body and the context is the body's own tail, since this form adds
        // none.
        const QByteArray expected = DECL +
            "<Stg><Body Caption=\"Lib\">\r\n\t<Items aType=\"0\">\r\n\t\t<Item Guid=\"g1\" Caption=\"A\">"
            "<Properties aType=\"0\"><Property Name=\"a|b\" Value=\"1\" /></Properties></Item>\r\n\t"
            "<Note>\r\n  \r\n</Note></Items>\r\n</Body>\r\n<StgContext><Items /></StgContext></Stg>";
        QCOMPARE(_build_xml_bytes_for(body, ctx), expected);
    }

    // The two columns differ because escaping depends on the place: a quote, LF or tab is turned
    // into a reference in an attribute but not in text, whereas a carriage return becomes a
    // reference in both. Text "a\r\nb" therefore gives the reference followed by a full CR LF.
    void escaping_data() {
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("markup") << "a&b<c>\"d'" << "a&b<c>\"d'"
            << QByteArray("<E v=\"a&amp;b&lt;c&gt;&quot;d'\">a&amp;b&lt;c&gt;\"d'</E>");
        QTest::newRow("line-feed-tab") << "x\ny\tz" << "x\ny\tz"
            << QByteArray("<E v=\"x&#10;y&#09;z\">x\r\ny\tz</E>");
        QTest::newRow("carriage-return") << "a\rb" << "a\r\nb"
            << QByteArray("<E v=\"a&#13;b\">a&#13;\r\nb</E>");
        // The length 4 is needed because the text starts with U+0000, which would otherwise end
        // the string at once. The lone surrogates are appended as single units, since a string
        // literal cannot spell them.
        QTest::newRow("forbidden-dropped") << QString::fromUtf16(u"a\u0001b\u000Bc\uFFFE") + QChar(0xD800)
            << QString::fromUtf16(u"\u0000x\u001Fy", 4) + QChar(0xDC00)
            << QByteArray("<E v=\"abc\">xy</E>");
        // The emoji is two UTF-16 units that have to be joined into one four-byte UTF-8 sequence;
        // encoding each unit alone would give other bytes.
        QTest::newRow("astral-kept") << QString::fromUtf8("😀") << QString::fromUtf8("Ж")
            << QByteArray("<E v=\"\xF0\x9F\x98\x80\">\xD0\x96</E>");
    }
    void escaping() {
        QFETCH(QString, attr);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        auto body = Element::create("Body");
        auto e = body->sub("E");
        e->set("v", attr);
        e->setText(text);
        QCOMPARE(_build_xml_bytes_for(body, nullptr), DECL + "<Stg><Body>" + expected + "</Body></Stg>");
    }

    // Plain runs are copied eight units at a time: a unit that needs escaping, or is no plain
    // ASCII, is written as itself wherever it falls in a run.
    void escaping_anywhere_in_a_run_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QByteArray>("in_attr");
        QTest::addColumn<QByteArray>("in_text");
        QTest::newRow("ampersand") << "&" << QByteArray("&amp;") << QByteArray("&amp;");
        QTest::newRow("less") << "<" << QByteArray("&lt;") << QByteArray("&lt;");
        QTest::newRow("greater") << ">" << QByteArray("&gt;") << QByteArray("&gt;");
        QTest::newRow("quote") << "\"" << QByteArray("&quot;") << QByteArray("\"");
        QTest::newRow("line feed") << "\n" << QByteArray("&#10;") << QByteArray("\r\n");
        QTest::newRow("tab") << "\t" << QByteArray("&#09;") << QByteArray("\t");
        QTest::newRow("control") << QString(QChar(0x01)) << QByteArray() << QByteArray();
        // U+007F is still one ASCII byte and passes unchanged, while U+0080 is the first unit to
        // take two bytes, so these two rows sit on either side of that limit.
        QTest::newRow("delete") << QString(QChar(0x7F)) << QByteArray("\x7F") << QByteArray("\x7F");
        QTest::newRow("first past ASCII") << QString(QChar(0x80)) << QByteArray("\xC2\x80") << QByteArray("\xC2\x80");
        QTest::newRow("letter") << QString::fromUtf8("Ж") << QByteArray("\xD0\x96") << QByteArray("\xD0\x96");
        QTest::newRow("high unit") << QString(QChar(0x8000)) << QByteArray("\xE8\x80\x80") << QByteArray("\xE8\x80\x80");
        QTest::newRow("lone surrogate") << QString(QChar(0xDC00)) << QByteArray() << QByteArray();
    }
    void escaping_anywhere_in_a_run() {
        QFETCH(QString, unit);
        QFETCH(QByteArray, in_attr);
        QFETCH(QByteArray, in_text);
        const QString run = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        // Positions 0 to 20 cover every place in the first two groups of eight and reach into the
        // third, with at least six letters always left after the unit. At 9, for example, the unit
        // is the second of the second group.
        for (qsizetype at = 0; at <= 20; ++at) {
            auto body = Element::create("Body");
            auto e = body->sub("E");
            e->set("v", run.left(at) + unit + run.mid(at));
            e->setText(run.left(at) + unit + run.mid(at));
            const QByteArray a = run.left(at).toLatin1(), b = run.mid(at).toLatin1();
            const QByteArray expected = "<Stg><Body><E v=\"" + a + in_attr + b + "\">" + a + in_text + b + "</E></Body></Stg>";
            QCOMPARE(_build_xml_bytes_for(body, nullptr), DECL + expected);
        }
    }

    // The document writes CR LF as it goes; the fragment form keeps LF. Over a tree big enough to
    // outgrow the reserved buffer (Cyrillic takes two bytes a unit), both agree byte for byte.
    void document_line_ends_match_the_fragment_form() {
        auto body = Element::create("Body");
        body->setText("\n");
        auto items = body->sub("Items");
        // The aType is set beforehand so that the build has nothing to add; otherwise the fragment
        // taken before it would lack an attribute that the document has.
        items->set("aType", "0");
        items->setText("\n\t");
        for (int i = 0; i < 3000; ++i) {
            auto item = items->sub("Item");
            item->set("Caption", QString::fromUtf8("Элемент «%1»\nвторая строка").arg(i));
            // With i % 5 equal to 0 the text is empty, so both the short and the long form of Item
            // occur among the 3000.
            item->setText(QString::fromUtf8("Ж😀\n").repeated(i % 5));
            item->setTail(i % 2 ? QStringLiteral("\n\t") : QStringLiteral("\r\n"));
        }
        QByteArray fragment = element_bytes(*body);
        QVERIFY(fragment.contains('\n'));
        const QByteArray document = _build_xml_bytes_for(body, nullptr);
        // A plain replacement is enough because the only raw line ends in the fragment are LF from
        // texts and tails: an LF in an attribute and any carriage return are already written as
        // references.
        fragment.replace("\n", "\r\n");
        QCOMPARE(document, DECL + "<Stg>" + fragment + "</Stg>");
    }

    // A parsed document shares its repeated texts; the writer copies the escaped form of such a
    // text after the first time, so the same text as attribute value, text and tail must still be
    // escaped for each place, and the whole document come back byte for byte.
    void parsed_document_round_trips() {
        QByteArray doc = "<Stg><Body>\n";
        // Spelled exactly as the writer escapes it, including the reference for the greater-than
        // sign, so that the parsed tree can give back the same bytes.
        const QByteArray shared = "a&amp;b &lt;c&gt; \xD0\x96\xF0\x9F\x98\x80";
        for (int i = 0; i < 600; ++i) {
            doc += "  <P Name=\"" + shared + "\" Value=\"" + QByteArray::number(i % 7) + "&quot;&#10;&#09;&#13;\"";
            // Every third P has text, with a raw CR LF in the middle, and the others take the
            // short form. The odd and even tails below vary independently of that, so the shared
            // text meets different neighbours.
            doc += i % 3 ? QByteArray(" />") : ">" + shared + "\r\n" + shared + "</P>";
            doc += (i % 2 ? "\n  " + shared : QByteArray("\n")) ;
        }
        doc += "<Empty /></Body></Stg>";
        auto root = xml::parse_xml_bytes(doc);
        QVERIFY(root);
        // The input has no declaration and the fragment form writes none, so the two can be
        // compared directly. The carriage return given as a reference in Value is not a line end
        // and has to survive.
        QByteArray expected = doc;
        expected.replace("\r\n", "\n");   // line ends are read as LF
        QCOMPARE(element_bytes(**root), expected);
        QCOMPARE(element_byte_size(**root), expected.size());
    }

    void whole_document_drops_nbsp_text() {
        auto body = Element::create("Body");
        // U+00A0 counts as white space here, so a text of nothing else is dropped. Text with other
        // content keeps its outer spaces, as B shows.
        body->sub("A")->setText(QString(QChar(0x00A0)));
        body->sub("B")->setText(" kept ");
        QCOMPARE(_build_xml_bytes({body}, nullptr),
                 DECL + "<Stg>\r\n  <Body>\r\n    <A />\r\n    <B> kept </B>\r\n  </Body>\r\n</Stg>");
    }

    // Only Items elements below the given root are touched, at any depth. An aType that is present
    // stays as it is, even when empty, other elements are left alone, and a null root is accepted.
    void items_repair() {
        auto root = Element::create("Items");
        auto a = root->sub("Items");
        a->set("x", "1");
        auto b = a->sub("Items");
        b->set("aType", "1");
        auto c = root->sub("Items");
        c->set("aType", "");
        auto props = root->sub("Properties");
        _repair_items_atype(root);
        QVERIFY(!root->hasAttribute(u"aType"));
        // The new attribute goes after the existing ones, which matters because attributes are
        // written in this order.
        QCOMPARE(a->attributes().last(), xml::Attribute("aType", "0"));
        QCOMPARE(b->get(u"aType"), QStringLiteral("1"));
        // The fallback "missing" tells an empty attribute from an absent one: had aType been lost,
        // the result would be "missing".
        QCOMPARE(c->get(u"aType", "missing"), QString());
        QVERIFY(!props->hasAttribute(u"aType"));
        _repair_items_atype(nullptr);
    }

    // The per-library form repairs while it writes: the same bytes and the same tree as a repair
    // first, the body itself not examined, deep and later <Items> reached.
    void per_library_repairs_as_it_writes() {
        // Called twice to get two equal but separate trees, one repaired before writing and one
        // repaired by the writer. There are no line ends in them, so the fragment and document
        // forms do not differ on that account.
        auto build = [] {
            auto root = Element::create("Items");
            auto a = root->sub("Items");
            a->set("x", "1");
            a->sub("Items")->set("aType", "1");
            a->sub("Item")->sub("Items")->sub("Items");
            root->sub("Items")->set("aType", "");
            root->sub("Properties");
            root->sub("Items")->setText("t");
            return root;
        };
        const ElementPtr written = build();
        const ElementPtr repaired = build();
        _repair_items_atype(repaired);
        const QByteArray bytes = _build_xml_bytes_for(written, nullptr);
        QCOMPARE(bytes, DECL + "<Stg>" + element_bytes(*repaired) + "</Stg>");
        QVERIFY(!written->hasAttribute(u"aType"));
        QCOMPARE(element_bytes(*written), element_bytes(*repaired));
        // The four are the first Items with x, the two nested under Item, and the last one with
        // text. Those with aType "1" or an empty aType keep their value, and the root gets none.
        QCOMPARE(bytes.count("aType=\"0\""), 4);
    }

    void duplicate_guids_warn() {
        auto body = Element::create("Body");
        auto items = body->sub("Items");
        items->append(item("g", "A"));
        items->append(item("G", "other case"));
        items->append(item("", "empty"));
        items->append(item("g", "B"));
        auto folder = item("g", "C");
        items->append(folder);
        // Each repeat is paired with the first caption seen for that Guid, so C is reported
        // against A and not B. "G" differs by case and does not count, and neither does the empty
        // Guid.
        const QList<DuplicateGuid> expected{{"g", "B", "A"}, {"g", "C", "A"}};
        QCOMPARE(_check_duplicate_guids(body), expected);

        auto second = Element::create("Body");  // repeats across libraries count as well
        for (int i = 0; i < 10; ++i)
            second->append(item("g", QString::number(i)));
        test::StdoutCapture out;
        _build_xml_bytes({body, second}, nullptr);
        const QStringList lines = out.finish();
        QCOMPARE(lines.size(), 11);
        // Two repeats in the first body and ten in the second make 12, but only ten are listed, so
        // heading and entries give 11 lines. After B and C come captions 0 to 7; the last two are
        // only counted.
        QCOMPARE(lines[0], QString::fromUtf8("[WARNING] Найдено 12 дубликатов GUID:"));
        QCOMPARE(lines[1], QString::fromUtf8("  GUID=g: 'B' и 'A'"));
        QCOMPARE(lines[10], QString::fromUtf8("  GUID=g: '7' и 'A'"));
    }

    void element_bytes_include_tail() {
        auto e = Element::create("Body");
        e->set("Caption", "x");
        e->setTail("\n");
        QCOMPARE(element_bytes(*e), QByteArray("<Body Caption=\"x\" />\n"));
    }

    // The undo history counts a snapshot's bytes without writing them: the count must be exact.
    void byte_size_counts_what_is_written_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << QStringLiteral("a & b < c > d \"q\" 'apos'");
        QTest::newRow("line ends and tabs") << QStringLiteral("one\ntwo\r\nthree\rfour\tfive");
        QTest::newRow("controls left out") << QStringLiteral("a") + QChar(0x01) + u'b' + QChar(0x1F) + QChar(0xFFFE) +
                                                   u'd' + QChar(0xFFFF);
        QTest::newRow("cyrillic and pairs") << QString::fromUtf16(u"Ширина \U0001F600 \u20AC");
        QTest::newRow("lone surrogates") << QStringLiteral("x") + QChar(0xD800) + u'y' + QChar(0xDC00);
        QTest::newRow("empty") << QString();
    }
    void byte_size_counts_what_is_written() {
        QFETCH(QString, text);
        auto props = Element::create("Properties");
        // The same text is put in attributes, texts and tails because its size depends on the
        // place: in this form an LF takes one byte in text but five as a reference in an
        // attribute.
        props->set("aType", text);
        props->setText(text);
        props->setTail(text);
        auto p = props->sub("Property");
        p->set("Name", text);
        p->set("Value", text);
        p->setTail(text);
        auto nested = p->sub(text.isEmpty() ? QStringLiteral("N") : QStringLiteral("Nested"));
        nested->setText(text);
        nested->setTail(text);
        props->sub("Property")->set("Value", text);   // the short form, with the same texts shared
        // Counting from three depths checks that each call covers its own element, everything
        // below it and its own tail, and nothing of its parent.
        QCOMPARE(element_byte_size(*props), element_bytes(*props).size());
        QCOMPARE(element_byte_size(*p), element_bytes(*p).size());
        QCOMPARE(element_byte_size(*nested), element_bytes(*nested).size());
    }

    void deep_tree_is_iterative() {
        auto root = Element::create("Body");
        auto cur = root;
        // At one stack frame per level, 200000 nested elements could exhaust the stack, so both
        // the repair and the writing must get along without recursion.
        for (int i = 0; i < 200000; ++i)
            cur = cur->sub("Items");
        QVERIFY(_build_xml_bytes_for(root, nullptr).endsWith("</Items></Body></Stg>"));
        // The indented form grows with depth squared; a shallower chain shows it is iterative too.
        auto root2 = Element::create("Body");
        cur = root2;
        // Each level writes two lines with two more spaces than the level above, so 3000 levels
        // already take about 18 MB, while 200000 would take about 80 GB.
        for (int i = 0; i < 3000; ++i)
            cur = cur->sub("Items");
        QVERIFY(_build_xml_bytes({root2}, nullptr).endsWith("</Body>\r\n</Stg>"));
    }
};

QTEST_GUILESS_MAIN(TestLibraryXmlBytes)
#include "test_library_xml_bytes.moc"
