/*
 * Writes libraries to disk, plain XML files and zip archives, runs _extract_body_with_meta on them
 * and checks the body, the SourceMeta record, the window copies or the Russian error text. The
 * helpers ahead of the class patch finished archives, so that headers claim sizes the data does
 * not have, or take away read rights for one read. Slots ending in _data fill a table, and the
 * slot of the same name without that ending runs once per row. The slots share one temporary
 * folder, so each test writes under names of its own; the test of unreadable libraries opens a
 * separate folder.
 */
#include "app/constants.h"
#include "files/file_failure_text.h"
#include "library/code_pages.h"
#include "library/library_reader.h"
#include "library/xml_parse.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "support/verify_expected.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>

#include <tuple>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The usual shape: Body and StgContext side by side under the root, in declared UTF-8. It serves
// wherever a test needs a readable library and its content hardly matters.
const QByteArray LIB = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Stg>\n  <Body Caption=\"Lib\">\n"
                       "    <Items aType=\"0\"><Item Guid=\"g1\" Caption=\"A\" Content=\"a.3ds\"/></Items>\n"
                       "  </Body>\n  <StgContext><types><Item id=\"1\" title=\"T\"/></types></StgContext>\n</Stg>\n";

// The smallest library the reader accepts. The caption tells which of several entries was read; it
// goes in unescaped, so it must hold no quote, ampersand or angle bracket.
QByteArray lib_named(const char* caption) {
    return QByteArray("<Stg><Body Caption=\"") + caption + "\"/></Stg>";
}

// Dereferences the encoder's result without a check, so `s` may hold only characters that `page`
// has.
QByteArray cp(CodePage page, const QString& s) { return *encode_code_page(page, s); }

// Makes every entry claim 3.75 GiB unpacked, as a zip bomb's directory would.
void declare_huge_size(const QString& path) {
    // The function returns void because QVERIFY leaves with a bare return. The file is opened for
    // reading and writing, since the archive is patched where it lies.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // The unpacked size stands 22 bytes into a local header and 24 into a central one. The bytes
    // 00 00 00 F0, lowest first, are 0xF0000000 = 4,026,531,840. Four bytes replace four, so the
    // offsets the directory holds stay right.
    for (const auto& [sig, at] : {std::pair{QByteArray("PK\x03\x04"), 22}, std::pair{QByteArray("PK\x01\x02"), 24}})
        for (qsizetype i = b.indexOf(sig); i >= 0; i = b.indexOf(sig, i + 4))
            b.replace(i + at, 4, QByteArray("\x00\x00\x00\xF0", 4));
    // readAll left the position at the end; without the seek the patched bytes would be appended
    // after the old ones.
    f.seek(0);
    f.write(b);
}

// Makes the named entry claim `size` bytes unpacked in both of its headers, as a genuinely large
// entry's would; its data stays what it is.
void claim_size(const QString& path, const QByteArray& name, quint32 size) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // Reads a two-byte length, low byte first: 07 00 gives 7, the length of "big.xml". The quint8
    // casts keep bytes of 0x80 and above from becoming negative where char is signed.
    auto u16 = [&b](qsizetype at) { return qsizetype(quint8(b[at])) | qsizetype(quint8(b[at + 1])) << 8; };
    // The size as zip headers store it, low byte first: 600 << 20 is 0x25800000 and becomes 00 00
    // 80 25.
    const char le[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
    // Local header: name length at 26, name at 30, size at 22; central: 28, 46, 24.
    for (const auto& [sig, name_len, name_at, size_at] :
         {std::tuple{QByteArray("PK\x03\x04"), 26, 30, 22}, std::tuple{QByteArray("PK\x01\x02"), 28, 46, 24}})
        for (qsizetype i = b.indexOf(sig); i >= 0; i = b.indexOf(sig, i + 4))
            if (b.mid(i + name_at, u16(i + name_len)) == name)
                b.replace(i + size_at, 4, QByteArray(le, 4));
    // Back to the start, so that the patched bytes, equal in number, cover the old ones exactly.
    f.seek(0);
    f.write(b);
}

// Bytes that deflate cannot shrink, so a claim of about a thousand times more stays believable.
QByteArray incompressible(qsizetype n) {
    // Leaving the array uninitialized is harmless, as the loop writes each of the n bytes.
    QByteArray out(n, Qt::Uninitialized);
    // A xorshift generator: the start value must not be zero, because zero shifted and xored stays
    // zero and the output would compress to almost nothing. With a fixed start every run gets the
    // same bytes.
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (qsizetype i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        out[i] = char(x);
    }
    return out;
}

// The read's error as someone meets it who has no rights on `locked`: the file itself, or a folder
// on its way (root reads any file: see as_ordinary_user); "unreachable" when that user cannot even
// see `locked` (a folder above it closed to others).
QString error_without_read_rights(const QString& p, const QString& locked) {
    // Takes all rights away and does not give them back; the caller does that after the read. The
    // strings returned in place of a read error, such as "read", match no expected message, so a
    // comparison with one shows what went wrong.
    if (!QFile::setPermissions(locked, QFileDevice::Permissions()))
        return QStringLiteral("permissions not set");
    // Only the check and the read run as the other user. Seeing that `locked` exists needs passage
    // through the folders above it, not rights on `locked` itself, so "unreachable" speaks of the
    // surroundings and not of the reader.
    return as_ordinary_user([&] {
               if (!QFileInfo::exists(locked))
                   return QStringLiteral("unreachable");
               // Success is turned into the word "read", because here a library that opens is the
               // unexpected result.
               auto read = _extract_body_with_meta(p);
               return read ? QStringLiteral("read") : read.error();
           })
        .value_or(QStringLiteral("no ordinary user"));
}

} // namespace

// The temporary folder is a member, so it lasts through all the slots and is removed with the test
// object.
class TestLibraryReader : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Only joins the names. Where `name` has a folder in it, the test has to create that folder
    // itself.
    QString path(const QString& name) { return dir.filePath(name); }

private slots:
    // Names without the UTF-8 mark may be in either of two Cyrillic code pages, and the reader has
    // to tell which from the bytes alone. Both the record and the window copy must list the
    // repaired names.
    void archive_names_are_repaired() {
        const QString p = path("names.libx");
        const QString xml_name = QStringLiteral("Библиотека.xml");
        const QString model866 = QStringLiteral("Content/Шкаф.3ds");
        // In 1251 these capitals are the bytes CF CE CB CA C0, which 866 shows as box-drawing
        // signs; that tells the two pages apart.
        const QString model1251 = QStringLiteral("Content/ПОЛКА.3ds");
        // In 866 the three letters are E1 80 81, which also form one well-formed UTF-8 character.
        // A reader that tried UTF-8 first on an unmarked name would get this one wrong.
        const QString trap = QStringLiteral("Content/сАБ.3ds");   // valid UTF-8 bytes in 866
        QVERIFY(write_zip(p, {{cp(CodePage::Cp866, xml_name), LIB},
                              {cp(CodePage::Cp866, model866), "m"},
                              {cp(CodePage::Cp1251, model1251), "m"},
                              {cp(CodePage::Cp866, trap), "m"},
                              utf8_entry(QStringLiteral("Content/Ёж.3ds"), "m"),
                              ascii_entry("Content/plain.3ds", "m")}));
        auto read = _extract_body_with_meta(p);
        KOLMO_VERIFY_OK(read);
        const SourceMeta& m = *read->meta;
        QCOMPARE(m.original_xml_name, xml_name);
        // Builds the key of a correction: the raw name bytes read as code page 437, which is how
        // zip takes a name not marked as UTF-8.
        const auto stored = [](CodePage page, const QString& s) {
            return *decode_code_page(CodePage::Cp437, cp(page, s));
        };
        // Four pairs for six entries: the marked UTF-8 name and the plain ASCII one need no repair
        // and must not appear.
        const FilenameCorrections expected{{stored(CodePage::Cp866, xml_name), xml_name},
                                           {stored(CodePage::Cp866, model866), model866},
                                           {stored(CodePage::Cp1251, model1251), model1251},
                                           {stored(CodePage::Cp866, trap), trap}};
        QCOMPARE(m.filename_corrections, expected);
        QCOMPARE(*read->window.filename_corrections, expected);
        QCOMPARE(*read->window.original_xml_name, xml_name);
        QCOMPARE(read->body->get(u"Caption"), QStringLiteral("Lib"));
    }

    // Each row puts several entries in one archive and says which one must supply the body.
    // Together they fix the rule: entries ending in .xml or .stg, in any case, are tried in order
    // of their lower-cased names until one parses and has a Body directly under its root.
    void candidate_order_data() {
        QTest::addColumn<QList<ZipFixtureEntry>>("entries");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("caption");
        const QByteArray manifest = "<Types xmlns=\"urn:x\"><Default Extension=\"xml\"/></Types>";
        // Lower-casing matters here: '[' (0x5B) sorts after 'L' (0x4C) but before 'l' (0x6C). The
        // manifest is therefore tried first and, having no Body, gives way to the library.
        QTest::newRow("manifest first, upper-case suffix")
            << QList<ZipFixtureEntry>{ascii_entry("Library.XML", lib_named("L")), ascii_entry("[Content_Types].xml", manifest)}
            << "Library.XML" << "L";
        // The manifest is not skipped by its name: '[' sorts before 'a', and a Body in it is
        // enough for it to be chosen.
        QTest::newRow("manifest with a Body wins")
            << QList<ZipFixtureEntry>{ascii_entry("a.xml", lib_named("A")), ascii_entry("[Content_Types].xml", lib_named("M"))}
            << "[Content_Types].xml" << "M";
        // b.xml stands first in the archive, yet A.stg is taken: the sorted names decide, not the
        // place in the archive.
        QTest::newRow("lower-case order")
            << QList<ZipFixtureEntry>{ascii_entry("b.xml", lib_named("B")), ascii_entry("A.stg", lib_named("A"))}
            << "A.stg" << "A";
        QTest::newRow("malformed passed over")
            << QList<ZipFixtureEntry>{ascii_entry("a.xml", "<Stg><Body>"), ascii_entry("b.xml", lib_named("B"))}
            << "b.xml" << "B";
        // A root that is itself Body does not count for the reader; the Body must be a child of
        // the root.
        QTest::newRow("root without Body passed over")
            << QList<ZipFixtureEntry>{ascii_entry("a.xml", "<Body Caption=\"root\"/>"), ascii_entry("c.stg", lib_named("C"))}
            << "c.stg" << "C";
        // Both entries bear the same name, so the captions are the only way to see which one was
        // read.
        QTest::newRow("repeated name reads the later entry")
            << QList<ZipFixtureEntry>{ascii_entry("lib.xml", lib_named("first")), ascii_entry("lib.xml", lib_named("second"))}
            << "lib.xml" << "second";
        // Two stored names that repair to one text: both tries read the later entry.
        QTest::newRow("same repaired name")
            << QList<ZipFixtureEntry>{{cp(CodePage::Cp866, QStringLiteral("Б.xml")), lib_named("866")},
                                      utf8_entry(QStringLiteral("Б.xml"), lib_named("utf8"))}
            << QStringLiteral("Б.xml") << "utf8";
        // The model holds a perfectly good library and sorts first, but its suffix keeps it from
        // being tried.
        QTest::newRow("other entries ignored")
            << QList<ZipFixtureEntry>{ascii_entry("Content/x.3ds", lib_named("no")), ascii_entry("z.xml", lib_named("Z"))}
            << "z.xml" << "Z";
    }

    void candidate_order() {
        QFETCH(QList<ZipFixtureEntry>, entries);
        QFETCH(QString, chosen);
        QFETCH(QString, caption);
        // The row's tag goes into the file name, so that no row reads an archive left by another:
        // "lower-case order" becomes order_lower-case_order.libx.
        const QString p = path(QStringLiteral("order_%1.libx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(write_zip(p, entries));
        auto read = _extract_body_with_meta(p);
        KOLMO_VERIFY_OK(read);
        QCOMPARE(read->meta->original_xml_name, chosen);
        QCOMPARE(read->body->get(u"Caption"), caption);
    }

    void archive_meta_fields() {
        // The suffix is in capitals on purpose: is_libx must hold whatever the case, while the
        // file name is kept as written.
        const QString p = path("Meta.LIBX");
        // Two StgContext elements with different attributes, so that the checks can tell which was
        // copied, and text behind the outer one, which a careless copy would carry along as its
        // tail.
        const QByteArray doc = "<Stg><Body Caption=\"B\"><StgContext inner=\"1\"/></Body>"
                               "<StgContext outer=\"1\"><types/></StgContext>tail text</Stg>";
        QVERIFY(write_zip(p, {ascii_entry("lib.xml", doc)}));
        auto read = _extract_body_with_meta(p);
        KOLMO_VERIFY_OK(read);
        const SourceMeta& m = *read->meta;
        QCOMPARE(m.path, p);
        QCOMPARE(m.filename, QStringLiteral("Meta.LIBX"));
        QVERIFY(m.is_libx);
        // The record leaves its own body empty; the one just read is handed over in read->body.
        QVERIFY(!m.body);
        // An empty archive comment: the record gets the default, the window the comment as stored.
        QCOMPARE(m.zip_comment, std::optional<QByteArray>(DEFAULT_LIBX_COMMENT));
        QCOMPARE(read->window.zip_comment, std::optional<QByteArray>(QByteArray()));
        QVERIFY(m.filename_corrections.isEmpty());
        QCOMPARE(m.xml_size, doc.size());   // the room the next save's bytes get
        // The copy is of the StgContext beside the Body, detached, without the text after it.
        QVERIFY(m.stg_context);
        QVERIFY(m.stg_context->hasAttribute(u"outer"));
        QVERIFY(!m.stg_context->parent());
        QVERIFY(m.stg_context->tail().isEmpty());
        QCOMPARE(read->window.stg_context, m.stg_context);
        // The StgContext inside the Body stays there and is not the copy.
        auto inner = read->body->find(u"StgContext");
        QVERIFY(inner && inner != m.stg_context);

        // The opposite case: a comment that is not empty is kept as it stands, and a library
        // without a StgContext leaves both copies null.
        const QString commented = path("commented.libx");
        QVERIFY(write_zip(commented, {ascii_entry("lib.xml", lib_named("C"))}, "my comment"));
        auto second = _extract_body_with_meta(commented);
        KOLMO_VERIFY_OK(second);
        QCOMPARE(second->meta->zip_comment, std::optional<QByteArray>("my comment"));
        QVERIFY(!second->meta->stg_context);
        QVERIFY(!second->window.stg_context);
    }

    // A plain XML library has no archive data to offer. The second half shows what that means for
    // the copies a window holds when libraries are read one after another.
    void folder_library_and_window_copies() {
        const QString p = path("folder.stg");   // any suffix but .libx is plain XML
        // The caption is in windows-1251 bytes, so it comes out right only if the declared
        // encoding is obeyed.
        const QByteArray doc = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Root><Body Caption=\"" +
                               cp(CodePage::Cp1251, QStringLiteral("Шкафы")) +
                               "\"><StgContext only=\"inner\"/></Body></Root>";
        QVERIFY(write_file(p, doc));
        auto read = _extract_body_with_meta(p);
        KOLMO_VERIFY_OK(read);
        const SourceMeta& m = *read->meta;
        QCOMPARE(read->body->get(u"Caption"), QStringLiteral("Шкафы"));
        QVERIFY(!m.is_libx);
        QCOMPARE(m.original_xml_name, QStringLiteral("folder.stg"));
        QCOMPARE(m.xml_size, doc.size());
        QVERIFY(!m.zip_comment);
        // With no StgContext beside the Body, the one inside it is taken. In archive_meta_fields
        // both exist and the outer one wins.
        QVERIFY(m.stg_context && m.stg_context->hasAttribute(u"only"));
        // Unset here means "nothing to say", which differs from an empty value: an archive without
        // a comment gives a set but empty one.
        QVERIFY(!read->window.zip_comment && !read->window.filename_corrections && !read->window.original_xml_name);

        // A folder read after an archive read keeps the archive's comment, names and map.
        const QString a = path("win.libx");
        QVERIFY(write_zip(a, {{cp(CodePage::Cp866, QStringLiteral("Я.xml")), lib_named("W")}}, "c1"));
        auto archive = _extract_body_with_meta(a);
        KOLMO_VERIFY_OK(archive);
        // These four stand for the state a window keeps between reads.
        std::optional<QByteArray> zip_comment;
        std::optional<FilenameCorrections> corrections;
        xml::ElementPtr stg_context;
        QString xml_name;
        // The order is the point: the archive fills the copies first, then the folder library is
        // committed over them. Its unset fields must leave "c1", the entry name and the single
        // correction alone, while its StgContext replaces the earlier value.
        commit_reader_copies(archive->window, zip_comment, corrections, stg_context, xml_name);
        commit_reader_copies(read->window, zip_comment, corrections, stg_context, xml_name);
        QCOMPARE(zip_comment, std::optional<QByteArray>("c1"));
        QCOMPARE(xml_name, QStringLiteral("Я.xml"));
        QCOMPARE(corrections->size(), 1);
        QCOMPARE(stg_context, m.stg_context);
    }

    // The messages are fragments to be found in the error, so the tests do not depend on paths or
    // parser details around them.
    void failures_give_russian_errors_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("В .libx не найден подходящий XML с <Body>");
        QTest::newRow("no Body in xml") << "nobody.xml" << QByteArray("<Stg><Items/></Stg>") << "В XML нет узла <Body>";
        QTest::newRow("Body as root") << "rootbody.xml" << QByteArray("<Body/>") << "В XML нет узла <Body>";
        QTest::newRow("malformed xml") << "bad.xml" << QByteArray("<Stg><Body></Stg>") << "Ошибка разбора XML";
        // 0xD8 opens a two-byte UTF-8 character, but a quote follows instead of a continuation
        // byte, so the text breaks the encoding it declares.
        QTest::newRow("wrong declared encoding")
            << "enc.xml" << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><Stg><Body Caption=\"\xD8\"/></Stg>")
            << "UTF-8";
        // The empty bytes of the two "missing" rows are not written: the test goes by the start of
        // the file name.
        QTest::newRow("missing xml") << "missing.xml" << QByteArray() << "Файл не найден";
        QTest::newRow("missing libx") << "missing.libx" << QByteArray() << "Файл не найден";
        // 500 equal letters hold no zip signature, so there is no directory to be found.
        QTest::newRow("not a zip") << "junk.libx" << QByteArray(500, 'j') << "не является ZIP-архивом";
    }

    void failures_give_russian_errors() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString p = path(file);
        if (!file.startsWith("missing"))
            QVERIFY(write_file(p, bytes));
        auto read = _extract_body_with_meta(p);
        QVERIFY(!read);
        QVERIFY2(read.error().contains(message), qPrintable(read.error()));
        // The shorter entry point must refuse the same files.
        QVERIFY(!_extract_body(p));
    }

    // What stands under a folder library's name but is not a regular file is refused at once; a
    // device or a pipe would otherwise fill memory or block for ever.
    void not_a_regular_file_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    // Each kind gets a folder of its own, so the file name is Lib.xml in all three rows. The error
    // is compared whole, path included.
    void not_a_regular_file() {
        QFETCH(QString, kind);
        const QString p = path(kind + "/Lib.xml");
        QVERIFY(QDir().mkpath(QFileInfo(p).absolutePath()));
        // The link must be followed to see what it leads to. The pipe has no writer, so merely
        // opening it for reading in the ordinary way would wait.
        if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", p));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(p));
        auto read = _extract_body_with_meta(p);
        QVERIFY(!read);
        QCOMPARE(read.error(), QStringLiteral("Это не файл: ") + p);
    }

    // A library the user may not read, or one inside a folder the user may not enter: the cause in
    // Russian, the system's words after it, never "not found".
    void unreadable_library_says_why_data() {
        // folder_closed says where the rights are taken away: from the library itself, or from the
        // folder it lies in while the file keeps its own.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("folder_closed");
        QTest::newRow("folder library") << "locked.xml" << false;
        QTest::newRow("archive") << "locked.libx" << false;
        QTest::newRow("folder library in a closed folder") << "closed/lib.xml" << true;
        QTest::newRow("archive in a closed folder") << "closed/lib.libx" << true;
    }
    void unreadable_library_says_why() {
        QFETCH(QString, file);
        QFETCH(bool, folder_closed);
        // A QTemporaryDir is open to its owner alone, so the shared one would stop the other user
        // too early. Passage without the right to list is all that is needed.
        QTemporaryDir open_dir;   // others may pass through, so the file is found but not read
        QVERIFY(QFile::setPermissions(open_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                           QFileDevice::ExeGroup | QFileDevice::ExeOther));
        const QString p = open_dir.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(p).absolutePath()));
        QVERIFY(file.endsWith(u".xml") ? write_file(p, lib_named("A")) : write_zip(p, {ascii_entry("Lib.xml", lib_named("A"))}));
        // For closed/lib.xml this is the folder "closed", for locked.xml the file itself.
        const QString locked = folder_closed ? QFileInfo(p).absolutePath() : p;
        const QString error = error_without_read_rights(p, locked);
        // Must come before the checks, which may leave the function: the temporary folder cannot
        // clear out a subfolder its owner may not enter.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (error == u"unreachable")
            QSKIP("The temporary folder lies where others may not pass");
        QCOMPARE(error, "Не удалось открыть файл " + p + ": нет доступа (Отказано в доступе)");
    }

    void read_failure_causes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("cause");
        // Two different codes share one wording, and a code with no cause of its own, such as 0,
        // falls back to the general one.
        QTest::newRow("no rights") << EACCES << "нет доступа";
        QTest::newRow("not permitted") << EPERM << "нет доступа";
        QTest::newRow("gone") << ENOENT << "файл не найден";
        QTest::newRow("busy") << EBUSY << "файл занят другой программой";
        QTest::newRow("i/o") << EIO << "ошибка ввода-вывода";
        QTest::newRow("unknown") << 0 << "ошибка файловой системы";
    }
    void read_failure_causes() {
        QFETCH(int, code);
        QFETCH(QString, cause);
        QCOMPARE(_read_failure_cause(code), cause);
    }

    void oversized_xml_file_is_refused_unread() {
        const QString p = path("huge.xml");
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte past the bound must already be refused. The cast widens the bound before the
        // addition.
        QVERIFY(f.resize(qint64(MAX_LIBRARY_XML_SIZE) + 1));  // sparse: takes no room on disk
        f.close();
        auto read = _extract_body_with_meta(p);
        QVERIFY(!read);
        QCOMPARE(read.error(), QStringLiteral("XML библиотеки слишком велик: ") + p);
    }

    void archives_without_a_usable_xml() {
        // An archive that is sound but offers no library gets this one message, whatever the
        // reason.
        const QString none = QStringLiteral("В .libx не найден подходящий XML с <Body>");
        const QString empty = path("empty.libx");
        QVERIFY(write_zip(empty, {}));
        const QString only_models = path("models.libx");
        QVERIFY(write_zip(only_models, {ascii_entry("Content/a.3ds", "x")}));
        // A candidate that unpacks beyond the bound is passed over, not read into memory.
        const QString bomb = path("bomb.libx");
        // The entry is empty, so a claim of 3.75 GiB cannot be true. It therefore gets the general
        // message and is not named as too large, unlike the entry in the next test.
        QVERIFY(write_zip(bomb, {ascii_entry("lib.xml", QByteArray())}));
        declare_huge_size(bomb);
        for (const QString& p : {empty, only_models}) {
            auto read = _extract_body_with_meta(p);
            QVERIFY(!read);
            QCOMPARE(read.error(), none);
        }
        auto b = _extract_body_with_meta(bomb);
        QVERIFY(!b);
        QCOMPARE(b.error(), none);
    }

    void library_xml_over_the_bound_is_refused() {
        // 600 KB stored, claiming 600 MiB: an entry that large could be real, so it is named.
        const quint32 claimed = 600u << 20;
        // Guards the test's own premise: should the bound be raised past 600 MiB, it fails here
        // and not with a puzzling message below.
        QVERIFY(claimed > MAX_LIBRARY_XML_SIZE);
        const QString alone = path("large.libx");
        // 614,400 bytes claiming 629,145,600 is a ratio of 1024, just under the roughly 1032 to 1
        // that deflate can reach, so the claim cannot be dismissed as impossible.
        ZipFixtureEntry big = ascii_entry("big.xml", incompressible(600 * 1024));
        big.deflate = false;
        QVERIFY(write_zip(alone, {big}));
        claim_size(alone, "big.xml", claimed);
        auto refused = _extract_body_with_meta(alone);
        QVERIFY(!refused);
        QCOMPARE(refused.error(), QStringLiteral("XML библиотеки слишком велик: big.xml"));
        // A usable library XML beside it is still read.
        const QString beside = path("large_and_small.libx");
        // big.xml sorts before lib.xml, so the oversized entry is met first and must not end the
        // search.
        QVERIFY(write_zip(beside, {big, ascii_entry("lib.xml", LIB)}));
        // The claim is patched into a file, not into `big`, so each new archive needs it again.
        // Only the entry of that name changes; lib.xml keeps its true size.
        claim_size(beside, "big.xml", claimed);
        auto read = _extract_body_with_meta(beside);
        KOLMO_VERIFY_OK(read);
        QCOMPARE(read->meta->original_xml_name, QStringLiteral("lib.xml"));
    }

    // Read while it unpacks or read whole, an archive's library gives what parse_xml_bytes gives
    // for the entry's bytes: the usual document, one the fast reader leaves, other encodings, a
    // byte-order mark, bytes that are not UTF-8, an entry that holds more or fewer bytes than it says.
    void every_kind_of_library_xml_reads_as_parse_xml_bytes_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("claim");   // the size the entry's headers give, when not its own
        // 20,000 items of at least 43 bytes make more than 800 KB, enough to arrive in many
        // pieces. Cyrillic letters and CR LF pairs may then be split between two pieces, which
        // must not alter the text.
        QByteArray items;
        for (int i = 0; i < 20000; ++i)
            items += "<Item Guid=\"g" + QByteArray::number(i) + "\" Caption=\"Шкаф №" + QByteArray::number(i) + "\"/>\r\n";
        const QByteArray big = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Stg><Body Caption=\"L\">" + items + "</Body></Stg>";
        QTest::newRow("usual, many blocks") << big << 0;
        QTest::newRow("usual, small") << LIB << 0;
        QTest::newRow("comment at the end") << big + "<!-- end -->" << 0;
        QTest::newRow("windows-1251")
            << ("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Stg><Body Caption=\"" +
                cp(CodePage::Cp1251, QStringLiteral("Шкафы")) + "\"/></Stg>")
            << 0;
        QTest::newRow("ASCII content declared windows-1251")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Stg><Body Caption=\"A\"/></Stg>") << 0;
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + LIB << 0;
        // The last 20 bytes start inside the last caption, before its final "99". C0 80 is an
        // overlong form that UTF-8 forbids, so the fault shows only after nearly everything else
        // has been accepted.
        QTest::newRow("not UTF-8 late in the text") << big.left(big.size() - 20) + "\xC0\x80" + big.right(20) << 0;
        // XML 1.0 allows no character 1, though it is valid UTF-8.
        QTest::newRow("control character") << QByteArray("<Stg><Body Caption=\"\x01\"/></Stg>") << 0;
        // The data parses well in both rows; only the size in the headers is off by 1000, and that
        // alone must make the entry unusable.
        QTest::newRow("holds more than it says") << big << int(big.size() - 1000);
        QTest::newRow("holds less than it says") << big << int(big.size() + 1000);
    }
    void every_kind_of_library_xml_reads_as_parse_xml_bytes() {
        QFETCH(QByteArray, xml);
        QFETCH(int, claim);
        const QString p = path(QStringLiteral("kind_%1.libx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(write_zip(p, {ascii_entry("lib.xml", xml)}));
        if (claim)
            claim_size(p, "lib.xml", quint32(claim));
        auto read = _extract_body_with_meta(p);
        auto parsed = xml::parse_xml_bytes(xml);
        // The expected result is worked out, not listed: the read must succeed exactly when the
        // size is true, the bytes parse and the root has a Body.
        const bool usable = !claim && parsed && _find_body_in_root(*parsed);
        QCOMPARE(bool(read), usable);
        if (!read) {
            QCOMPARE(read.error(), QStringLiteral("В .libx не найден подходящий XML с <Body>"));
            // Has to leave here, as `parsed` may hold an error and is dereferenced below.
            return;
        }
        const xml::ElementPtr body = _find_body_in_root(*parsed);
        QCOMPARE(read->body->get(u"Caption"), body->get(u"Caption"));
        QCOMPARE(read->body->childCount(), body->childCount());
        // With the child count, the last caption shows whether a piece was lost or repeated on the
        // way: for the large document 20,000 children, ending in "Шкаф №19999". A Body without
        // children gives an empty string.
        const auto last = [](const xml::ElementPtr& b) { return b->childCount() ? b->children().back()->get(u"Caption") : QString(); };
        QCOMPARE(last(read->body), last(body));
    }

    void truncated_archive() {
        const QString good = path("full.libx");
        QByteArray big;
        for (int i = 0; i < 3000; ++i)
            big += "<Item Guid=\"" + QByteArray::number(i) + "\"/>";
        QVERIFY(write_zip(good, {ascii_entry("lib.xml", "<Stg><Body>" + big + "</Body></Stg>")}));
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The cuts fall in the first local header, at a third of the file, and 30 bytes before its
        // end. The closing record takes 22 bytes when there is no comment, so even the last cut
        // removes it and part of the directory.
        for (qsizetype cut : {qsizetype(10), bytes.size() / 3, bytes.size() - 30}) {
            const QString p = path(QStringLiteral("cut%1.libx").arg(cut));
            QVERIFY(write_file(p, bytes.left(cut)));
            auto read = _extract_body_with_meta(p);
            QVERIFY(!read);
            // Where the cut falls may change the message, so the test asks only that there is one.
            QVERIFY(!read.error().isEmpty());
        }
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The class is declared in a
// .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestLibraryReader)
#include "test_library_reader.moc"
