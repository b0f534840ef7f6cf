/*
 * Saves libraries into real archives in temporary folders, then reopens them and compares entries,
 * records, comments, log lines and the caller's state. One save function takes the bodies and
 * builds the XML itself; the other takes a source meta and ready XML bytes. Both carry over the
 * old entries still needed, put the library XML behind them and append the pending files last. The
 * state in Loaded goes in with each save and is updated by a successful one, while a failed save
 * must leave both the file and that state alone. The log texts are compared literally, so
 * rewording a message breaks these tests.
 */
#include "app/constants.h"
#include "app/error.h"
#include "files/library_backups.h"
#include "files/replacing_write.h"
#include "library/code_pages.h"
#include "library/entry_name_repair.h"
#include "library/library_archive_rewrite.h"
#include "library/library_reader.h"
#include "library/library_validation.h"
#include "library/library_xml_bytes.h"
#include "library/save_baseline.h"
#include "library/xml_parse.h"
#include "library/zip_reader.h"
#include "support/archive_fixture.h"
#include "support/file_bytes.h"
#include "support/held_open.h"
#include "support/independent_zip.h"
#include "support/stdout_capture.h"
#include "support/verify_expected.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;
using test::fixture_entry;
using xml::Element;

namespace {

// The date fills the high 16 bits and the time the low ones. 0x5821 is year 44 after 1980, month
// 1, day 1, and 0x4800 is hour 9.
const quint32 OLD_TIME = (quint32(0x5821) << 16) | 0x4800;  // 2024-01-01 09:00

QStringList names_of(const zip::ZipReader& r) {
    QStringList out;
    for (const auto& e : r.entries())
        out << e.name;
    return out;
}

// Hidden entries are listed too, so that a leftover temporary file or a backup beside the library
// shows up in the comparisons.
QStringList folder_listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

xml::ElementPtr item_with(const QString& attr, const QString& value) {
    auto it = Element::create("Item");
    it->set("Guid", value);
    it->set(attr, value);
    return it;
}

// A body whose elements reference Chair.3ds, Sub\Model.3ds (by ModelFileName) and "Lamp" (by a
// <Content> child, quoted and padded).
xml::ElementPtr library_body() {
    auto body = Element::create("Body");
    body->set("Caption", "Lib");
    auto items = body->sub("Items");
    items->append(item_with("Content", "Chair.3ds"));
    items->append(item_with("ModelFileName", "Sub\\Model.3ds"));
    auto lamp = items->sub("Item");
    // The quotes, the spaces and the missing extension must all be overcome for this text to keep
    // Content/Lamp.3ds in the archive.
    lamp->sub("Content")->setText(" \"Lamp\" ");
    return body;
}

// The state works on the three members above it, not on copies: tests fill w.pending after
// construction and see it changed by the save. It must stay declared after them, and a copied
// Loaded would still point at the members of the first one.
struct Loaded {
    QList<SourceMetaPtr> sources;
    PendingArchiveFiles pending;
    QSet<quint64> new_ids;
    LibrarySaveState state{sources, pending, new_ids};
};

} // namespace

// Lets the step be a column type in the table of failure_after_each_step.
Q_DECLARE_METATYPE(kolmo::WriteStep)

class TestLibraryArchiveRewrite : public QObject {
    Q_OBJECT
    QTemporaryDir data_;

private slots:
    // Data kept under the user's data directory goes to a temporary folder instead. This has to
    // happen before the first save.
    void initTestCase() { qputenv("XDG_DATA_HOME", data_.path().toUtf8()); }
    // The probe is global and a failed check leaves its test function early, so it is cleared here
    // after each run to keep it from firing in the next one.
    void cleanup() { _set_replacing_write_probe(nullptr); }

    // The library XML keeps its method: stored stays stored, and deflated gets the stream made on
    // other threads while the entries before it were copied.
    void library_xml_keeps_its_method_data() {
        QTest::addColumn<quint16>("method");
        QTest::newRow("stored") << quint16(0);
        QTest::newRow("deflated") << quint16(8);
    }
    void library_xml_keeps_its_method() {
        QFETCH(quint16, method);
        QTemporaryDir dir;
        const QString libx = dir.filePath("Lib.libx");
        test::write_fixture_archive(libx, {fixture_entry("Content/Chair.3ds", "chair"),
                                           fixture_entry("Library.xml", "<Stg><Body Caption=\"old\"/></Stg>", method)},
                                    "c");
        Loaded w;
        auto body = library_body();
        for (int i = 0; i < 40000; ++i)   // a document of more than one deflate block
            body->find(u"Items")->sub("Item")->set("Caption", QString::number(i));
        test::StdoutCapture out;
        // The second member of the braces is the archive comment; nullopt means that the caller
        // brings none.
        _update_xml_in_libx(libx, {body}, nullptr, {"Library.xml", std::nullopt, {}}, w.state);
        auto r = zip::ZipReader::open(libx);
        KOLMO_VERIFY_OK(r);
        QCOMPARE(names_of(**r), (QStringList{"Content/Chair.3ds", "Library.xml"}));
        QCOMPARE((*r)->entries()[1].method, method);
        // The entry must hold exactly the bytes that a direct build of the same body gives,
        // whichever way it was compressed.
        QCOMPARE((*r)->read(1).value(), _build_xml_bytes({body}, nullptr));
    }

    // Covers one save with a bit of everything: carried, duplicate and orphaned entries next to
    // pending files that succeed, fail, repeat or belong elsewhere.
    void rewrite_keeps_order_records_and_references() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("Lib.libx");
        auto types = fixture_entry("[Content_Types].xml", "<Types/>", 0, OLD_TIME);
        types.record.version_made_by = 0x0314;
        types.record.external_attr = 0x20;
        types.record.extra = QByteArray::fromHex("feca0200aabb");
        types.record.comment = "types";
        // One unit of DOS time is two seconds. The different time and the different
        // version_made_by below tell this record apart from that of the types entry.
        auto library = fixture_entry("Library.xml", "<Stg><Body Caption=\"old\"/></Stg>", 8, OLD_TIME + 1);
        library.record.version_made_by = 0x0317;
        test::write_fixture_archive(libx, {
            types,
            fixture_entry("Content/Chair.3ds", QByteArray(3000, 'c')),
            library,
            fixture_entry("content/chair.3DS", "duplicate"),
            fixture_entry("Content/Chair.3ds/manual.pdf", "pdf", 0),
            fixture_entry("Content/Readme.txt", "orphan"),
            fixture_entry("Content/", {}),
            fixture_entry("Content/Sub/Model.3ds", "model"),
            fixture_entry("Content/Sub/Model.3ds/doc.pdf", "doc"),
            fixture_entry("Content/Lamp.3ds", "lamp"),
            fixture_entry("Content/Lamp.3ds/spec.pdf", "spec"),
        }, "old comment");
        const QString local_new = dir.filePath("new.3ds");
        write_file(local_new, "new model");

        Loaded w;
        auto body = library_body();
        auto meta = std::make_shared<SourceMeta>();
        meta->path = libx;
        meta->body = body;
        w.sources = {meta};
        const QString other_lib = dir.filePath("Other.libx");
        // Of the five, the first is written, the second has no local file, the third repeats the
        // first in other letter case, the fourth belongs to another library and the fifth climbs
        // out of Content.
        w.pending = {{local_new, "Content/New.3ds", libx},
                     {dir.filePath("gone.3ds"), "Content/Gone.3ds", libx},
                     {local_new, "content/new.3DS", libx},
                     {local_new, "Content/Other.3ds", other_lib},
                     {local_new, "Content/../evil.txt", libx}};
        w.new_ids = {body->id()};
        const auto disk_before = _disk_signature(libx);

        test::StdoutCapture out;
        const auto report = _update_xml_in_libx(libx, {body}, nullptr, {"Library.xml", std::nullopt, {}}, w.state);
        const QStringList lines = out.finish();

        auto r = zip::ZipReader::open(libx);
        KOLMO_VERIFY_OK(r);
        const auto& e = (*r)->entries();
        // Entries outside Content stay without a reference. The library XML was third and now
        // follows the carried entries, with the new file behind it.
        QCOMPARE(names_of(**r), (QStringList{"[Content_Types].xml", "Content/Chair.3ds", "Content/Chair.3ds/manual.pdf",
                                             "Content/Sub/Model.3ds", "Content/Sub/Model.3ds/doc.pdf", "Content/Lamp.3ds",
                                             "Content/Lamp.3ds/spec.pdf", "Library.xml", "Content/New.3ds"}));
        // Bit 0x0800 marks a name as UTF-8 and must be set on carried entries as well as on new
        // ones.
        for (const auto& entry : e)
            QVERIFY(entry.flags & 0x0800);
        QCOMPARE(e[0].method, quint16(0));
        QCOMPARE(e[0].dos_date_time(), OLD_TIME);
        QCOMPARE(e[0].version_made_by, quint16(0x0314));
        QCOMPARE(e[0].external_attr, quint32(0x20));
        QCOMPARE(e[0].extra, QByteArray::fromHex("feca0200aabb"));
        QCOMPARE(e[0].comment, QByteArray("types"));
        QCOMPARE((*r)->read(0).value(), QByteArray("<Types/>"));
        // The manual was stored and is carried as stored, not compressed on the way.
        QCOMPARE(e[2].method, quint16(0));
        QCOMPARE(e[7].dos_date_time(), OLD_TIME + 1);  // the reused record of the library XML
        QCOMPARE(e[7].version_made_by, quint16(0x0317));
        QCOMPARE((*r)->read(7).value(), _build_xml_bytes({body}, nullptr));
        QCOMPARE(e[8].method, quint16(8));
        // An exact comparison: besides the UTF-8 bit no other flag may be set on a new entry.
        QCOMPARE(e[8].flags, quint16(0x0800));
        // A new entry gets a fixed time, not the modification time of the local file.
        QCOMPARE(e[8].dos_date_time(), EARLIEST_DOS_DATETIME);
        QCOMPARE((*r)->read(8).value(), QByteArray("new model"));
        // Neither the caller nor the meta brings a comment, so that of the old archive is kept.
        QCOMPARE((*r)->comment(), QByteArray("old comment"));
        KOLMO_VERIFY_OK((*r)->test());

        // Orphans are logged in lower case without the Content/ prefix, so the bare folder entry
        // leaves an empty name in the next line.
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Orphan удалён: readme.txt")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Orphan удалён: ")));
        // Four, because the file for the other library is not counted, though the duplicate and
        // the two failing ones are.
        QVERIFY(lines.contains(QString::fromUtf8("[Save] pending_libx_files: 4 файлов")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Обработка: ") + local_new + " -> Content/New.3ds"));
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Добавлен файл: Content/New.3ds")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Пропуск дубликата pending: content/new.3DS")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Ошибка добавления Content/../evil.txt: Недопустимый путь в архиве: Content/../evil.txt")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Добавлено файлов в архив: 1")));
        QVERIFY(lines.filter(QString::fromUtf8("[Save safety] Резервная копия: ")).size() == 1);

        // Files that could not be written are reported; the skipped duplicate is not among them.
        QCOMPARE(report.unwritten_pending, (QStringList{"Content/Gone.3ds", "Content/../evil.txt"}));
        // Failed files leave the pending list too, so the report is the only place where the
        // caller still finds them. Only the entry of the other library remains.
        QCOMPARE(w.pending, (PendingArchiveFiles{{local_new, "Content/Other.3ds", other_lib}}));
        QVERIFY(w.new_ids.isEmpty());
        QVERIFY(report.new_elem_marks_cleared);
        // The meta must take the signature of the file just written; with the old one the
        // library's own save would look like a change on disk.
        QVERIFY(meta->_disk_signature && meta->_disk_signature != disk_before);
        QCOMPARE(meta->_disk_signature, _disk_signature(libx));
        // Neither the backup nor a temporary file may be left beside the library.
        QCOMPARE(folder_listing(dir.path()), (QStringList{"Lib.libx", "new.3ds"}));

        const QJsonObject py = test::python_zip_listing(libx);
        // The skip comes this late so that the checks above have run even without python3.
        if (py.isEmpty())
            QSKIP("python3 is not available");
        QVERIFY(py["ok"].toBool());
        QCOMPARE(py["entries"].toArray().size(), 9);
        QCOMPARE(py["entries"].toArray()[0].toObject()["date_time"].toArray(), (QJsonArray{2024, 1, 1, 9, 0, 0}));
        QVERIFY(test::unzip_test_passes(libx));
    }

    // Compares the compressed bytes before and after, which shows that a carried entry is not
    // unpacked and packed again.
    void carried_data_is_copied_raw() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("Raw.libx");
        QByteArray model;
        for (int i = 0; i < 5000; ++i)
            model += QByteArray::number(i * 7);
        test::write_fixture_archive(libx, {fixture_entry("Content/M.3ds", model), fixture_entry("L.xml", "<Body/>")}, {});
        auto before = zip::ZipReader::open(libx);
        const QByteArray raw = (*before)->read_raw(0).value();
        // Lets go of the old archive before the save replaces it, as an open file can block that
        // on some platforms.
        before->reset();
        Loaded w;
        auto body = Element::create("Body");
        body->set("Content", "M.3ds");
        const auto report = _update_xml_in_libx(libx, {body}, nullptr, {"L.xml", std::nullopt, {}}, w.state);
        auto after = zip::ZipReader::open(libx);
        QCOMPARE((*after)->read_raw(0).value(), raw);
        QCOMPARE((*after)->comment(), DEFAULT_LIBX_COMMENT);  // no comment anywhere
        QVERIFY(!report.new_elem_marks_cleared);  // no new-element marks: no rebuild
    }

    // An old entry with a pending replacement is left out of the copying by name alone, before the
    // local file is tried. If the file turns out to be missing, the old entry has to be brought
    // back afterwards.
    void pending_replaces_an_entry_unless_it_cannot_be_read() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("Lib.libx");
        test::write_fixture_archive(libx, {fixture_entry("Content/Model.3ds", "old model"),
                                           fixture_entry("Content/Kept.3ds", "old kept"),
                                           fixture_entry("Lib.xml", "<Body/>")}, "c");
        const QString local = dir.filePath("m.3ds");
        write_file(local, "new model");
        Loaded w;
        auto body = Element::create("Body");
        body->sub("Item")->set("Content", "Model.3ds");
        body->sub("Item")->set("Content", "Kept.3ds");
        w.pending = {{local, "Content/model.3DS", libx}, {dir.filePath("missing.3ds"), "Content/Kept.3ds", libx}};
        test::StdoutCapture out;
        const auto report = _update_xml_in_libx(libx, {body}, nullptr, {"Lib.xml", std::nullopt, {}}, w.state);
        const QStringList lines = out.finish();
        auto r = zip::ZipReader::open(libx);
        // The new model takes the spelling of the pending path. Kept.3ds stood second and now
        // comes last, because it was put back only after its replacement failed.
        QCOMPARE(names_of(**r), (QStringList{"Lib.xml", "Content/model.3DS", "Content/Kept.3ds"}));
        QCOMPARE((*r)->read(1).value(), QByteArray("new model"));
        QCOMPARE((*r)->read(2).value(), QByteArray("old kept"));  // its replacement was missing
        // The entry brought back carries 2025-01-01 12:00: 0x5A21 is year 45 after 1980, month 1,
        // day 1, and 0x6000 is hour 12.
        QCOMPARE((*r)->entries()[2].dos_date_time(), (quint32(0x5A21) << 16) | 0x6000);
        QCOMPARE(report.unwritten_pending, QStringList{"Content/Kept.3ds"});
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Пропуск (есть pending замена): Content/Model.3ds")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save] Пропуск (есть pending замена): Content/Kept.3ds")));
        QVERIFY(w.pending.isEmpty());
    }

    void pending_entry_without_a_file_takes_the_model_out() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("Lib.libx");
        test::write_fixture_archive(libx, {fixture_entry("Content/Gone.3ds", "old model"),
                                           fixture_entry("Lib.xml", "<Body/>")}, "c");
        Loaded w;
        auto body = Element::create("Body");
        body->sub("Item")->set("Content", "Gone.3ds");
        // An empty local path asks for removal, unlike a path whose file is missing, which would
        // bring the old entry back. The name matches although its case differs.
        w.pending = {{QString(), "Content/gone.3ds", libx}};
        const auto report = _update_xml_in_libx(libx, {body}, nullptr, {"Lib.xml", std::nullopt, {}}, w.state);
        auto r = zip::ZipReader::open(libx);
        QCOMPARE(names_of(**r), QStringList{"Lib.xml"});   // an undo back to "no model file" keeps it gone
        // A removal that was asked for is no failure and is not reported.
        QVERIFY(report.unwritten_pending.isEmpty());
        QVERIFY(w.pending.isEmpty());
    }

    void code_page_names_come_out_in_utf8() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("Cyr.libx");
        const QString model = QString::fromUtf8("Content/Шкаф.3ds");
        const QString xml_name = QString::fromUtf8("Библиотека.xml");
        // The names are CP866 bytes without the UTF-8 flag, so they are readable only after
        // repair.
        QVERIFY(test::write_zip(libx, {{*encode_code_page(CodePage::Cp866, model), "3ds", false},
                                       {*encode_code_page(CodePage::Cp866, xml_name), "<Stg><Body/></Stg>", false}},
                                "libx comment"));
        auto meta = std::make_shared<SourceMeta>();
        meta->path = libx;
        meta->is_libx = true;
        {
            // The inner block closes the reader before the save replaces the file. The loop fills
            // filename_corrections, which the save needs to recognise the old entries by their
            // repaired names.
            auto r = zip::ZipReader::open(libx);
            for (const auto& e : (*r)->entries())
                repaired_entry_name(e.name, e.utf8(), meta->filename_corrections);
        }
        QCOMPARE(meta->filename_corrections.size(), 2);
        meta->original_xml_name = xml_name;
        meta->body = Element::create("Body");
        meta->body->set("Content", QString::fromUtf8("Шкаф.3ds"));
        meta->zip_comment = QByteArray("libx comment");
        Loaded w;
        w.sources = {meta};
        test::StdoutCapture out;
        _update_xml_in_libx_with_meta(*meta, _build_xml_bytes_for(meta->body, nullptr),
                                      {"Other.xml", QByteArray("window comment"), {}}, w.state);
        QCOMPARE(out.finish().filter("[Save meta]"), QStringList());  // no pending files: no lines
        auto r = zip::ZipReader::open(libx);
        QCOMPARE(names_of(**r), (QStringList{model, xml_name}));
        // A second repair pass over the saved names must find nothing to correct.
        FilenameCorrections again;
        for (const auto& e : (*r)->entries()) {
            QVERIFY(e.utf8());
            repaired_entry_name(e.name, e.utf8(), again);
        }
        QVERIFY(again.isEmpty());
        QCOMPARE((*r)->comment(), QByteArray("libx comment"));
        QCOMPARE((*r)->entries()[1].dos_date_time(), (quint32(0x5A21) << 16) | 0x6000);
    }

    // The body of meta_a is empty, so Content/x.3ds has no reference there and is dropped from the
    // archive.
    void meta_form_counts_only_its_own_references() {
        QTemporaryDir dir;
        const QString a = dir.filePath("A.libx");
        test::write_fixture_archive(a, {fixture_entry("Content/x.3ds", "x"), fixture_entry("A.xml", "<Body/>")}, {});
        auto meta_a = std::make_shared<SourceMeta>();
        meta_a->path = a;
        meta_a->original_xml_name = "A.xml";
        meta_a->body = Element::create("Body");
        auto body_b = Element::create("Body");
        body_b->set("Content", "x.3ds");  // only the other library references it
        Loaded w;
        const QString local = dir.filePath("p.bin");
        write_file(local, "p");
        // The two paths differ only in letter case: the first is written and the second is
        // skipped, yet the log counts both.
        w.pending = {{local, "Content/p.bin", a}, {local, "Content/P.BIN", a}};
        test::StdoutCapture out;
        _update_xml_in_libx_with_meta(*meta_a, _build_xml_bytes_for(meta_a->body, nullptr), {}, w.state);
        auto r = zip::ZipReader::open(a);
        QCOMPARE(names_of(**r), (QStringList{"A.xml", "Content/p.bin"}));
        QCOMPARE((*r)->comment(), DEFAULT_LIBX_COMMENT);
        const QStringList lines = out.finish();
        // This form of the save drops orphans without logging them, and it writes no line for the
        // start of each pending file either.
        QVERIFY(lines.filter("Orphan").isEmpty());
        QVERIFY(lines.contains(QString::fromUtf8("[Save meta] pending_libx_files: 2 файлов")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save meta] Добавлен файл: Content/p.bin")));
        QVERIFY(lines.contains(QString::fromUtf8("[Save meta] Пропуск дубликата pending: Content/P.BIN")));
        QVERIFY(lines.filter("Обработка").isEmpty());
    }

    // Libraries of this many entries open, save and read back whole, around the 16-bit count.
    void many_entries_round_trip_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("65534") << 65534;
        // 65535 is also the value by which the 16-bit count points to the ZIP64 record, so 65534
        // is the last plain count and 65536 no longer fits.
        QTest::newRow("65535") << 65535;
        QTest::newRow("65536") << 65536;
        QTest::newRow("100002") << 100002;
    }
    void many_entries_round_trip() {
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString libx = dir.filePath("Big.libx");
        QList<test::ZipFixtureEntry> entries{test::ascii_entry("Lib.xml", "<Stg><Body Caption=\"old\"/></Stg>")};
        // The library XML is one of the entries, hence count - 1. The rest lie outside Content and
        // are kept without references.
        entries += test::empty_entries(count - 1, "Docs/");
        QVERIFY(test::write_zip(libx, entries));
        auto read = _extract_body_with_meta(libx);
        KOLMO_VERIFY_OK(read);
        // This form of the save looks for references in meta->body, so the body is attached first.
        read->meta->body = read->body;
        read->body->set(QStringLiteral("Caption"), QStringLiteral("new"));
        Loaded w;
        _update_xml_in_libx_with_meta(*read->meta, _build_xml_bytes_for(read->body, nullptr), {}, w.state);
        auto back = zip::ZipReader::open(libx);
        KOLMO_VERIFY_OK(back);
        QCOMPARE((*back)->entries().size(), qsizetype(count));
        // The library XML was the first entry and moves behind the carried ones, which puts the
        // first document in front.
        QCOMPARE((*back)->entries()[0].name, QStringLiteral("Docs/00000"));
        auto body = _extract_body(libx);
        KOLMO_VERIFY_OK(body);
        QCOMPARE((*body)->get(u"Caption"), QStringLiteral("new"));
    }

    void failures_change_nothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused-document") << "refused";
        QTest::newRow("old-not-zip") << "not-zip";
        QTest::newRow("no-old-archive") << "missing";
        QTest::newRow("write-protected") << "protected";
        QTest::newRow("entry in an unknown method") << "bzip2";
    }
    // Whatever stops the save, the library file, the pending list, the marks of new elements and
    // the folder must be as before.
    void failures_change_nothing() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString libx = dir.filePath("Lib.libx");
        if (kind == "not-zip")
            write_file(libx, "plain text, not an archive");
        else if (kind == "refused" || kind == "protected")
            test::write_fixture_archive(libx, {fixture_entry("Lib.xml", "<Stg><Body/></Stg>")}, "c");
        if (kind == "protected")
            QVERIFY(QFile::setPermissions(libx, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        if (kind == "bzip2") {
            // A stored entry relabelled as bzip2 (method 12) in both its headers: nothing here unpacks it.
            QVERIFY(test::write_zip(libx, {test::ascii_entry("Lib.xml", "<Stg><Body/></Stg>"),
                                           {QByteArray("Docs/a.bz2"), QByteArray("BZh9"), false, false}}));
            QByteArray bytes = read_file(libx);
            // The method is at offset 8 of the local header and at offset 10 of the central one.
            // Both are changed so that the two headers agree.
            for (const auto& [sig, at] : {std::pair{QByteArray("PK\x03\x04"), 8}, std::pair{QByteArray("PK\x01\x02"), 10}}) {
                // The relabelled entry was written last, so the last signature of each kind is its
                // own.
                const qsizetype header = bytes.lastIndexOf(sig);
                // The field is 16 bits, low byte first. Its high byte is already 0, so one byte is
                // enough.
                bytes[header + at] = 12;
            }
            QVERIFY(write_file(libx, bytes));
        }
        const QByteArray before = read_file(libx);
        auto meta = std::make_shared<SourceMeta>();
        meta->path = libx;
        meta->original_xml_name = "Lib.xml";
        meta->body = Element::create("Body");
        Loaded w;
        const QString local = dir.filePath("m.3ds");
        write_file(local, "m");
        w.pending = {{local, "Content/m.3ds", libx}};
        // An arbitrary mark that belongs to no element here; it only has to survive the failure.
        w.new_ids = {42};
        QString error;
        try {
            // The document has no Body in any row. The protected and bzip2 rows still expect their
            // own messages, so those checks have to come before the document is refused.
            _update_xml_in_libx_with_meta(*meta, "<Stg><Items/></Stg>", {}, w.state);
        } catch (const Error& e) {
            error = e.message();
        }
        QVERIFY(!error.isEmpty());
        if (kind == "refused")
            QCOMPARE(error, QString::fromUtf8("В сохраняемом LIBX не найден корректный узел <Body>"));
        if (kind == "protected")
            QCOMPARE(error, QString::fromUtf8("Файл библиотеки защищён от записи: ") + QDir::toNativeSeparators(libx));
        if (kind == "bzip2")
            QCOMPARE(error, QString::fromUtf8("Не удалось сохранить библиотеку ") + QDir::toNativeSeparators(libx) +
                                QString::fromUtf8(". Не удалось прочитать запись архива «Docs/a.bz2»: она сжата "
                                                  "неподдерживаемым методом (12)"));
        QCOMPARE(read_file(libx), before);
        QCOMPARE(w.pending.size(), 1);
        QCOMPARE(w.new_ids, QSet<quint64>{42});
        // For the missing library this also shows that the failed save did not create one.
        QStringList expected{"m.3ds"};
        if (kind != "missing")
            expected.prepend("Lib.libx");
        QCOMPARE(folder_listing(dir.path()), expected);
    }

    // The rename is the turning point: a failure before it leaves the old library in place, a
    // failure after it the new one.
    void failure_after_each_step_data() {
        QTest::addColumn<WriteStep>("step");
        QTest::addColumn<bool>("new_in_place");
        QTest::newRow("written") << WriteStep::TempWritten << false;
        QTest::newRow("validated") << WriteStep::Validated << false;
        QTest::newRow("backed-up") << WriteStep::BackedUp << false;
        QTest::newRow("flushed") << WriteStep::TempFlushed << false;
        QTest::newRow("renamed") << WriteStep::Renamed << true;
    }
    void failure_after_each_step() {
        QFETCH(WriteStep, step);
        QFETCH(bool, new_in_place);
        QTemporaryDir dir;
        const QString libx = dir.filePath("Lib.libx");
        test::write_fixture_archive(libx, {fixture_entry("Lib.xml", "<Stg><Body Caption=\"old\"/></Stg>")}, "c");
        const QByteArray old_bytes = read_file(libx);
        Loaded w;
        auto body = Element::create("Body");
        body->set("Caption", "new");
        // The probe throws from inside the save once the chosen step is reached. It refers to the
        // local step, so it must be removed before this function ends.
        _set_replacing_write_probe([&](WriteStep s, const ReplacingWrite&) {
            if (s == step)
                throw Error(QStringLiteral("injected"));
        });
        QVERIFY_THROWS_EXCEPTION(Error, _update_xml_in_libx(libx, {body}, nullptr, {"Lib.xml", {}, {}}, w.state));
        _set_replacing_write_probe(nullptr);
        // Old or new, the file at the path has to pass as a whole library.
        _validate_library_candidate(test::held_open(libx), libx);
        // The captions differ, so equal bytes mean the old file; the comparison must be true
        // exactly when the new one is not in place.
        QCOMPARE(read_file(libx) == old_bytes, !new_in_place);
        // The temporary file has to be gone after a failure at each of the steps.
        QCOMPARE(folder_listing(dir.path()), QStringList{"Lib.libx"});
    }
};

QTEST_GUILESS_MAIN(TestLibraryArchiveRewrite)
#include "test_library_archive_rewrite.moc"
