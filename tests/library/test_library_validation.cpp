/*
 * Checks the validation a library file must pass for a given target path. Each test writes a
 * candidate and hands it with the target to outcome(), which turns the result into a string: empty
 * for a pass, the message for a ValidationError, and the message behind "!" for another Error. The
 * target's suffix decides whether the candidate is judged as an archive or as XML. Tests of damage
 * store their entries uncompressed and then change single bytes in the finished archive, so the
 * data no longer fits its checksum.
 */
#include "files/file_errors.h"
#include "library/library_validation.h"
#include "support/file_bytes.h"
#include "support/held_open.h"
#include "support/synthetic_library.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;
using test::ZipFixtureEntry;

namespace {

// The caption is also a marker: first_damaged_entry_named finds this entry's data by the text "L"
// with its quotes.
const QByteArray LIBRARY = "<Stg><Body Caption=\"L\"/></Stg>";

// Without deflate the data stands in the archive byte for byte, so a test can find it and change
// it in place.
ZipFixtureEntry stored(const char* name, const QByteArray& data) {
    ZipFixtureEntry e{QByteArray(name), data, true};
    e.deflate = false;
    return e;
}

// The message of the error the validation throws, or "" when it passes; "!" marks an error of
// another kind than the validation's own.
QString outcome(const QString& candidate, const QString& target) {
    // Handlers are tried from the top, so the validation's own error has to be caught ahead of the
    // general one to come out without the mark.
    try {
        _validate_library_candidate(test::held_open(candidate), target);
        return QString();
    } catch (const ValidationError& e) {
        return e.message();
    } catch (const Error& e) {
        return QStringLiteral("!") + e.message();
    }
}

} // namespace

// Lets lists of entries travel through QVariant as a test column. The macro specialises a Qt
// template, so it stands outside any namespace and spells the type's name in full.
Q_DECLARE_METATYPE(kolmo::test::ZipFixtureEntry)

class TestLibraryValidation : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString archive(const char* name, const QList<ZipFixtureEntry>& entries) {
        const QString path = dir_.filePath(name);
        // A function that returns a value cannot use QVERIFY, so a fixture that fails to be
        // written ends the whole run.
        if (!test::write_zip(path, entries))
            qFatal("fixture archive not written");
        return path;
    }

private slots:
    // A Body counts if it is the root itself or a direct child of the root, spelled with a capital
    // B; among several children the first is taken.
    void body_rule() {
        auto root = xml::Element::create("Stg");
        QVERIFY(!_find_body_in_serialized_root(root));
        root->sub("Items")->sub("Body");
        QVERIFY(!_find_body_in_serialized_root(root));  // a grandchild does not count
        auto body = root->sub("Body");
        // A second Body, added so that the next check can tell the first from the last.
        root->sub("Body");
        QCOMPARE(_find_body_in_serialized_root(root), body);
        auto lone = xml::Element::create("Body");
        QCOMPARE(_find_body_in_serialized_root(lone), lone);
        QVERIFY(!_find_body_in_serialized_root(xml::Element::create("body")));
    }

    void empty_candidate_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("archive") << "Lib.libx";
        QTest::newRow("xml") << "Lib.xml";
    }
    // Emptiness is reported in the same words for both kinds of target, not as a broken archive or
    // broken XML.
    void empty_candidate() {
        QFETCH(QString, target);
        const QString empty = dir_.filePath("empty.tmp");
        write_file(empty, {});
        const QString msg = QString::fromUtf8("Временный файл библиотеки пуст");
        QCOMPARE(outcome(empty, target), msg);
    }

    void kind_follows_target_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("archive_kind");
        QTest::newRow("libx") << "a.libx" << true;
        QTest::newRow("LIBX") << "A.LIBX" << true;
        QTest::newRow("xml") << "a.xml" << false;
        QTest::newRow("stg") << "a.stg" << false;
        QTest::newRow("none") << "a" << false;
    }
    // The two candidates bear misleading suffixes: the XML is called cand.libx and the archive
    // cand.xml. For the target A.LIBX the XML must fail and the archive pass; for a.xml, or a name
    // with no suffix, it is the other way round.
    void kind_follows_target() {
        QFETCH(QString, target);
        QFETCH(bool, archive_kind);
        const QString xml_candidate = dir_.filePath("cand.libx");  // its own name plays no part
        write_file(xml_candidate, LIBRARY);
        const QString zip_candidate = archive("cand.xml", {stored("Library.xml", LIBRARY)});
        // The "!" matters: content of the wrong kind fails in the zip or XML reader and not
        // through a ValidationError.
        QCOMPARE(outcome(xml_candidate, target).startsWith("!"), archive_kind);  // not a ZIP archive
        QCOMPARE(outcome(zip_candidate, target).startsWith("!"), !archive_kind); // not XML
        QCOMPARE(outcome(archive_kind ? zip_candidate : xml_candidate, target), QString());
    }

    // One usable XML entry is enough for the archive to pass, and unusable ones before it are
    // passed over.
    void archive_cases_data() {
        QTest::addColumn<QList<ZipFixtureEntry>>("entries");
        QTest::addColumn<QString>("message");
        const QString no_body = QString::fromUtf8("В сохраняемом LIBX не найден корректный узел <Body>");
        // A.xml is malformed, but its checksum is right, so it is no damage, only a candidate that
        // fails; data.Stg then supplies the Body.
        QTest::newRow("later-stg-after-broken-xml")
            << QList<ZipFixtureEntry>{stored("A.xml", "<Stg><Body>"), stored("Content/m.3ds", "3ds"),
                                      stored("data.Stg", "<Stg><Body/></Stg>")}
            << QString();
        QTest::newRow("upper-case-extension") << QList<ZipFixtureEntry>{stored("LIB.XML", "<Body/>")} << QString();
        QTest::newRow("only-content-types")
            << QList<ZipFixtureEntry>{stored("[Content_Types].xml", "<Types/>")} << no_body;
        // Two near misses: a good library under a suffix that is not looked at, and an .xml entry
        // whose Body lies one level too deep.
        QTest::newRow("body-in-other-extension")
            << QList<ZipFixtureEntry>{stored("Library.txt", LIBRARY), stored("x.xml", "<Stg><A><Body/></A></Stg>")}
            << no_body;
        QTest::newRow("no-entries") << QList<ZipFixtureEntry>{} << no_body;
    }
    void archive_cases() {
        QFETCH(QList<ZipFixtureEntry>, entries);
        QFETCH(QString, message);
        QCOMPARE(outcome(archive("case.zip", entries), "Lib.libx"), message);
    }

    // Two models are spoiled, and the error must name the one that comes first in the archive.
    void damaged_entry_named() {
        const QString path = archive("damaged.zip", {stored("Library.xml", LIBRARY), stored("Content/a.3ds", "AAAAAAAA"),
                                                     stored("Content/b.3ds", "BBBBBBBB")});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // One letter changes and the length stays, so the headers and offsets still fit and only
        // the checksum can show the damage.
        bytes.replace("AAAAAAAA", "AAAAAAAX");
        bytes.replace("BBBBBBBB", "BBBBBBBX");
        // The read left the position at the end; writing from the start covers the old bytes.
        f.seek(0);
        f.write(bytes);
        f.close();
        QCOMPARE(outcome(path, "Lib.libx"), QString::fromUtf8("Повреждена запись архива: Content/a.3ds"));
    }

    // The XML entries are tested apart from the rest, yet the entry named is still the first damaged
    // one in directory order.
    void first_damaged_entry_named_data() {
        // The markers stand for entries: AAAA for Content/a.3ds, "L" for Library.xml, BBBB for
        // Content/b.3ds and "O" for Other.xml, which is also their order in the archive.
        QTest::addColumn<QList<QByteArray>>("damaged");
        QTest::addColumn<QString>("named");
        QTest::newRow("model alone") << QList<QByteArray>{"AAAA"} << QStringLiteral("Content/a.3ds");
        QTest::newRow("model before xml") << QList<QByteArray>{"AAAA", "\"L\""} << QStringLiteral("Content/a.3ds");
        QTest::newRow("xml before model") << QList<QByteArray>{"\"L\"", "BBBB"} << QStringLiteral("Library.xml");
        QTest::newRow("model before second xml") << QList<QByteArray>{"BBBB", "\"O\""} << QStringLiteral("Content/b.3ds");
        QTest::newRow("second xml alone") << QList<QByteArray>{"\"O\""} << QStringLiteral("Other.xml");
    }
    void first_damaged_entry_named() {
        QFETCH(QList<QByteArray>, damaged);
        QFETCH(QString, named);
        const QString path = archive("first_damaged.zip", {stored("Content/a.3ds", "AAAA"), stored("Library.xml", LIBRARY),
                                                           stored("Content/b.3ds", "BBBB"),
                                                           stored("Other.xml", "<Stg><Body Caption=\"O\"/></Stg>")});
        QByteArray bytes = read_file(path);
        for (const QByteArray& marker : damaged) {
            const qsizetype at = bytes.indexOf(marker);
            // The marker must occur exactly once, or the damage could land in another entry than
            // the row says.
            QVERIFY(at > 0 && bytes.indexOf(marker, at + 1) < 0);
            // Changes the second byte of the marker: AAAA becomes AZAA, and "L" becomes "Z" with
            // its quotes whole. The XML stays well-formed with its Body, so it is the checksum
            // that gives the damage away.
            bytes[at + 1] = 'Z';
        }
        write_file(path, bytes);
        QCOMPARE(outcome(path, "Lib.libx"), QString::fromUtf8("Повреждена запись архива: ") + named);
    }

    // Enough entries to be tested on several threads: the first damaged one in directory order is
    // named whichever thread meets it, and a Body found late still counts.
    void many_entries_data() {
        // library_at is the index of the model before which the library goes in; 5000 puts it
        // behind them all.
        QTest::addColumn<QList<int>>("damaged");
        QTest::addColumn<int>("library_at");
        QTest::addColumn<QString>("message");
        const QString damaged = QString::fromUtf8("Повреждена запись архива: Content/e%1.3ds");
        QTest::newRow("intact, library last") << QList<int>{} << 5000 << QString();
        QTest::newRow("intact, library first") << QList<int>{} << 0 << QString();
        // The later entry is listed first, so neither the order of damaging nor the order of
        // finding may decide. The number is padded to five digits: 1200 gives Content/e01200.3ds.
        QTest::newRow("two damaged, far apart") << QList<int>{4700, 1200} << 5000 << damaged.arg(1200, 5, 10, QChar('0'));
        QTest::newRow("damaged in the last part") << QList<int>{4999} << 0 << damaged.arg(4999, 5, 10, QChar('0'));
        // Neighbours are likely to be met at nearly the same time, and still the lower one must be
        // named.
        QTest::newRow("damaged next to each other") << QList<int>{2600, 2599} << 5000 << damaged.arg(2599, 5, 10, QChar('0'));
    }
    void many_entries() {
        QFETCH(QList<int>, damaged);
        QFETCH(int, library_at);
        QFETCH(QString, message);
        // The data repeats the entry's name behind a prefix, so each entry has bytes found nowhere
        // else in the archive.
        auto data_of = [](int i) { return "data of " + QStringLiteral("Content/e%1.3ds").arg(i, 5, 10, QChar('0')).toUtf8(); };
        QList<ZipFixtureEntry> entries;
        for (int i = 0; i < 5000; ++i) {
            if (i == library_at)
                entries.append(stored("Library.xml", LIBRARY));
            const QByteArray name = QStringLiteral("Content/e%1.3ds").arg(i, 5, 10, QChar('0')).toUtf8();
            entries.append(stored(name.constData(), data_of(i)));
        }
        if (library_at >= 5000)
            entries.append(stored("Library.xml", LIBRARY));
        const QString path = archive("many.zip", entries);
        QByteArray bytes = read_file(path);
        for (int i : damaged) {
            // Stored data is followed directly by the next header, which begins with PK, after the
            // last entry as well.
            const qsizetype at = bytes.indexOf(data_of(i) + "PK");   // the stored data, not the name
            QVERIFY(at >= 0);
            // Turns "data of" into "Xata of"; the length, and with it every offset, stays the
            // same.
            bytes[at] = 'X';
        }
        write_file(path, bytes);
        QCOMPARE(outcome(path, "Lib.libx"), message);
    }

    // A library entry is checked as it unpacks where it has the usual shape, and parsed whole where
    // it has not: either way the answer is the parser's.
    void library_entry_read_either_way_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("passes");
        // Large enough that a fault near the end is met only after much of the entry has been
        // accepted.
        const QByteArray library = test::synthetic_library_xml({.elements = 400, .parameters = 12});
        QTest::newRow("a large library") << library << true;
        QTest::newRow("a comment in it") << QByteArray(library).replace("<Items", "<!-- c --><Items") << true;
        // Still well-formed, so the refusal rests on the depth of the Body alone.
        QTest::newRow("its body deeper down") << QByteArray(library).replace("<Stg>", "<Stg><X>").replace("</Stg>", "</X></Stg>")
                                              << false;
        // XML forbids a repeated attribute, so the document is malformed although its Body has
        // been seen by then.
        QTest::newRow("a repeated attribute near the end")
            << QByteArray(library).replace("<StgContext>", "<StgContext a=\"1\" a=\"2\">") << false;
        // The byte FF occurs in no UTF-8 text; it is placed in the caption of a late element.
        QTest::newRow("a byte that is no UTF-8") << QByteArray(library).replace("Элемент 399", "Элемент \xFF") << false;
        QTest::newRow("windows-1251")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Stg><Body Caption=\"\xCA\xF3\xF5\xED\xE8\"/></Stg>")
            << true;
        QTest::newRow("cut short") << library.left(library.size() - 20) << false;
    }
    void library_entry_read_either_way() {
        QFETCH(QByteArray, xml);
        QFETCH(bool, passes);
        // The manifest comes along as in a real archive. It has no Body, so the verdict depends on
        // Library.xml. These entries do not come from stored(), so they keep the fixture's own
        // packing.
        const QString path = archive("library.zip", {{"[Content_Types].xml", "<Types/>"}, {"Library.xml", xml}});
        QCOMPARE(outcome(path, "Lib.libx"),
                 passes ? QString() : QString::fromUtf8("В сохраняемом LIBX не найден корректный узел <Body>"));
    }

    // Here the whole file is the library, and a missing Body has a message of its own that speaks
    // of XML, not of LIBX.
    void xml_cases_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString no_body = QString::fromUtf8("В сохраняемом XML не найден узел <Body>");
        QTest::newRow("stg-body") << LIBRARY << QString();
        QTest::newRow("root-body") << QByteArray("<Body/>") << QString();
        QTest::newRow("no-body") << QByteArray("<Stg><StgContext/></Stg>") << no_body;
        QTest::newRow("deep-body") << QByteArray("<Stg><X><Body/></X></Stg>") << no_body;
        // The prefix binds this Body to a namespace, which makes it another name than plain Body.
        QTest::newRow("namespaced") << QByteArray("<Stg xmlns:a=\"u\"><a:Body/></Stg>") << no_body;
    }
    void xml_cases() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = dir_.filePath("cand.tmp");
        write_file(path, bytes);
        QCOMPARE(outcome(path, "Lib.xml"), message);
    }

    // For a plain XML target the parser's own error comes through, hence the "!". In an archive
    // the same fault only rules out one entry. The size check makes sure that text follows the
    // mark.
    void malformed_xml_is_the_parser_error() {
        const QString path = dir_.filePath("bad.tmp");
        write_file(path, "<Stg><Body></Stg>");
        const QString msg = outcome(path, "Lib.xml");
        QVERIFY2(msg.startsWith("!") && msg.size() > 1, qPrintable(msg));
    }
};

// No slot needs a window, so a QCoreApplication is enough to run them.
QTEST_GUILESS_MAIN(TestLibraryValidation)
#include "test_library_validation.moc"
