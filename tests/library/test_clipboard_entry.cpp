// Clipboard entries built from real libraries: a .libx read by the real reader (name repair
// included) and a folder library on disk. Covers the four model-file passes and their order, related
// folders, the folder-library fallback and its confinement, KRVT positions and the refusals.
#include "library/clipboard_entry.h"

#include "app/error.h"
#include "files/model_file_read.h"
#include "library/code_pages.h"
#include "support/hostile_files.h"
#include "support/stdout_capture.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/zip_fixture.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Checks what ClipboardEntryBuilder gathers when one library element is copied: model files,
// related folders, missing references, KRVT types and the lines it prints. Tests write a library
// to a temporary folder, load it into a LibraryWorkspace, look the element up by Guid and compare
// the resulting ClipboardEntry. Pending files have to be staged after the load and before the
// builder is made, and printed lines are captured only around the copy. The .libx cases share one
// temporary folder and rewrite the same archive, while the folder-library cases use folders of
// their own. Failures that must stop a copy are expected as Error, refusals as an empty optional.
QByteArray cp866(const QString& text) { return *encode_code_page(CodePage::Cp866, text); }

// A Body whose elements are given as <Item .../> lines, and a catalogue: 0 "A", 1 untitled, 2 "B".
QByteArray library_xml(const QString& items) {
    // The items are pasted in as raw XML, so callers must supply well-formed markup with special
    // characters already escaped. The untitled type still takes position 1, which puts "B" at
    // position 2.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Stg><Body Caption=\"Lib\"><Items aType=\"0\">") +
            items +
            QStringLiteral("</Items></Body><StgContext><types><Item title=\"A\" id=\"a\"/><Item id=\"u\"/>"
                           "<Item title=\"B\" id=\"b\"/></types></StgContext></Stg>"))
        .toUtf8();
}

// Creates the parent folders first, since QFile does not, and replaces an existing file. A short
// write counts as failure. The file is closed when f goes out of scope, so callers can read it
// straight after the call.
bool write_file(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

xml::ElementPtr by_guid(const LibraryWorkspace& ws, const QString& guid) { return ws.guid_to_element().value(guid); }


} // namespace

class TestClipboardEntry : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    // The archive every .libx case reads.
    QString write_archive() {
        // Each call writes the same path again, so a test may delete the archive, as
        // missing_archive does, without harming the next one.
        const QString path = tmp.filePath(QStringLiteral("src.libx"));
        // The references come from three places: the Content attribute, the ModelFileName
        // attribute and, for "pending", a Content child element. "other" names no .3ds file in
        // either attribute. The three items in the folder differ only in the letter case of the
        // reference and in Type, of which "02" and "9" match no catalogue position.
        const QString items = QStringLiteral(
            "<Item Guid=\"exact\" Caption=\" Стул \" Content=' \"Chair.3ds\" ' Type=\"0\"/>"
            "<Item Guid=\"case\" Caption=\"\" Content=\"lamp.3ds\"/>"
            "<Item Guid=\"root\" Caption=\"r\" ModelFileName=\"root.3ds\"/>"
            "<Item Guid=\"spelled\" Caption=\"s\" Content=\"Content\\Spelled.3ds\"/>"
            "<Item Guid=\"pending\" Caption=\"p\"><Content>pend.3ds</Content></Item>"
            "<Item Guid=\"both\" Caption=\"b\" Content=\"both.3ds\"/>"
            "<Item Guid=\"repaired\" Caption=\"c\" Content=\"Шкаф.3ds\"/>"
            "<Item Guid=\"order\" Caption=\"o\" Content=\"Order.3ds\"/>"
            "<Item Guid=\"missing\" Caption=\"m\" Content=\"none.3ds\" Type=\"1\"/>"
            "<Item Guid=\"other\" Caption=\"x\" Content=\"part.stl\" ModelFileName=\"noext\"/>"
            "<Item Guid=\"folder\" Caption=\"F\"><Items aType=\"0\">"
            "  <Item Guid=\"f1\" Caption=\"f1\" Content=\"Chair.3ds\" Type=\"02\"/>"
            "  <Item Guid=\"f2\" Caption=\"f2\" Content=\"chair.3ds\" Type=\"2\"/>"
            "  <Item Guid=\"f3\" Caption=\"f3\" Content=\"CHAIR.3DS\" Type=\"9\"/>"
            "</Items></Item>");
        // Entry order matters: content/order.3ds stands before Content/Order.3ds, so a lookup that
        // merely took the first match regardless of case would return the wrong bytes. The
        // evil.png entry begins with the related folder's prefix but climbs out through "..". The
        // Шкаф name is written as CP866 bytes and matches its reference only after the reader has
        // repaired it.
        const bool ok = write_zip(
            path, {utf8_entry(QStringLiteral("Library.xml"), library_xml(items)),
                   ascii_entry("content/order.3ds", "order-case"),
                   ascii_entry("Content/Chair.3ds", "chair"),
                   ascii_entry("Content/Chair.3ds/", ""),
                   ascii_entry("Content/Chair.3ds/tex/wood.png", "wood"),
                   ascii_entry("content/CHAIR.3DS/top.png", "top"),
                   ascii_entry("Content/Chair.3ds/../../evil.png", "evil"),
                   ascii_entry("CONTENT/LAMP.3DS", "lamp"),
                   ascii_entry("root.3ds", "root"),
                   ascii_entry("Content/Spelled.3ds", "spelled"),
                   ascii_entry("Content/both.3ds", "both-archive"),
                   {cp866(QStringLiteral("Content/Шкаф.3ds")), "shkaf", false},
                   ascii_entry("Content/Order.3ds", "order-exact"),
                   ascii_entry("order.3ds", "order-root")});
        // An empty path tells the caller that the archive could not be written.
        return ok ? path : QString();
    }

    // Returns null when the library is refused, so each test checks the pointer before it looks up
    // an element.
    std::unique_ptr<LibraryWorkspace> load(const QString& path) {
        auto ws = std::make_unique<LibraryWorkspace>();
        if (!load_library_file(*ws, path))
            return nullptr;
        return ws;
    }

    // Makes a new builder for every call, so the total of copied bytes starts from zero each time;
    // tests of that total keep one builder themselves. The parent map and pending files are taken
    // from the workspace here, which is why staging has to be done before this call.
    std::optional<ClipboardEntry> build(LibraryWorkspace& ws, const QString& guid, const QString& kind = "item") {
        ClipboardEntryBuilder builder(ws.sources(), ws._xml_parent_by_id(), ws.pending_libx_files());
        return builder._copy_single_item(by_guid(ws, guid), kind);
    }

private slots:
    // Nearly all .libx cases write into tmp; if this check fails, QtTest skips the remaining
    // tests.
    void initTestCase() { QVERIFY(tmp.isValid()); }

    // Which pass finds each reference, the bytes it copies and the line it prints.
    void archive_passes_data() {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("exact, quotes and blanks dropped")
            << "exact" << "Chair.3ds" << QByteArray("chair")
            << "[Copy] Найден: 'Content/Chair.3ds' -> записываем как 'Chair.3ds'";
        QTest::newRow("letter case") << "case" << "lamp.3ds" << QByteArray("lamp")
                                     << "[Copy] Найден (case): 'CONTENT/LAMP.3DS' -> записываем как 'lamp.3ds'";
        QTest::newRow("archive root") << "root" << "root.3ds" << QByteArray("root")
                                      << "[Copy] Найден в корне архива: 'root.3ds' -> записываем как 'root.3ds'";
        // Backslashes count as separators for the lookup. Under Content the path would be
        // Content/Content/Spelled.3ds, which does not exist, so the reference is found as a path
        // from the archive root. The recorded name keeps its backslash.
        QTest::newRow("reference spelling out Content")
            << "spelled" << "Content\\Spelled.3ds" << QByteArray("spelled")
            << "[Copy] Найден в корне архива: 'Content/Spelled.3ds' -> записываем как 'Content\\Spelled.3ds'";
        // An empty line column means that the printed message is not compared; only the reference
        // and the bytes are.
        QTest::newRow("repaired name, read by stored name") << "repaired" << "Шкаф.3ds" << QByteArray("shkaf") << "";
        QTest::newRow("archive wins over pending") << "both" << "both.3ds" << QByteArray("both-archive") << "";
        // Exact comes before letter case and root even when their entries come first.
        QTest::newRow("pass order") << "order" << "Order.3ds" << QByteArray("order-exact")
                                    << "[Copy] Найден: 'Content/Order.3ds' -> записываем как 'Order.3ds'";
    }
    void archive_passes() {
        QFETCH(QString, guid);
        QFETCH(QString, reference);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        const QString path = write_archive();
        QVERIFY(!path.isEmpty());
        auto ws = load(path);
        QVERIFY(ws);
        QVERIFY(write_file(tmp.filePath(QStringLiteral("pending/both.3ds")), "both-pending"));
        // Staged for every row, though only "both" refers to it: the same name exists in the
        // archive with other bytes, so the row shows which source is asked first. The fields are
        // the file on disk, its path in the archive and the library it belongs to.
        test::access(*ws).stage_pending_files({{tmp.filePath(QStringLiteral("pending/both.3ds")),
                                  QStringLiteral("Content/both.3ds"), path}});
        // Starts after loading and staging, because lines.first() below has to be the first line
        // of the copy itself.
        StdoutCapture out;
        const std::optional<ClipboardEntry> entry = build(*ws, guid);
        const QStringList lines = out.finish();
        QVERIFY(entry);
        QCOMPARE(entry->content_files.size(), 1);
        QCOMPARE(entry->content_files[0].first, reference);
        QCOMPARE(entry->content_files[0].second, bytes);
        // The reference keeps the spelling used in the library, even where the archive entry
        // differs in letter case, as with lamp.3ds and CONTENT/LAMP.3DS.
        QCOMPARE(entry->model_references, QStringList{reference});
        QVERIFY(entry->missing_content_files.isEmpty());
        if (!line.isEmpty())
            QVERIFY2(lines.contains(line), qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.first(), QStringLiteral("[Copy] Элемент '") + copy_caption(entry->xml_element) +
                                    QStringLiteral("': source_meta найден, is_libx=True"));
    }

    void pending_file_and_missing() {
        const QString path = write_archive();
        auto ws = load(path);
        QVERIFY(ws);
        QVERIFY(write_file(tmp.filePath(QStringLiteral("pending/pend.3ds")), "pend-bytes"));
        // The staged path differs from the reference in letter case, so the pending pass has to
        // ignore case. The file is still recorded as pend.3ds, the way the element spells it.
        test::access(*ws).stage_pending_files({{tmp.filePath(QStringLiteral("pending/pend.3ds")),
                                  QStringLiteral("content/PEND.3ds"), path}});
        StdoutCapture out;
        // Both copies run under one capture, so the line checks below look for the output of
        // either.
        const auto pending = build(*ws, QStringLiteral("pending"));
        const auto missing = build(*ws, QStringLiteral("missing"));
        const QStringList lines = out.finish();
        QVERIFY(pending && missing);
        QCOMPARE(pending->content_files, (CopiedFiles{{QStringLiteral("pend.3ds"), QByteArray("pend-bytes")}}));
        QVERIFY(lines.contains(QStringLiteral("[Copy] Найден во временных файлах: '") +
                               tmp.filePath(QStringLiteral("pending/pend.3ds")) +
                               QStringLiteral("' -> записываем как 'pend.3ds'")));
        QVERIFY(missing->content_files.isEmpty());
        QCOMPARE(missing->missing_content_files, QStringList{QStringLiteral("none.3ds")});
        QVERIFY(lines.contains(QStringLiteral("[Copy] НЕ НАЙДЕН: 'none.3ds'")));
        // Of the 14 archive entries, Library.xml, root.3ds and order.3ds lie outside Content,
        // which leaves 11. The prefix is matched in any letter case, and the directory entry and
        // the evil.png path are counted as well.
        QVERIFY(lines.contains(QStringLiteral("[Copy] Всего файлов в Content: 11")));
        // An element without a .3ds reference opens nothing and copies nothing.
        StdoutCapture out2;
        // Uses a second capture, since the first already holds the file count line whose absence
        // is checked here.
        const auto other = build(*ws, QStringLiteral("other"));
        const QStringList other_lines = out2.finish();
        QVERIFY(other && other->model_references.isEmpty() && other->content_files.isEmpty());
        QVERIFY(!other_lines.join(u'\n').contains(QStringLiteral("Всего файлов")));
    }

    // A folder gathers every reference below it; case variants are looked up one by one; the
    // related folder takes files of subfolders, skips directory entries and unsafe paths; KRVT keys are
    // exact position texts only.
    void folder_entry_and_related_folder() {
        const QString path = write_archive();
        auto ws = load(path);
        QVERIFY(ws);
        StdoutCapture out;
        const auto entry = build(*ws, QStringLiteral("folder"), QStringLiteral("folder"));
        const QStringList lines = out.finish();
        QVERIFY(entry);
        QCOMPARE(entry->item_type, QStringLiteral("folder"));
        // The references are sorted by character code, capitals first, rather than listed in
        // document order, which would be Chair.3ds, chair.3ds, CHAIR.3DS.
        QCOMPARE(entry->model_references, (QStringList{"CHAIR.3DS", "Chair.3ds", "chair.3ds"}));
        // All three spellings stay separate files although one archive entry serves them:
        // Chair.3ds matches exactly, the other two by ignoring case.
        QCOMPARE(entry->content_files.size(), 3);
        for (const auto& f : entry->content_files)
            QCOMPARE(f.second, QByteArray("chair"));
        QCOMPARE(entry->content_folders.size(), 3);
        // Names are relative to Content and keep the spelling of their own archive entry, so one
        // folder can hold both Chair.3ds/ and CHAIR.3DS/ paths. The order is that of the archive.
        const CopiedFiles expected{{QStringLiteral("Chair.3ds/tex/wood.png"), QByteArray("wood")},
                                   {QStringLiteral("CHAIR.3DS/top.png"), QByteArray("top")}};
        for (const CopiedFolder& folder : entry->content_folders)
            QCOMPARE(folder.files, expected);
        QVERIFY(lines.contains(QStringLiteral("[Copy] Ищем папку по префиксу: 'content/chair.3ds/'")));
        // Four entries start with the prefix: the directory entry, wood.png, top.png and evil.png.
        // The first and the last are left out, which gives 2.
        QVERIFY(lines.contains(QStringLiteral("[Copy] Найдена папка: Chair.3ds, файлов: 2")));
        QVERIFY(lines.join(u'\n').contains(QStringLiteral("evil.png")));   // the skipped file is named
        // Of the types "02", "2" and "9" only "2" is the exact text of a position. "02" is not
        // read as a number, and 9 lies past the last position, 2.
        QCOMPARE(entry->krvt_types.size(), 1);
        QCOMPARE(entry->krvt_types[0].first, QStringLiteral("2"));
        QCOMPARE(entry->krvt_types[0].second.title, QStringLiteral("B"));
        QCOMPARE(entry->krvt_types[0].second.xml->get(u"id"), QStringLiteral("b"));
        // Detached: the copy changes independently of the library.
        entry->xml_element->set(QStringLiteral("Caption"), QStringLiteral("changed"));
        QCOMPARE(by_guid(*ws, QStringLiteral("folder"))->get(u"Caption"), QStringLiteral("F"));
        QVERIFY(!entry->xml_element->parent());
    }

    void krvt_positions_data() {
        // The keys follow from the Type attributes in write_archive: "exact" has 0, "missing" has
        // 1 and "case" has none.
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("position 0") << "exact" << QStringList{"0"};
        QTest::newRow("untitled entry counts") << "missing" << QStringList{"1"};
        QTest::newRow("none") << "case" << QStringList{};
    }
    void krvt_positions() {
        QFETCH(QString, guid);
        QFETCH(QStringList, keys);
        auto ws = load(write_archive());
        QVERIFY(ws);
        StdoutCapture out;
        const auto entry = build(*ws, guid);
        out.finish();
        QVERIFY(entry);
        QStringList got;
        for (const auto& t : entry->krvt_types)
            got << t.first;
        QCOMPARE(got, keys);
        // A type without a title is kept with an empty one. Position 1 therefore still yields an
        // entry instead of being skipped.
        if (guid == u"missing")
            QCOMPARE(entry->krvt_types[0].second.title, QString());
    }

    // A missing archive still yields an entry: every reference missing, no archive lines.
    void missing_archive() {
        const QString path = write_archive();
        auto ws = load(path);
        QVERIFY(ws);
        // Removed only after loading: the element and its references live in the workspace, while
        // the model bytes are fetched from the archive during the copy.
        QVERIFY(QFile::remove(path));
        StdoutCapture out;
        const auto entry = build(*ws, QStringLiteral("folder"), QStringLiteral("folder"));
        const QStringList lines = out.finish();
        QVERIFY(entry);
        QVERIFY(entry->content_files.isEmpty() && entry->content_folders.isEmpty());
        QCOMPARE(entry->missing_content_files, (QStringList{"CHAIR.3DS", "Chair.3ds", "chair.3ds"}));
        QVERIFY(!lines.join(u'\n').contains(QStringLiteral("Всего файлов")));
    }

    // A damaged entry in the exact pass ends the archive work of that entry; a damaged related-folder
    // file is passed over alone.
    // An entry that is there but fails its check stops the copy with the reader's reason, a model as
    // well as a file of its related folder: left out, it would pass for missing.
    void damaged_entries_data() {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("entry");
        // The model of "a" is damaged itself. For "b" the model and ok.png are intact, so the
        // error can only come from bad.png in the related folder.
        QTest::newRow("the model") << "a" << "Content/a.3ds";
        QTest::newRow("a file of the related folder") << "b" << "Content/b.3ds/bad.png";
    }
    void damaged_entries() {
        QFETCH(QString, guid);
        QFETCH(QString, entry);
        const QString path = tmp.filePath(QStringLiteral("damaged.libx"));
        const QString items = QStringLiteral("<Item Guid=\"a\" Caption=\"a\" Content=\"a.3ds\"/>"
                                             "<Item Guid=\"b\" Caption=\"b\" Content=\"b.3ds\"/>");
        QVERIFY(write_zip(path, {utf8_entry(QStringLiteral("Library.xml"), library_xml(items)),
                                 {"Content/a.3ds", "AAAAAAAAAAAAAAAA", false, false},
                                 {"Content/b.3ds", "bbbb", false, false},
                                 {"Content/b.3ds/ok.png", "ok", false, false},
                                 {"Content/b.3ds/bad.png", "BBBBBBBBBBBBBBBB", false, false}}));
        // Flip one byte of each stored payload so its CRC no longer holds.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The payloads are long runs of one letter so that indexOf finds them in the raw archive
        // and not some shorter run elsewhere. Both are damaged in the same file, and the row's
        // guid decides which one the copy meets.
        for (const QByteArray& payload : {QByteArray("AAAAAAAAAAAAAAAA"), QByteArray("BBBBBBBBBBBBBBBB")}) {
            const qsizetype at = bytes.indexOf(payload);
            // Offset 0 is ruled out along with "not found" (-1), because a zip file starts with a
            // header and not with entry data.
            QVERIFY(at > 0);
            bytes[at] = 'x';
        }
        // readAll left the position at the end, so without the seek the changed bytes would be
        // appended. The length is unchanged, so the write covers the old content exactly.
        QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        // Flushes the buffered bytes to disk before the library is loaded from the same path.
        f.close();
        // Loading succeeds despite the damage, because Library.xml is intact and the broken
        // entries are read only by the copy.
        auto ws = load(path);
        QVERIFY(ws);
        StdoutCapture quiet;
        try {
            build(*ws, guid);
            QFAIL("the copy went on");
        } catch (const Error& e) {
            // The message names the entry that failed, which shows that the copy stopped at the
            // intended file.
            QCOMPARE(e.message(), QString::fromUtf8("Контрольная сумма записи архива «%1» не совпадает").arg(entry));
        }
    }

    // Content first, then the library folder; related folders come with sub-folders; references
    // that leave the library's folder are not read.
    void folder_library() {
        QTemporaryDir dir;
        // The library sits one level below the temporary folder, so that the files it must not
        // reach can exist beside it inside the same temporary folder.
        const QString root = dir.filePath(QStringLiteral("lib"));
        // From lib/Content, "../../outside.3ds" leads to the outside.3ds written below, and
        // "../out.3ds" leads from lib to the out.3ds folder. Both targets exist, so an empty
        // result means the reference was refused and not that nothing was there.
        const QString items = QStringLiteral(
            "<Item Guid=\"both\" Caption=\"both\" Content=\"both.3ds\"/>"
            "<Item Guid=\"rel\" Caption=\"rel\" Content=\"rel.3ds\"/>"
            "<Item Guid=\"beside\" Caption=\"beside\" Content=\"Beside.3DS\"/>"
            "<Item Guid=\"nested\" Caption=\"nested\" Content=\"sub\\Nested.3ds\"/>"
            "<Item Guid=\"up\" Caption=\"up\" Content=\"../../outside.3ds\"/>"
            "<Item Guid=\"upfolder\" Caption=\"upfolder\" Content=\"../out.3ds\"/>"
            "<Item Guid=\"abs\" Caption=\"abs\" Content=\"") +
                              dir.filePath(QStringLiteral("outside.3ds")) + QStringLiteral("\"/>"
            "<Item Guid=\"dirmodel\" Caption=\"d\" Content=\"dir.3ds\"/>");
        QVERIFY(write_file(root + "/lib.xml", library_xml(items)));
        QVERIFY(write_file(root + "/Content/both.3ds", "in-content"));
        QVERIFY(write_file(root + "/both.3ds", "beside"));
        // The model lies in Content but its related folder lies beside lib.xml; "beside" below has
        // it the other way round. Model and folder are thus looked up independently of each other.
        QVERIFY(write_file(root + "/Content/rel.3ds", "rel"));
        QVERIFY(write_file(root + "/rel.3ds/t.png", "t"));
        QVERIFY(write_file(root + "/rel.3ds/deep/u.png", "u"));
        QVERIFY(write_file(root + "/beside.3ds", "beside-model"));
        QVERIFY(write_file(root + "/Content/beside.3ds/v.png", "v"));
        // The folder is Sub on disk and sub in the reference, so letter case is ignored for each
        // part of the path, not just for the file name.
        QVERIFY(write_file(root + "/Content/Sub/nested.3ds", "nested"));
        QVERIFY(write_file(root + "/sub/nested.3ds/w.png", "w"));
        QVERIFY(write_file(dir.filePath(QStringLiteral("outside.3ds")), "secret"));
        QVERIFY(write_file(dir.filePath(QStringLiteral("out.3ds/x.png")), "secret"));
        QVERIFY(QDir().mkpath(root + "/Content/dir.3ds"));   // a folder where the model should be
        auto ws = load(root + "/lib.xml");
        QVERIFY(ws);
        StdoutCapture out;
        QHash<QString, ClipboardEntry> e;
        for (const char* guid : {"both", "rel", "beside", "nested", "up", "upfolder", "abs", "dirmodel"}) {
            const auto built = build(*ws, guid);
            QVERIFY(built);
            e.insert(guid, *built);
        }
        out.finish();

        // The same name exists beside lib.xml with other bytes, so the content shows that Content
        // is searched first.
        QCOMPARE(e["both"].content_files, (CopiedFiles{{QStringLiteral("both.3ds"), QByteArray("in-content")}}));
        QVERIFY(e["both"].content_folders.isEmpty());
        QCOMPARE(e["rel"].content_folders.size(), 1);
        CopiedFiles files = e["rel"].content_folders[0].files;
        // The order in which a folder's files are listed is not relied on, so a copy of the list
        // is sorted by name before comparing.
        std::sort(files.begin(), files.end());
        QCOMPARE(files, (CopiedFiles{{QStringLiteral("rel.3ds/deep/u.png"), QByteArray("u")},
                                     {QStringLiteral("rel.3ds/t.png"), QByteArray("t")}}));
        // The model is recorded as the library spells it, Beside.3DS, while the files of its
        // related folder carry the folder's name on disk, beside.3ds.
        QCOMPARE(e["beside"].content_files, (CopiedFiles{{QStringLiteral("Beside.3DS"), QByteArray("beside-model")}}));
        QCOMPARE(e["beside"].content_folders[0].files,
                 (CopiedFiles{{QStringLiteral("beside.3ds/v.png"), QByteArray("v")}}));
        QCOMPARE(e["nested"].content_files, (CopiedFiles{{QStringLiteral("sub\\Nested.3ds"), QByteArray("nested")}}));
        // Only the last part of the reference names the related folder in the copy: sub is dropped
        // from nested.3ds/w.png, though the model file keeps its full reference.
        QCOMPARE(e["nested"].content_folders[0].files,
                 (CopiedFiles{{QStringLiteral("nested.3ds/w.png"), QByteArray("w")}}));
        // A refused reference is not an error: the entry is still built and the reference is
        // listed as missing. The same goes for a folder standing where the model file should be.
        for (const char* guid : {"up", "upfolder", "abs", "dirmodel"}) {
            QVERIFY2(e[guid].content_files.isEmpty(), qPrintable(guid));
            QVERIFY2(e[guid].content_folders.isEmpty(), qPrintable(guid));
            QCOMPARE(e[guid].missing_content_files.size(), 1);
        }
    }

    // A copy reads what the library names; nothing it reads may block or be larger than the bound.
    void hostile_model_files_data() {
        add_hostile_file_rows();
    }
    void hostile_model_files() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("lib"));
        QVERIFY(write_file(root + "/lib.xml", library_xml(QStringLiteral("<Item Guid=\"h\" Caption=\"h\" Content=\"h.3ds\"/>"))));
        // Returns the path of the file it made, or an empty string on failure. For a device that
        // path is not in the library, which is why the link below is needed.
        const QString model = make_hostile_file(kind, root + "/Content/h.3ds");
        QVERIFY(!model.isEmpty());
        if (kind == u"device")   // a reference stays inside the library: the device is reached by a link
            QVERIFY(QDir().mkpath(root + "/Content") && QFile::link(model, root + "/Content/h.3ds"));
        // A related folder holding a FIFO beside a real file: the file is copied, the FIFO passed over.
        QVERIFY(write_file(root + "/h.3ds/readme.txt", "doc"));
        QVERIFY(make_hostile_file(QStringLiteral("FIFO"), root + "/h.3ds/pipe").size());
        auto ws = load(root + "/lib.xml");
        QVERIFY(ws);
        StdoutCapture quiet;
        // Opening a FIFO for reading waits until something writes to it, so a careless read would
        // hang the test. The watchdog is in place before the builder runs and lasts until the end
        // of the test.
        const Watchdog watchdog("copying an element with a hostile model");
        ClipboardEntryBuilder builder(ws->sources(), ws->_xml_parent_by_id(), ws->pending_libx_files());
        if (hostile_is_oversized(kind)) {
            // The macro proves that an Error is thrown but does not hand it over, so the copy is
            // run once more to compare its message.
            QVERIFY_THROWS_EXCEPTION(Error, builder._copy_single_item(by_guid(*ws, "h"), "item"));
            try {
                builder._copy_single_item(by_guid(*ws, "h"), "item");
            } catch (const Error& e) {
                QCOMPARE(e.message(), model_too_large_text(root + "/Content/h.3ds"));
            }
            // An oversized model yields no entry, so the checks below apply only to the other
            // kinds.
            return;
        }
        const auto entry = builder._copy_single_item(by_guid(*ws, "h"), "item");
        QVERIFY(entry);
        QVERIFY(entry->content_files.isEmpty());
        // A model that is not a regular file is treated as missing and does not stop the copy,
        // unlike one that is too large.
        QCOMPARE(entry->missing_content_files, QStringList{"h.3ds"});
        if (kind.endsWith(u"folder")) {   // the empty folder at Content/h.3ds is the related folder
            QVERIFY(entry->content_folders.isEmpty());
        } else {
            // Only readme.txt is in the related folder's list; the FIFO next to it leaves no trace
            // there and does not drop the folder.
            QCOMPARE(entry->content_folders.size(), qsizetype(1));
            QCOMPARE(entry->content_folders[0].files, (CopiedFiles{{QStringLiteral("h.3ds/readme.txt"), QByteArray("doc")}}));
        }
    }

    // An archived model over the bound, or one whose entry lies about its size, stops the copy with
    // its reason instead of being counted as missing.
    void archived_models_over_the_bound_stop_the_copy_data() {
        QTest::addColumn<quint64>("inflated");
        QTest::addColumn<quint64>("declared");
        QTest::addColumn<QString>("entry");
        // Only the declared size is over the bound, by one byte; the data itself is 4096 bytes.
        // The refusal therefore has to rest on what the entry states.
        QTest::newRow("says huge") << quint64(4096) << quint64(MODEL_FILE_SIZE_LIMIT) + 1 << "Content/b.3ds";
        // 4 << 20 is 4194304 bytes, against a declared 1024. The stated size passes the bound, so
        // the mismatch can come to light only when the entry is read.
        QTest::newRow("says 1 KiB, inflates more") << (quint64(4) << 20) << quint64(1024) << "Content/b.3ds";
        QTest::newRow("found at the archive root") << (quint64(4) << 20) << quint64(1024) << "b.3ds";
    }
    void archived_models_over_the_bound_stop_the_copy() {
        QFETCH(quint64, inflated);
        QFETCH(quint64, declared);
        QFETCH(QString, entry);
        // The row's tag becomes the file name, giving every row its own archive, so a tag must not
        // contain a slash.
        const QString libx = tmp.filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".libx"));
        QVERIFY(write_archive_with_zero_entry(libx, library_xml(QStringLiteral("<Item Guid=\"b\" Caption=\"b\" Content=\"b.3ds\"/>")),
                                              entry, inflated, declared));
        auto ws = load(libx);
        QVERIFY(ws);
        StdoutCapture quiet;
        ClipboardEntryBuilder builder(ws->sources(), ws->_xml_parent_by_id(), ws->pending_libx_files());
        try {
            builder._copy_single_item(by_guid(*ws, "b"), "item");
            QFAIL("the copy went on");
        } catch (const Error& e) {
            // A declared size over the bound is reported as too large, with the archive path and
            // the entry joined. An entry that inflates past its declared size is reported as a
            // failed checksum, naming the entry alone.
            if (declared > quint64(MODEL_FILE_SIZE_LIMIT))
                QCOMPARE(e.message(), model_too_large_text(libx + QStringLiteral("/Content/b.3ds")));
            else
                QCOMPARE(e.message(), QString::fromUtf8("Контрольная сумма записи архива «%1» не совпадает").arg(entry));
        }
    }

    // The bytes one copy holds are summed over its entries, archive and disk alike.
    void the_copy_total_is_bounded() {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("lib"));
        QVERIFY(write_file(root + "/lib.xml", library_xml(QStringLiteral("<Item Guid=\"a\" Caption=\"a\" Content=\"a.3ds\"/>"
                                                                         "<Item Guid=\"b\" Caption=\"b\" Content=\"b.3ds\"/>"))));
        QVERIFY(write_file(root + "/Content/a.3ds", "123456"));
        QVERIFY(write_file(root + "/Content/b.3ds", "12345"));
        auto ws = load(root + "/lib.xml");
        QVERIFY(ws);
        StdoutCapture quiet;
        // The models hold 6 and 5 bytes, 11 together. A total of exactly 11 is still accepted, so
        // the bound is inclusive.
        ClipboardEntryBuilder at_the_bound(ws->sources(), ws->_xml_parent_by_id(), ws->pending_libx_files(), 11);
        QVERIFY(at_the_bound._copy_single_item(by_guid(*ws, "a"), "item"));
        QVERIFY(at_the_bound._copy_single_item(by_guid(*ws, "b"), "item"));
        // A new builder counts from zero. With a bound of 10 the first copy fits at 6 bytes, and
        // the second would bring the sum to 11 and throws, although 5 bytes alone would fit.
        ClipboardEntryBuilder past_it(ws->sources(), ws->_xml_parent_by_id(), ws->pending_libx_files(), 10);
        QVERIFY(past_it._copy_single_item(by_guid(*ws, "a"), "item"));
        try {
            past_it._copy_single_item(by_guid(*ws, "b"), "item");
            QFAIL("the copy went past its total");
        } catch (const Error& e) {
            QCOMPARE(e.message(), COPY_TOO_LARGE);
        }
    }

    void refusals() {
        auto ws = load(write_archive());
        QVERIFY(ws);
        ClipboardEntryBuilder builder(ws->sources(), ws->_xml_parent_by_id(), ws->pending_libx_files());
        StdoutCapture out;
        QVERIFY(!builder._copy_single_item(nullptr, QStringLiteral("item")));
        // A null element is turned down without a message. lines() is read while the capture goes
        // on, so the later refusals land in the same output.
        QVERIFY(out.lines().isEmpty());
        // Detached element: no library body above it.
        const xml::ElementPtr loose = xml::Element::create(QStringLiteral("Item"));
        loose->set(QStringLiteral("Caption"), QStringLiteral("Одинокий"));
        QVERIFY(!builder._copy_single_item(loose, QStringLiteral("item")));
        // A Body that no loaded library owns.
        const xml::ElementPtr stray_body = xml::Element::create(QStringLiteral("Body"));
        const xml::ElementPtr stray = stray_body->sub(QStringLiteral("Item"));
        XmlParentMap parents = ws->_xml_parent_by_id();
        // The builder finds the body through the map it is given. The stray item is not in the
        // workspace's map, so it is added to a copy; otherwise this case would end like the
        // previous one, with no body found.
        parents.insert(stray->id(), stray_body);
        ClipboardEntryBuilder stray_builder(ws->sources(), parents, ws->pending_libx_files());
        QVERIFY(!stray_builder._copy_single_item(stray, QStringLiteral("item")));
        // Two lines for three refusals, as the null element printed nothing. An element without a
        // Caption appears as "(без имени)", and the body without one is shown by its tag.
        QCOMPARE(out.finish(), (QStringList{"[Copy] ОШИБКА: body не найден для 'Одинокий'",
                                            "[Copy] ОШИБКА: source_meta не найден для '(без имени)', body=Body"}));
    }
};

// A core application is enough here, since these tests work with files, XML and printed text and
// draw nothing.
QTEST_GUILESS_MAIN(TestClipboardEntry)
#include "test_clipboard_entry.moc"
