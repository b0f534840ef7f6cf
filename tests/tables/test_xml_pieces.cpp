/*
 * Reading an XML part in pieces is checked against parsing it whole. Both routes load with the
 * same flags and flatten their trees through walk into lines of text, so two results are equal
 * when names, values, attributes, nesting and order agree. piece_walk joins the pieces' lines and
 * also notes how many pieces came, how large their trees were and how many open elements they took
 * over. A second table feeds input that has to end with a given scan result instead of a tree.
 */
#include "tables/xml_pieces.h"

#include <QTest>

#include <string>

using namespace kolmo::tables;

namespace {

using Scan = XmlPiecesRead::Scan;

// Every element, attribute and text of a tree below `n`, one line each, with its depth.
void walk(pugi::xml_node n, int depth, size_t skip_first, QStringList& out) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        // The elements a piece goes on with form a chain of first children. With skip_first 2 the
        // first child and its own first child are entered but not printed, as an earlier piece
        // printed them, while their later siblings are printed as usual.
        const bool goes_on = skip_first > 0 && c == n.first_child();
        if (!goes_on) {
            // An element has an empty value and a text an empty name, so one format serves both:
            // <a x='1'> at depth 0 gives 0 a= x"1", and a text t at depth 2 gives 2 =t.
            QString line = QString::number(depth) + u' ' + QString::fromUtf8(c.name()) + u'=' + QString::fromUtf8(c.value());
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
                line += u' ' + QString::fromUtf8(a.name()) + u'"' + QString::fromUtf8(a.value()) + u'"';
            out << line;
        }
        walk(c, depth + 1, goes_on ? skip_first - 1 : 0, out);
    }
}

// Whitespace-only text is kept just where it is the sole child of its element, so line breaks
// between rows leave no node. Comments and instructions leave none either, while CDATA does. Both
// routes must use these flags, or their trees would differ for reasons unrelated to the cutting.
constexpr unsigned FLAGS = pugi::parse_default | pugi::parse_ws_pcdata_single;

// The reference result. A failed load gives one line that walk cannot produce, since walk's lines
// begin with a depth.
QStringList whole_walk(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), FLAGS))
        return {QStringLiteral("unparsed")};
    QStringList out;
    walk(doc, 0, 0, out);
    return out;
}

struct PieceWalk {
    Scan scan = Scan::Read;
    QStringList lines;
    size_t pieces = 0;
    size_t largest = 0;   // nodes of the largest piece's tree
    size_t deepest = 0;   // the most elements a piece went on with
};

// Counts the node itself, its attributes and everything below it: <a x="1"><b/>t</a> counts 4.
size_t tree_nodes(pugi::xml_node n) {
    size_t count = 1;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        ++count;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        count += tree_nodes(c);
    return count;
}

PieceWalk piece_walk(std::string_view xml, int depth) {
    PieceWalk w;
    // The callback runs once per piece, in document order, and lines grow across the calls. The
    // root counts among the continued elements, so with continued 2 the root is passed over by
    // starting at depth 1 and the walk skips one more first child.
    const XmlPiecesRead read = read_xml_pieces(xml, depth, FLAGS, [&](pugi::xml_node root, size_t continued) {
        ++w.pieces;
        w.largest = std::max(w.largest, tree_nodes(root));
        w.deepest = std::max(w.deepest, continued);
        // The root goes on in every piece but the first; the walk below it skips what goes on.
        if (continued == 0)
            walk(root.parent(), 0, 0, w.lines);
        else
            walk(root, 1, continued - 1, w.lines);
        return true;
    });
    w.scan = read.scan;
    // Lines gathered from earlier pieces are dropped when the read as a whole did not parse.
    if (!read.parsed)
        w.lines = {QStringLiteral("unparsed")};
    return w;
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

class TestXmlPieces : public QObject {
    Q_OBJECT

private slots:
    // The pieces give the very tree the whole parse gives, element by element, whatever the part
    // holds between and inside its elements.
    void pieces_give_the_whole_tree_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("min_pieces");
        QTest::addColumn<int>("goes_on");   // at least this many leading elements some piece takes over
        // A row makes 10 nodes: 5 elements, 3 attributes and 2 texts. 20,000 rows make 200,000, a
        // little over three times 2^16, hence the three pieces expected below.
        const std::string rows = repeated("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>12</v></c><c><v> 3.5 </v></c></row>", 20000);
        const auto add = [](const char* name, const std::string& x, int depth, int pieces, int goes_on) {
            QTest::newRow(name) << QByteArray::fromStdString(x) << depth << pieces << goes_on;
        };
        add("one small part", "<?xml version=\"1.0\"?><a x='1'><b>t</b><c/></a>", 3, 1, 0);
        add("rows of a sheet", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<x:worksheet xmlns:x=\"u\"><x:dimension ref=\"A1\"/>"
                               "<x:sheetData>" + rows + "</x:sheetData><x:pageMargins left=\"0.7\"/></x:worksheet>", 3, 3, 2);
        add("comments, CDATA and instructions among the rows",
            "<!-- lead --><w><d>" + repeated("<row><!-- <row> --><c><v><![CDATA[<c>1</c>]]></v></c><?pi <c/> ?></row>\n", 20000) +
                "</d></w><!-- tail -->", 3, 2, 2);
        add("markup inside attribute values", "<w><d>" + repeated("<row a=\"x>y\" b='<c/>'><c t=\"&lt;\"><v>1</v></c></row>", 20000) + "</d></w>", 3, 3, 2);
        // Here the cuts must fall between the cells of a single row, so w, d and row all go on
        // into a later piece, which needs the full depth of 3.
        add("one long row", "<w><d><row r=\"1\">" + repeated("<c r=\"\"><v>7</v></c>", 60000) + "</row></d></w>", 3, 3, 3);
        add("one long row of empty elements", "<w><d><row>" + repeated("<c/>", 300000) + "</row></d></w>", 3, 4, 3);
        // At depth 1 just the root can go on, so cuts fall between whole si items.
        add("many items under the root", "<sst count=\"3\">" + repeated("<si><r><t>a</t></r><r><t xml:space=\"preserve\"> b</t></r></si>", 20000) +
                                          "</sst>", 1, 2, 1);
        // Some 90,000 nodes exceed 2^16, yet they sit in one child of the root and depth 1 gives
        // no place to cut inside it.
        add("a long item is never cut", "<sst><si>" + repeated("<r><t>a</t></r>", 30000) + "</si></sst>", 1, 1, 0);
    }
    void pieces_give_the_whole_tree() {
        QFETCH(QByteArray, xml);
        QFETCH(int, depth);
        QFETCH(int, min_pieces);
        QFETCH(int, goes_on);
        // piece_walk takes a view, so this string has to outlive the call.
        const std::string text = xml.toStdString();
        const PieceWalk w = piece_walk(text, depth);
        QCOMPARE(w.scan, Scan::Read);
        QCOMPARE(w.lines, whole_walk(text));
        QVERIFY2(w.pieces >= size_t(min_pieces), qPrintable(QString::number(w.pieces)));
        // The depth is also the upper limit: no piece may go on with more leading elements than
        // the caller allowed.
        QVERIFY2(w.deepest >= size_t(goes_on) && w.deepest <= size_t(depth), qPrintable(QString::number(w.deepest)));
        // A piece's tree stays small however long the row: some 2^16 nodes and the last element.
        if (w.pieces > 1)
            QVERIFY2(w.largest < (size_t(1) << 17), qPrintable(QString::number(w.largest)));
    }

    // What the pieces cannot follow is told, whatever pieces came before it.
    void unusual_parts_are_told_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("depth");
        QTest::addColumn<Scan>("scan");
        // The explicit size 8 carries the NUL and the closing tag; without it the array would end
        // at the NUL and hold just <a>.
        QTest::newRow("a NUL") << QByteArray("<a>\0</a>", 8) << 3 << Scan::Unusual;
        QTest::newRow("another encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>") << 3 << Scan::Unusual;
        // The pieces take what the library reads as UTF-8 as it stands; the reader converts the rest first.
        QTest::newRow("UTF-8 declared in capitals") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>") << 3 << Scan::Read;
        QTest::newRow("US-ASCII declared") << QByteArray("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a/>") << 3 << Scan::Read;
        QTest::newRow("ascii declared") << QByteArray("<?xml version='1.0' encoding='ascii'?><a/>") << 3 << Scan::Read;
        QTest::newRow("UTF-16 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>") << 3 << Scan::Unusual;
        QTest::newRow("a UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF<a/>") << 3 << Scan::Unusual;
        QTest::newRow("a second root") << QByteArray("<a/><b/>") << 3 << Scan::Unusual;
        QTest::newRow("no root") << QByteArray("<!-- only -->") << 3 << Scan::Unusual;
        QTest::newRow("an unclosed element") << QByteArray("<a><b></b>") << 3 << Scan::Unusual;
        QTest::newRow("an unterminated comment") << QByteArray("<a><!-- </a>") << 3 << Scan::Unusual;
        QTest::newRow("an unterminated CDATA") << QByteArray("<a><![CDATA[ </a>") << 3 << Scan::Unusual;
        QTest::newRow("an unknown declaration") << QByteArray("<a><!ELEMENT a></a>") << 3 << Scan::Unusual;
        QTest::newRow("an unterminated quote") << QByteArray("<a b=\"></a>") << 3 << Scan::Unusual;
        QTest::newRow("a document type") << QByteArray("<!DOCTYPE a [<!ENTITY e \"e\">]><a>&e;</a>") << 3 << Scan::Doctype;
        // The run of r elements lies inside c and is, below the three levels that can be cut, so
        // it has to fit in one tree. The last row puts the same run straight under row, where it
        // can be divided.
        QTest::newRow("an element of too many nodes") << "<w><d><row><c><is>" + QByteArray("<r/>").repeated(1100000) + "</is></c></row></d></w>"
                                                      << 3 << Scan::TooComplex;
        QTest::newRow("a start tag of too many attributes") << "<w " + QByteArray("a=\"\" ").repeated(70000) + "><d>" +
                                                                   QByteArray("<row/>").repeated(300000) + "</d></w>"
                                                            << 3 << Scan::TooComplex;
        QTest::newRow("a start tag longer than a piece") << "<w a=\"" + QByteArray(3 << 20, 'x') + "\"><d>" + QByteArray("<row/>").repeated(300000) +
                                                                "</d></w>"
                                                         << 3 << Scan::TooComplex;
        QTest::newRow("the same nodes where a cut may fall") << "<w><d><row>" + QByteArray("<r/>").repeated(1100000) + "</row></d></w>"
                                                             << 3 << Scan::Read;
    }
    void unusual_parts_are_told() {
        QFETCH(QByteArray, xml);
        QFETCH(int, depth);
        QFETCH(Scan, scan);
        // The view is built with its size, so bytes after a NUL reach the reader too.
        QCOMPARE(piece_walk(std::string_view(xml.constData(), size_t(xml.size())), depth).scan, scan);
    }

    void node_bound_counts_tags_and_attributes() {
        // Tags count twice and attributes once: <a>, <b/> and </a> give 6, x and y give 2. The
        // tree itself has 5 nodes below the document (a, x, y, b, t), so the bound lies above the
        // true count.
        QCOMPARE(xml_node_bound("<a x=\"1\" y=\"2\"><b/>t</a>"), size_t(2 * 3 + 2));
        QCOMPARE(xml_node_bound(""), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestXmlPieces)
#include "test_xml_pieces.moc"
