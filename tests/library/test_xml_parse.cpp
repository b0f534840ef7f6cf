/*
 * Checks how an XML document becomes an Element tree, and with which Russian error text a bad one
 * is refused. Most tests build a document in memory, hand it to parse_xml_bytes and look at the
 * tree or the error; parse_xml_file is used where a real path matters. root_or_child_named, which
 * answers only whether a tag is present, is held to the same refusals as the full parse. Each test
 * builds its own input, so they depend on no order among themselves.
 */
#include "library/code_pages.h"
#include "library/xml_parse.h"
#include "library/xml_transcode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include "support/verify_expected.h"

#include <unicode/ucnv.h>

using namespace kolmo::xml;

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row and reads its
// columns with QFETCH.
class TestXmlParse : public QObject {
    Q_OBJECT
private slots:
    void keeps_text_tails_and_attribute_order() {
        // The input mixes CR LF with plain LF, and the expected texts hold only LF. The attributes
        // z and a stand out of alphabetical order, so a reader that sorted them would fail.
        const QByteArray doc =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- lost -->\n"
            "<Stg>\r\n  <Body Caption=\"Lib &amp; co\" z=\"1\" a=\"2\">\n    <Items aType=\"0\"/>x<!--c-->y<?pi?>z\n  </Body>\n"
            "  <![CDATA[<raw>]]>\n</Stg>\n";
        auto root = parse_xml_bytes(doc);
        KOLMO_VERIFY_OK(root);
        QCOMPARE((*root)->tag(), QStringLiteral("Stg"));
        QCOMPARE((*root)->text(), QStringLiteral("\n  "));
        auto body = (*root)->find(u"Body");
        QVERIFY(body);
        QCOMPARE(body->attributes(), (QList<Attribute>{{"Caption", "Lib & co"}, {"z", "1"}, {"a", "2"}}));
        QCOMPARE(body->text(), QStringLiteral("\n    "));
        // The comment and the processing instruction leave nothing behind, not even a break: the
        // pieces x, y and z join into one tail. The CDATA text below joins its neighbours in the
        // same way.
        QCOMPARE(body->child(0)->tail(), QStringLiteral("xyz\n  "));
        QCOMPARE(body->tail(), QStringLiteral("\n  <raw>\n"));
        QCOMPARE(body->child(0)->parent(), body);
    }

    void interns_repeated_texts() {
        auto root = parse_xml_bytes("<r><P Name=\"a|b\" Value=\"1\"/><P Name=\"a|b\" Value=\"1\"/></r>");
        QVERIFY(root);
        const auto& a = (*root)->child(0)->attributes();
        const auto& b = (*root)->child(1)->attributes();
        // Comparing constData() compares addresses, so equal texts held in two separate buffers
        // would fail here.
        QCOMPARE(a[1].second.constData(), b[1].second.constData());
        QCOMPARE(a[0].first.constData(), b[0].first.constData());
    }

    // The reader counts the owners of each shared text once, at the end of the read: a read that
    // fails late lets its elements go first, and the texts they shared with nothing else must
    // still be freed exactly once; a read that succeeds leaves every text owned by its elements.
    void shared_texts_are_counted_whatever_the_end() {
        QByteArray doc = "<r>";
        for (int i = 0; i < 300; ++i)
            doc += "<P Name=\"a|b\" Value=\"" + QByteArray::number(i % 5) + "\">t</P>\n";
        // The repeated Value comes after 300 good elements, so the refusal happens with many
        // elements already sharing their texts.
        QVERIFY(!parse_xml_bytes(doc + "<P Value=\"1\" Value=\"2\"/></r>"));
        auto root = parse_xml_bytes(doc + "</r>");
        KOLMO_VERIFY_OK(root);
        // Values run through i % 5, so child 299 holds "4" and child 3 holds "3". Both are taken
        // before the tree is dropped: one is an element of the tree, the other a copy.
        ElementPtr kept = (*root)->child(299);
        ElementPtr copy = (*root)->child(3)->deepCopy();
        // The arrow reaches the pointer inside the result, so this lets go of the tree itself and
        // leaves only kept and copy to keep their texts alive.
        root->reset();
        QCOMPARE(kept->get(u"Value"), QStringLiteral("4"));
        QCOMPARE(kept->text(), QStringLiteral("t"));
        QCOMPARE(kept->tail(), QStringLiteral("\n"));
        QCOMPARE(copy->get(u"Name"), QStringLiteral("a|b"));
        kept.reset();
        QCOMPARE(copy->get(u"Value"), QStringLiteral("3"));
    }

    void deep_nesting_does_not_overflow() {
        QByteArray doc;
        const int depth = 200000;
        for (int i = 0; i < depth; ++i)
            doc += "<a>";
        for (int i = 0; i < depth; ++i)
            doc += "</a>";
        auto root = parse_xml_bytes(doc);
        KOLMO_VERIFY_OK(root);
        int n = 0;
        // Walks down by first children without recursion. The loop ends because child(0) of the
        // innermost element gives a null pointer.
        for (ElementPtr e = *root; e; e = e->child(0))
            ++n;
        QCOMPARE(n, depth);
    }

    void declared_encodings_are_converted_data() {
        // The encoding name is used twice: to choose how the text is encoded and as the name
        // written in the declaration. The first two rows are two names for one code page.
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("windows-1251") << QByteArray("windows-1251");
        QTest::newRow("cp1251") << QByteArray("cp1251");
        QTest::newRow("cp866") << QByteArray("cp866");
        QTest::newRow("koi8-r") << QByteArray("KOI8-R");
    }

    void declared_encodings_are_converted() {
        QFETCH(QByteArray, encoding);
        const QString text = QStringLiteral("<Stg><Body Caption=\"Шкафы и полки\">ё</Body></Stg>");
        QByteArray bytes;
        if (encoding == "KOI8-R") {
            UErrorCode err = U_ZERO_ERROR;
            QByteArray out(256, '\0');
            // Lengths are in bytes on both sides, hence two for each UTF-16 unit. The return value
            // is the length written, and out is cut to it so that the unused zero bytes of the
            // buffer don't reach the document.
            const int n = ucnv_convert("KOI8-R", "UTF-16LE", out.data(), int(out.size()),
                                       reinterpret_cast<const char*>(text.utf16()), int(text.size() * 2), &err);
            QVERIFY(U_SUCCESS(err));
            bytes = out.left(n);
        } else {
            // The result is dereferenced unchecked, so the sample text must stay within letters
            // that both code pages have.
            bytes = *kolmo::encode_code_page(encoding == "cp866" ? kolmo::CodePage::Cp866 : kolmo::CodePage::Cp1251, text);
        }
        // The declaration is plain ASCII, which has the same bytes in all these encodings, so it
        // can be put before text that is already encoded.
        bytes.prepend("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n");
        QCOMPARE(declared_encoding(bytes), encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath("lib.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out what QFile still buffers; without it the parse below could read a
        // short file.
        f.close();
        auto root = parse_xml_file(path);
        KOLMO_VERIFY_OK(root);
        auto body = (*root)->find(u"Body");
        QCOMPARE(body->get(u"Caption"), QStringLiteral("Шкафы и полки"));
        QCOMPARE(body->text(), QStringLiteral("ё"));
    }

    void utf16_with_bom() {
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"щ\"/>");
        // FF FE is the little-endian byte order mark. The units follow as they lie in memory, so
        // the two agree on a little-endian machine.
        QByteArray bytes("\xFF\xFE");
        bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        auto root = parse_xml_bytes(bytes);
        KOLMO_VERIFY_OK(root);
        QCOMPARE((*root)->get(u"a"), QStringLiteral("щ"));
    }

    void bad_documents_give_russian_errors_data() {
        // Each row pairs a document with a piece of the message it must give; a piece is enough,
        // so the rest of the wording may change. This table also feeds
        // check_without_tree_refuses_alike, so a new row is tested there too.
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("mismatch") << QByteArray("<a><b></a>") << QStringLiteral("строка 1");
        QTest::newRow("unclosed") << QByteArray("<a>\n<b>") << QStringLiteral("Ошибка разбора XML");
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("нет корневого элемента");
        QTest::newRow("two roots") << QByteArray("<a/><b/>") << QStringLiteral("лишний элемент");
        QTest::newRow("junk after root") << QByteArray("<a/>text") << QStringLiteral("текст вне");
        QTest::newRow("duplicate attribute") << QByteArray("<a x=\"1\" x=\"2\"/>") << QStringLiteral("повторяющийся атрибут x");
        // Twenty distinct names, k0 to k19, and then k7 again: the repeat must be found far from
        // its first use, not only between neighbours.
        QByteArray many = "<a";
        for (int i = 0; i < 20; ++i)
            many += " k" + QByteArray::number(i) + "=\"v\"";
        QTest::newRow("duplicate among many") << many + " k7=\"again\"/>" << QStringLiteral("повторяющийся атрибут k7");
        QTest::newRow("control character") << QByteArray("<a>\x01</a>") << QStringLiteral("управляющий символ");
        QTest::newRow("control character in 1251")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a b=\"\x1F\"/>") << QStringLiteral("управляющий символ");
        QTest::newRow("bad utf8") << QByteArray("<a>\xC0\xAF</a>") << QStringLiteral("UTF-8");
        QTest::newRow("utf8 declared, 1251 given")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xD8\xEA\xE0\xF4</a>") << QStringLiteral("UTF-8");
        QTest::newRow("unknown encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"no-such-enc\"?><a/>") << QStringLiteral("Неизвестная кодировка");
        QTest::newRow("utf-16 declared, 8-bit given")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>") << QStringLiteral("не соответствует тексту");
        // Windows-1251 gives the byte 0x98 no character, so the document is refused rather than
        // read with a substitute.
        QTest::newRow("byte undefined in 1251")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\x98</a>") << QStringLiteral("кодировке windows-1251");
    }

    void bad_documents_give_russian_errors() {
        QFETCH(QByteArray, doc);
        QFETCH(QString, fragment);
        auto root = parse_xml_bytes(doc);
        QVERIFY(!root);
        QVERIFY2(root.error().contains(fragment), qPrintable(root.error()));
    }

    // The UTF-8 check skips long runs of plain text and of two-byte letters at a time; a bad byte
    // right after such a run, or one cut off by the end, is still found at its own place.
    void bad_bytes_after_long_runs_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fragment");   // empty: the document is accepted
        const QByteArray plain(40, 'x');
        const QByteArray letters = QByteArray("\xD0\x96").repeated(20);
        // Places count from zero: the three bytes of <a> and a run of 40 make the byte after it
        // number 43. The run of letters is also 40 bytes, 20 letters of two bytes.
        QTest::newRow("control after plain") << plain + "\x01" << QStringLiteral("управляющий символ в XML (байт 43)");
        QTest::newRow("control after letters") << letters + "\x1F" << QStringLiteral("управляющий символ в XML (байт 43)");
        QTest::newRow("overlong after letters") << letters + "\xC0\xAF" << QStringLiteral("UTF-8 (байт 43)");
        QTest::newRow("lone continuation") << letters + "\x96" << QStringLiteral("UTF-8 (байт 43)");
        // The "A" is a literal of its own because "\xD0A" would be read as one longer hex escape.
        // The place reported is that of the lead byte, not of the A.
        QTest::newRow("lead without continuation") << letters + "\xD0" + "A" << QStringLiteral("UTF-8 (байт 43)");
        QTest::newRow("surrogate after plain") << plain + "\xED\xA0\x80" << QStringLiteral("UTF-8 (байт 43)");
        QTest::newRow("tabs and line ends") << QByteArray("x\t\r\ny").repeated(12) << QString();
        QTest::newRow("mixed runs") << (plain + letters + "\xE2\x80\x94\xF0\x9F\x98\x80").repeated(3) << QString();
    }
    void bad_bytes_after_long_runs() {
        QFETCH(QByteArray, text);
        QFETCH(QString, fragment);
        auto root = parse_xml_bytes("<a>" + text + "</a>");
        if (fragment.isEmpty()) {
            KOLMO_VERIFY_OK(root);
            // Replaces in a copy, since replace() changes the array it is called on. CR LF in the
            // source is expected back as LF.
            QCOMPARE((*root)->text().toUtf8(), QByteArray(text).replace("\r\n", "\n"));
            return;
        }
        QVERIFY(!root);
        QVERIFY2(root.error().contains(fragment), qPrintable(root.error()));
    }

    // Letters and plain text are checked sixteen bytes at a time: a bad byte is found at its own
    // place wherever it falls in a block, and a letter split across two blocks is not one.
    void bad_bytes_anywhere_in_a_block_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QString>("kind");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QStringLiteral("UTF-8");
        QTest::newRow("lone continuation") << QByteArray("\x96") << QStringLiteral("UTF-8");
        QTest::newRow("lead before plain") << QByteArray("\xD0" "A") << QStringLiteral("UTF-8");
        // The second lead and the byte after it form a good letter, so the fault lies at the first
        // lead, where the place is expected.
        QTest::newRow("two leads") << QByteArray("\xD0\xD0\x96") << QStringLiteral("UTF-8");
        QTest::newRow("control") << QByteArray("\x01") << QStringLiteral("управляющий символ");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("UTF-8");
    }
    void bad_bytes_anywhere_in_a_block() {
        QFETCH(QByteArray, bad);
        QFETCH(QString, kind);
        const QByteArray letters = QByteArray("\xD0\x96 1").repeated(5);
        const QByteArray after = QByteArray("y\xD0\x96").repeated(12);
        // The letters are 20 bytes, so the bad bytes start at 23 with no plain bytes and at 55
        // with 32. Moving one byte at a time over 33 positions meets every offset in a
        // sixteen-byte block at least twice.
        for (int plain = 0; plain < 33; ++plain) {
            const QByteArray before = QByteArray(plain, 'x') + letters;
            const QByteArray good = "<a>" + before + after + "</a>";
            // The same document without the bad bytes must pass at each shift, so a refusal below
            // can come only from them.
            KOLMO_VERIFY_OK(parse_xml_bytes(good));
            auto root = parse_xml_bytes("<a>" + before + bad + after + "</a>");
            QVERIFY(!root);
            const QString where = QStringLiteral("(байт %1)").arg(3 + before.size());
            QVERIFY2(root.error().contains(kind) && root.error().contains(where),
                     qPrintable(QStringLiteral("%1 plain bytes: %2").arg(plain).arg(root.error())));
        }
    }

    // A document cut off inside a two-byte letter is refused, not read past its end.
    void cut_off_letter_at_the_end() {
        // Four bytes of <a/> and ten letters of two bytes put the lone lead byte at 24, the last
        // byte of the document. Text after the root is an error as well, but the UTF-8 message
        // must win.
        const QByteArray doc = "<a/>" + QByteArray("\xD0\x96").repeated(10) + "\xD0";
        auto root = parse_xml_bytes(doc);
        QVERIFY(!root);
        QVERIFY2(root.error().contains(QStringLiteral("UTF-8 (байт 24)")), qPrintable(root.error()));
    }

    // The check that builds no tree refuses every bad document with the parse's own text.
    void check_without_tree_refuses_alike_data() { bad_documents_give_russian_errors_data(); }
    void check_without_tree_refuses_alike() {
        QFETCH(QByteArray, doc);
        auto root = parse_xml_bytes(doc);
        // Several of the bad documents have a root named a, so finding the tag early must not stop
        // the check before the fault.
        auto found = root_or_child_named(doc, u"a");
        QVERIFY(!root);
        QVERIFY(!found);
        QCOMPARE(found.error(), root.error());
    }

    void check_without_tree_finds_the_tag_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<bool>("found");
        QTest::newRow("root") << QByteArray("<Body/>") << true;
        QTest::newRow("child") << QByteArray("<Stg>\n  <StgContext/><Body Caption=\"x\"/>\n</Stg>") << true;
        // Only the root and its direct children count. The rows below add that the name is
        // compared whole, prefix included, and by case.
        QTest::newRow("grandchild only") << QByteArray("<Stg><X><Body/></X></Stg>") << false;
        QTest::newRow("prefixed") << QByteArray("<Stg xmlns:a=\"u\"><a:Body/></Stg>") << false;
        QTest::newRow("other case") << QByteArray("<Stg><body/></Stg>") << false;
        QTest::newRow("in a comment") << QByteArray("<Stg><!--<Body/>--></Stg>") << false;
    }
    void check_without_tree_finds_the_tag() {
        QFETCH(QByteArray, doc);
        QFETCH(bool, found);
        auto got = root_or_child_named(doc, u"Body");
        KOLMO_VERIFY_OK(got);
        QCOMPARE(*got, found);
    }

    void check_without_tree_looks_at_every_element() {
        // A repeated attribute deep below a found Body still refuses the document.
        const QByteArray doc = "<Stg><Body/><Items><Item><P a=\"1\" a=\"2\"/></Item></Items></Stg>";
        auto got = root_or_child_named(doc, u"Body");
        QVERIFY(!got);
        // Equal messages alone could both be wrong in the same way, so the next line also pins
        // down the reason.
        QCOMPARE(got.error(), parse_xml_bytes(doc).error());
        QVERIFY(got.error().contains(QStringLiteral("повторяющийся атрибут a")));
    }

    void missing_file() {
        auto root = parse_xml_file(QStringLiteral("/nonexistent/dir/lib.xml"));
        QVERIFY(!root);
        QVERIFY(root.error().startsWith(QStringLiteral("Файл не найден")));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestXmlParse)
#include "test_xml_parse.moc"
