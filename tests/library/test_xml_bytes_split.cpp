#include "library/library_xml_bytes.h"
#include "library/xml_bytes.h"
#include "library/xml_parse.h"
#include "support/synthetic_library.h"

#include <QTest>

using namespace kolmo;
using xml::Element;
using xml::ElementPtr;

namespace {

const MissingAttribute ITEMS_ATYPE{QStringLiteral("Items"), QStringLiteral("aType"), QStringLiteral("0")};

// A library body with what a writer can get wrong: markup and line ends to escape (CR LF in texts
// and values, a lone CR, tabs), Cyrillic and a pair beyond the BMP, characters XML leaves out,
// values shared by hundreds of elements (so each thread's cache of escaped texts fills) and the
// same text as name, value, text and tail, empty and null texts and tails side by side, <Items>
// lacking aType at several depths, folders empty, tiny and large, and a deep chain.
ElementPtr awkward_body() {
    QByteArray doc = "<Body Caption=\"Lib &amp; &lt;co&gt;\">\r\n  <Items aType=\"0\">\r\n";
    const QByteArray shared = "a&amp;b &lt;c&gt; \xD0\x96\xF0\x9F\x98\x80 &quot;q&quot;";
    const int folder_sizes[] = {0, 1, 2, 700, 3, 90, 1500};
    int n = 0;
    for (int size : folder_sizes) {
        doc += "    <Item Caption=\"Папка " + QByteArray::number(size) + "\">\r\n      <Items" +
               (size % 2 ? QByteArray() : QByteArray(" aType=\"1\"")) + ">\r\n";
        for (int i = 0; i < size; ++i, ++n) {
            doc += "        <Item Guid=\"{" + QByteArray::number(n) + "}\" Caption=\"Элемент " +
                   QByteArray::number(n) + "&#10;строка&#13;&#09;\" Shared=\"" + shared + "\">";
            doc += "<Properties aType=\"0\">";
            for (int p = 0; p < 4; ++p)
                doc += "<Property Name=\"Группа|" + shared + QByteArray::number(p) + "\" Value=\"" +
                       QByteArray::number((n + p) % 5) + "\" />";
            if (n % 7 == 0)
                doc += "<Items>" + shared + "</Items>";   // lacks aType, holds a text
            doc += "</Properties>";
            doc += n % 3 ? QByteArray("\r\n") : "line\r\nnext\r\n" + shared;
            doc += "</Item>";
            doc += n % 4 ? QByteArray("\r\n        ") : shared;
        }
        doc += "</Items>\r\n    </Item>\r\n";
    }
    doc += "    <Items><Items><Items><Items><Items><Items><Items><Items><Items><Items><Items><Items><Items><Items>"
           "deep</Items></Items></Items></Items></Items></Items></Items></Items></Items></Items></Items></Items>"
           "</Items></Items>\r\n";
    doc += "  </Items>\r\n</Body>";
    auto parsed = xml::parse_xml_bytes(doc);
    if (!parsed)
        qFatal("the fixture does not parse: %s", qPrintable(parsed.error()));
    ElementPtr body = *parsed;
    // Texts a parser does not give: null and empty side by side, characters XML leaves out.
    const QList<ElementPtr> items = body->iter(u"Item");
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ElementPtr& e = items[i];
        switch (i % 5) {
        case 0: e->setText(QString()); e->setTail(QString()); break;
        case 1: e->setText(QStringLiteral("")); e->setTail(QStringLiteral("")); break;
        case 2: e->setText(QStringLiteral("cr\rlf\r\n") + QChar(0x01) + QChar(0xD800) + u'x' + QChar(0xFFFE)); break;
        default: break;
        }
    }
    return body;
}

// The document of a synthetic library of 6,000 elements, 6 parameters each.
ElementPtr large_library() {
    test::SyntheticLibraryOptions o;
    o.elements = 6000;
    o.parameters = 6;
    auto parsed = xml::parse_xml_bytes(test::synthetic_library_xml(o));
    return parsed ? *parsed : nullptr;
}

QByteArray written(const ElementPtr& body, const WriteSplit& split, LineEnds line_ends) {
    QByteArray out = "<prefix>";
    append_element_bytes(out, *body, true, line_ends, &ITEMS_ATYPE, split);
    return out;
}

} // namespace

class TestXmlBytesSplit : public QObject {
    Q_OBJECT
private slots:
    // Every way of cutting the document, any number of threads: the bytes of one thread, and the
    // same tree afterwards (each <Items> lacking aType given it once).
    void split_write_equals_one_thread_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("crlf");
        QTest::newRow("two pieces") << 4 << 2 << true;
        QTest::newRow("three pieces, LF") << 3 << 3 << false;
        QTest::newRow("seven pieces") << 4 << 7 << true;
        QTest::newRow("one run per child") << 8 << 64 << true;
        QTest::newRow("more pieces than children") << 5 << 5000 << true;
        QTest::newRow("many threads, few pieces") << 16 << 2 << false;
    }
    void split_write_equals_one_thread() {
        QFETCH(int, threads);
        QFETCH(int, pieces);
        QFETCH(bool, crlf);
        const LineEnds line_ends = crlf ? LineEnds::CrLf : LineEnds::Lf;
        const ElementPtr one = awkward_body();
        const ElementPtr split = awkward_body();
        const QByteArray expected = written(one, {1, pieces, 1}, line_ends);
        QVERIFY(expected.contains("&amp;b &lt;c&gt;"));
        QVERIFY(expected.contains(crlf ? "line\r\nnext" : "line\nnext"));
        QCOMPARE(expected.count("<Items aType=\"0\">a&amp;b"), 328);   // every seventh of 2,296 elements
        const QByteArray got = written(split, {threads, pieces, 1}, line_ends);
        QCOMPARE(got.size(), expected.size());
        QCOMPARE(got, expected);
        QCOMPARE(element_bytes(*split), element_bytes(*one));
        // A second write finds nothing left to repair and gives the same bytes again.
        QCOMPARE(written(split, {threads, pieces, 1}, line_ends), expected);
    }

    // A library past the size where the document's writer shares the work out by itself.
    void large_library_document_equals_one_thread() {
        const ElementPtr document_root = large_library();
        QVERIFY(document_root);
        const ElementPtr body = document_root->find(u"Body");
        const ElementPtr context = document_root->find(u"StgContext");
        QVERIFY(body && context);
        const QByteArray document = _build_xml_bytes_for(body, context);
        // Room made for the bytes, too little or plenty, changes none of them.
        QCOMPARE(_build_xml_bytes_for(body, context, document.size() / 2), document);
        QCOMPARE(_build_xml_bytes_for(body, context, document.size()), document);
        QByteArray one = "<?xml version='1.0' encoding='utf-8'?>\r\n<Stg>";
        append_element_bytes(one, *body, true, LineEnds::CrLf, &ITEMS_ATYPE, {1});
        append_element_bytes(one, *context, true, LineEnds::CrLf, nullptr, {1});
        one += "</Stg>";
        QCOMPARE(document, one);
        QVERIFY(write_threads({}) >= 1);
    }

    // Segments go straight into an output with room for them, the threads writing their blocks
    // again once those are in it, and the rest at the end: the bytes are the same either way.
    void write_into_room_equals_one_thread_data() {
        QTest::addColumn<int>("room_percent");
        QTest::newRow("room for all") << 110;
        QTest::newRow("room for half") << 50;
        QTest::newRow("no room") << 0;
    }
    void write_into_room_equals_one_thread() {
        QFETCH(int, room_percent);
        const ElementPtr document_root = large_library();
        QVERIFY(document_root);
        const ElementPtr body = document_root->find(u"Body");
        QVERIFY(body);
        QByteArray expected = "<prefix>";
        append_element_bytes(expected, *body, true, LineEnds::CrLf, nullptr, {1});
        QVERIFY(expected.size() > 40 * 64 * 1024);   // each thread fills many blocks

        QByteArray out = "<prefix>";
        out.reserve(expected.size() * room_percent / 100);
        const char* const buffer = out.constData();
        append_element_bytes(out, *body, true, LineEnds::CrLf, nullptr, {4, 64, 1});
        QCOMPARE(out.size(), expected.size());
        QVERIFY(out == expected);
        if (room_percent > 100)
            QCOMPARE(out.constData(), buffer);   // written where it was, never moved
    }

    // Nothing to cut: written whole, the element itself not repaired, its children repaired.
    void empty_and_tiny_subtrees_are_written_whole() {
        auto e = Element::create("Items");
        QByteArray out;
        append_element_bytes(out, *e, false, LineEnds::CrLf, &ITEMS_ATYPE, {4, 8, 1});
        QCOMPARE(out, QByteArray("<Items />"));
        QVERIFY(!e->hasAttribute(u"aType"));   // the element written is not examined
        e->sub("Items")->setTail("\n");
        out.clear();
        append_element_bytes(out, *e, false, LineEnds::CrLf, &ITEMS_ATYPE, {4, 8, 1});
        QCOMPARE(out, QByteArray("<Items><Items aType=\"0\" />\r\n</Items>"));
    }
};

QTEST_GUILESS_MAIN(TestXmlBytesSplit)
#include "test_xml_bytes_split.moc"
