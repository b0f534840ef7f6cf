// The paste step's files in a real library archive: rewritten beside itself, validated, backed up
// and replaced; read back with an independent ZIP reader.
#include "files/library_backups.h"
#include "library/code_pages.h"
#include "library/save_baseline.h"
#include "library/zip_reader.h"
#include "support/archive_fixture.h"
#include "support/file_bytes.h"
#include "support/independent_zip.h"
#include "support/paste_batch_fixture.h"
#include "support/small_tree_library.h"
#include "support/workspace_fixture.h"
#include "support/zip_fixture.h"
#include "undo/paste_elements_command.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using kolmo::test::fixture_entry;
using kolmo::test::read_file;
using kolmo::xml::ElementPtr;

namespace {

// Packed MS-DOS form, as ZIP headers hold it: the date in the high half, the time in the low half.
// 0x4800 >> 11 gives 9 hours, and 0x5821 >> 9 gives 44 years counted from 1980.
const quint32 OLD_TIME = (quint32(0x5821) << 16) | 0x4800;   // 2024-01-01 09:00
// Fourteen characters forty times over make 560 bytes, a repetitive text that deflate shrinks
// well.
const QByteArray MODEL_1 = QByteArray("3DS model one ").repeated(40);
// The hex escape ends at P, which is no hex digit, so the first byte is 0x89. That byte is not
// valid UTF-8 here, so data passed through a text conversion would come back different.
const QByteArray MODEL_2 = QByteArray("\x89PNG picture").repeated(30);
const QByteArray COMMENT = "Библиотека с комментарием";

// Takes the first match in iteration order and compares the Guid exactly. Null means no such item,
// which the document checks below use directly as a truth value.
ElementPtr by_guid(const ElementPtr& root, const QString& guid) {
    for (const ElementPtr& item : root->iter(u"Item"))
        if (item->get(u"Guid") == guid)
            return item;
    return nullptr;
}

// The library's own entries; the paste adds "Content/p1.3ds" and "Content/Папка/p2.png".
QList<test::ArchiveFixtureEntry> own_entries() {
    // Time, extra field, entry note and attributes are all set explicitly on this entry, so a
    // rewrite that dropped one of them would show when the listings are compared.
    auto model = fixture_entry("Content/m1.3ds", "old model", 0, OLD_TIME);
    // The length is passed because the bytes contain a NUL, at which a plain C string would end.
    // Nine is two bytes of ID, two of little-endian size (5) and five of payload.
    model.record.extra = QByteArray("UT\x05\x00\x01\x10\x20\x30\x40", 9);
    model.record.comment = "entry note";
    model.record.external_attr = 0x81A40000;
    // The order matters: tests replace the XML by index 0, and the pasted entries that
    // with_pasted() appends land at indices 3 and 4.
    return {fixture_entry("Library.xml", test::small_tree_library_xml()), model,
            fixture_entry("Content/Docs/", {}, 0, OLD_TIME)};
}

// The list is taken by value, so the caller's own entries stay as they were.
QList<test::ArchiveFixtureEntry> with_pasted(QList<test::ArchiveFixtureEntry> entries) {
    entries.append(fixture_entry("Content/p1.3ds", MODEL_1));
    entries.append(fixture_entry("Content/Папка/p2.png", MODEL_2));
    return entries;
}

// Hidden files are included, so a temporary archive left beside the library would show up even
// under a dotted name.
QStringList listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A backup folder that does not exist yet lists as empty and counts as 0.
int backups_of(const QString& path) {
    return QDir(_library_backup_directory(path)).entryList(QDir::Files).size();
}

// Without a count, or with a negative one, it gives the whole list; otherwise the leading entries,
// fewer if the archive has fewer. With first = 3, a five-entry listing is cut to the library's own
// three.
QJsonArray entries_of(const QJsonObject& zip, qsizetype first = -1) {
    const QJsonArray all = zip["entries"].toArray();
    if (first < 0)
        return all;
    QJsonArray out;
    for (qsizetype i = 0; i < first && i < all.size(); ++i)
        out.append(all[i]);
    return out;
}

// A library archive as a paste left it: its files written, two elements and a type inserted.
struct PastedArchive {
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in declaration order, and this path is built
    // from the temporary folder.
    QString path = dir.filePath("Цель.libx");
    LibraryWorkspace workspace;
    // Stays null when the load fails, and loaded() reports just that. The document checks
    // dereference it, so a test has to check loaded() first.
    SourceMetaPtr meta;
    test::HandPaste paste;
    std::shared_ptr<PasteElementsCommand> command;

    // The archive is written with the pasted files already in it, then the elements are inserted
    // into the loaded document, so the command starts in its executed state and undo() is the
    // first valid step. Passing own_entries() gives the case where the files are already gone.
    explicit PastedArchive(const QList<test::ArchiveFixtureEntry>& entries = with_pasted(own_entries()),
                           const QByteArray& comment = COMMENT) {
        test::write_fixture_archive(path, entries, comment);
        if (!test::load_library_file(workspace, path))
            return;
        meta = workspace.sources().first();
        paste.paste_item(workspace, by_guid(meta->body, "f3"), test::pasted_element("p1", "p1"));
        paste.paste_item(workspace, meta->body, test::pasted_element("p2", "p2"));
        paste.paste_type(meta->stg_context->find(u"types"), "C");
        paste.add_asset("Content/p1.3ds", MODEL_1);
        // Backslashes and a leading separator, unlike the archive's "Content/Папка/p2.png": the
        // command has to normalise the name to find the entry.
        paste.add_asset("\\Content\\Папка\\p2.png", MODEL_2);
        command = paste.command(workspace, *meta);
    }
    bool loaded() const { return meta != nullptr; }
    bool in_document() const {
        // Five types are the library's four plus the pasted "C". This is not the negation of
        // out_of_document(): a half-undone document fails both, so a test asserts the one it
        // expects.
        return by_guid(meta->body, "p1") && by_guid(meta->body, "p2") && meta->stg_context->find(u"types")->childCount() == 5;
    }
    bool out_of_document() const {
        return !by_guid(meta->body, "p1") && !by_guid(meta->body, "p2") &&
               meta->stg_context->find(u"types")->childCount() == 4;
    }
    // Opens the file anew on each call, so it shows what is on disk now, in archive order. An
    // archive that can't be opened gives an empty list, which no expected list here equals.
    QStringList names() const {
        auto reader = zip::ZipReader::open(path);
        QStringList out;
        if (reader)
            for (const auto& e : (*reader)->entries())
                out << e.name;
        return out;
    }
    // A missing entry, an unreadable one and an unreadable archive all give empty bytes, so the
    // result proves something only against non-empty data.
    QByteArray entry(const QString& name) const {
        auto reader = zip::ZipReader::open(path);
        if (!reader || (*reader)->index_of(name) < 0)
            return {};
        return (*reader)->read((*reader)->index_of(name)).value_or(QByteArray());
    }
};

// Same order as own_entries(); comparisons with it check the place of the entries as well as their
// presence.
const QStringList OWN_NAMES{"Library.xml", "Content/m1.3ds", "Content/Docs/"};
const QStringList PASTED_NAMES{"Library.xml", "Content/m1.3ds", "Content/Docs/", "Content/p1.3ds", "Content/Папка/p2.png"};

} // namespace

// The tests share only the data folder; those that need an archive build their own in a temporary
// folder. A slot ending in _data supplies the rows for the test of the same name.
class TestPasteLibxAssets : public QObject {
    Q_OBJECT
    QTemporaryDir data_;

private slots:
    // Qt Test runs this once before the first test, so data paths derived from this variable lead
    // into a temporary folder and not into the user's own data.
    void initTestCase() { qputenv("XDG_DATA_HOME", data_.path().toUtf8()); }

    // Every other entry keeps its place, name, time, method, attributes, extra field, comment and
    // data, and the archive its comment; the pasted files come back last, deflated, UTF-8 named.
    void undo_and_redo_rewrite_only_the_pasted_entries() {
        PastedArchive lib;
        QVERIFY(lib.loaded());
        const QJsonObject pasted = test::python_zip_listing(lib.path);
        if (pasted.isEmpty())
            QSKIP("python3 is not available");
        // The paste is already in the document and the archive, so the command is recorded as
        // done; the undo and redo below then go through the workspace's history.
        QVERIFY(lib.workspace.record_executed_command(lib.command));

        QVERIFY(lib.workspace.undo());
        QVERIFY(lib.out_of_document());
        const QJsonObject undone = test::python_zip_listing(lib.path);
        QVERIFY(undone["ok"].toBool());
        QCOMPARE(undone["comment"], pasted["comment"]);
        // Five entries before, three after: the undone listing must equal the pasted one without
        // its last two.
        QCOMPARE(entries_of(undone), entries_of(pasted, 3));
        QCOMPARE(backups_of(lib.path), 1);
        QCOMPARE(listing(lib.dir.path()), QStringList{"Цель.libx"});
        // The step's own rewrite changes the file, so the recorded signature has to follow it; a
        // stale one would differ from the disk although nobody else had written there.
        QCOMPARE(lib.meta->_disk_signature, _disk_signature(lib.path));

        QVERIFY(lib.workspace.redo());
        QVERIFY(lib.in_document());
        const QJsonObject redone = test::python_zip_listing(lib.path);
        QVERIFY(redone["ok"].toBool());
        QCOMPARE(redone["comment"], pasted["comment"]);
        const QJsonArray entries = entries_of(redone);
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries_of(redone, 3), entries_of(undone));
        const QStringList added{"Content/p1.3ds", "Content/Папка/p2.png"};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject e = entries[3 + i].toObject();
            QCOMPARE(e["name"].toString(), added[i]);
            QCOMPARE(e["method"].toInt(), 8);
            // Bit 11 of the general-purpose flags marks a UTF-8 name. It is expected on the plain
            // ASCII name too.
            QCOMPARE(e["flags"].toInt() & 0x800, 0x800);
        }
        QCOMPARE(lib.entry("Content/p1.3ds"), MODEL_1);
        QCOMPARE(lib.entry("Content/Папка/p2.png"), MODEL_2);
        QVERIFY(test::unzip_test_passes(lib.path));
        QCOMPARE(backups_of(lib.path), 2);
        QCOMPARE(listing(lib.dir.path()), QStringList{"Цель.libx"});
        QCOMPARE(lib.meta->_disk_signature, _disk_signature(lib.path));
    }

    // Cycles give the same archive bytes each time.
    void repeated_cycles_give_identical_archives() {
        PastedArchive lib;
        QVERIFY(lib.loaded());
        QByteArray undone, redone;
        for (int cycle = 0; cycle < 3; ++cycle) {
            QVERIFY(lib.command->undo());
            // The first cycle only records; the second and third compare. Equal bytes cover the
            // times of the re-added entries too, so a time taken from the clock would break this
            // once cycles fell into different two-second steps.
            if (cycle > 0)
                QCOMPARE(read_file(lib.path), undone);
            undone = read_file(lib.path);
            QVERIFY(lib.command->execute());
            if (cycle > 0)
                QCOMPARE(read_file(lib.path), redone);
            redone = read_file(lib.path);
        }
        QCOMPARE(lib.names(), PASTED_NAMES);
    }

    // Files already in the requested state: no rewrite, no backup, the file left as it was.
    void nothing_to_change_writes_nothing() {
        PastedArchive lib(own_entries());   // the user already took the pasted files out
        QVERIFY(lib.loaded());
        const QByteArray before = read_file(lib.path);
        // The time is checked besides the bytes, because a rewrite with identical content would
        // pass the byte comparison alone.
        const QDateTime modified = QFileInfo(lib.path).lastModified();
        QVERIFY(lib.command->undo());
        QVERIFY(lib.out_of_document());
        QVERIFY(lib.command->_set_assets_present(false));
        QCOMPARE(read_file(lib.path), before);
        QCOMPARE(QFileInfo(lib.path).lastModified(), modified);
        QCOMPARE(backups_of(lib.path), 0);

        // Here the files really are absent, so this call writes them; the direct call after it
        // finds them present and must leave both the archive and the number of backups alone.
        QVERIFY(lib.command->execute());
        const QByteArray redone = read_file(lib.path);
        const int backups = backups_of(lib.path);
        QVERIFY(lib.command->_set_assets_present(true));
        QCOMPARE(read_file(lib.path), redone);
        QCOMPARE(backups_of(lib.path), backups);
    }

    // Entries whose names differ only in letter case are the same file: all of them go with the
    // undo, and one already there is not added again.
    void case_equal_names_are_one_file() {
        QList<test::ArchiveFixtureEntry> entries = with_pasted(own_entries());
        // The variant sits at index 1, away from the pasted p1 at the end, so the undo has to look
        // through all entries and not stop at the first match.
        entries.insert(1, fixture_entry("CONTENT/P1.3DS", MODEL_1));
        PastedArchive lib(entries);
        QVERIFY(lib.loaded());
        QVERIFY(lib.command->undo());
        QCOMPARE(lib.names(), OWN_NAMES);

        QList<test::ArchiveFixtureEntry> one_there = own_entries();
        // It holds the pasted bytes, so it counts as the restored file. Other bytes under a name
        // differing only in case refuse the redo, as the P2.PNG case further down shows.
        one_there.insert(1, fixture_entry("content/P1.3ds", MODEL_1));
        test::write_fixture_archive(lib.path, one_there, COMMENT);
        QVERIFY(lib.command->execute());
        // The entry already there keeps its spelling and place; only p2.png is appended.
        QCOMPARE(lib.names(), (QStringList{"Library.xml", "content/P1.3ds", "Content/m1.3ds", "Content/Docs/",
                                           "Content/Папка/p2.png"}));
    }

    // Two assets with one key: one entry, at the earlier one's place, with the later one's name and data.
    void duplicate_assets_write_one_entry() {
        PastedArchive lib(own_entries());
        QVERIFY(lib.loaded());
        // The batch carries files and no elements, so execute() has only the archive to change.
        // The first and third names share a key once slashes and letter case are evened out.
        PasteElementsCommand files(&lib.workspace, {}, {}, {},
                                   {{"Content/dup.3ds", "first"}, {"Content/other.3ds", "other"}, {"content\\DUP.3ds", "second"}},
                                   lib.path, true, {}, "");
        QVERIFY(files.execute());
        QCOMPARE(lib.names(), OWN_NAMES + QStringList({"content/DUP.3ds", "Content/other.3ds"}));
        QCOMPARE(lib.entry("content/DUP.3ds"), QByteArray("second"));
    }

    // A pasted file changed since: refused both ways, nothing written or removed.
    void a_changed_file_is_never_removed_or_overwritten() {
        QList<test::ArchiveFixtureEntry> entries = with_pasted(own_entries());
        QByteArray changed = MODEL_1;
        // One byte differs and the length stays 560, so comparing sizes alone would miss the
        // change. The command still holds the unchanged MODEL_1.
        changed[5] = 'X';
        entries[3].data = changed;
        PastedArchive lib(entries);
        QVERIFY(lib.loaded());
        const QByteArray before = read_file(lib.path);
        QVERIFY(!lib.command->undo());
        QCOMPARE(lib.command->last_error(), PASTE_FILE_CHANGED);
        QVERIFY(lib.in_document());
        QCOMPARE(read_file(lib.path), before);

        entries[3].data = MODEL_1;
        test::write_fixture_archive(lib.path, entries, COMMENT);
        QVERIFY(lib.command->undo());
        QList<test::ArchiveFixtureEntry> other = own_entries();
        other.append(fixture_entry("Content/Папка/P2.PNG", "made by the user"));
        test::write_fixture_archive(lib.path, other, COMMENT);
        const QByteArray users = read_file(lib.path);
        QVERIFY(!lib.command->execute());
        QCOMPARE(lib.command->last_error(), PASTE_FILES_NOT_RESTORED);
        QVERIFY(lib.out_of_document());
        QCOMPARE(read_file(lib.path), users);
        // The one backup comes from the successful undo; neither refusal made one, and the fixture
        // writes bypass the command.
        QCOMPARE(backups_of(lib.path), 1);
    }

    void a_missing_or_damaged_archive_refuses_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("removed") << "removed";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("folder") << "folder";
    }
    void a_missing_or_damaged_archive_refuses() {
        QFETCH(QString, damage);
        // Cutting the file in half loses the central directory's end record, which ZIP keeps at
        // the end of the file. The "folder" case removes the file and puts a folder under its
        // name.
        auto spoil = [&](const QString& path) {
            if (damage == "truncated") {
                const QByteArray bytes = read_file(path);
                test::write_file(path, bytes.left(bytes.size() / 2));
            } else {
                QFile::remove(path);
                if (damage == "folder")
                    QDir().mkpath(path);
            }
        };
        PastedArchive lib;
        QVERIFY(lib.loaded());
        spoil(lib.path);
        QVERIFY(!lib.command->undo());
        QCOMPARE(lib.command->last_error(), PASTE_FILE_CHANGED);
        QVERIFY(lib.in_document());

        // A second fixture, because the first one's archive is spoiled by now. Its undo has to
        // succeed before the damage, or there would be nothing to redo.
        PastedArchive again;
        QVERIFY(again.loaded());
        QVERIFY(again.command->undo());
        spoil(again.path);
        QVERIFY(!again.command->execute());
        QCOMPARE(again.command->last_error(), PASTE_FILES_NOT_RESTORED);
        QVERIFY(again.out_of_document());
        // A refused redo creates no archive where none was, and leaves no temporary file next to a
        // damaged one.
        QCOMPARE(listing(again.dir.path()), damage == "removed" ? QStringList{} : QStringList{"Цель.libx"});
    }

    // The rewritten archive is refused by the validation (no XML entry with a <Body>): the target is
    // kept and the temporary archive goes.
    void a_refused_replacement_changes_nothing() {
        PastedArchive lib;
        QVERIFY(lib.loaded());
        QList<test::ArchiveFixtureEntry> entries = with_pasted(own_entries());
        // Only the XML entry is swapped, so the pasted files still match and the comparison lets
        // the undo through. It fails later, at the replacement, hence PASTE_FILES_NOT_REMOVED and
        // not PASTE_FILE_CHANGED.
        entries[0] = fixture_entry("Library.xml", "<NoBody/>");
        test::write_fixture_archive(lib.path, entries, COMMENT);
        const QByteArray before = read_file(lib.path);
        QVERIFY(!lib.command->undo());
        QCOMPARE(lib.command->last_error(), PASTE_FILES_NOT_REMOVED);
        QVERIFY(lib.in_document());
        QCOMPARE(read_file(lib.path), before);
        QCOMPARE(listing(lib.dir.path()), QStringList{"Цель.libx"});
    }

    // XML failures after the files changed: the files are put back as they were.
    void xml_failures_put_the_files_back() {
        PastedArchive lib;
        QVERIFY(lib.loaded());
        test::HandPaste doubled = lib.paste;
        // The same element listed twice: once the first removal has taken it out, the second finds
        // nothing to remove, and the undo fails with the files already gone. Only the copy is
        // altered; lib.command stays usable.
        doubled.items.append(doubled.items.first());
        auto undo_fails = doubled.command(lib.workspace, *lib.meta);
        QVERIFY(!undo_fails->undo());
        QCOMPARE(undo_fails->last_error(), PASTE_UNDO_FAILED);
        QVERIFY(lib.in_document());
        // The order matches as well, since files put back are appended at the end, where the
        // pasted ones were.
        QCOMPARE(lib.names(), PASTED_NAMES);
        QCOMPARE(lib.entry("Content/Папка/p2.png"), MODEL_2);

        QVERIFY(lib.command->undo());
        test::HandPaste broken = lib.paste;
        // Without a container the second element has nowhere to go, so the redo fails after the
        // files were written. The checks below also cover the first element and the type, which
        // must not be left behind.
        broken.items[1].container = nullptr;
        auto redo_fails = broken.command(lib.workspace, *lib.meta);
        QVERIFY(!redo_fails->execute());
        QCOMPARE(redo_fails->last_error(), PASTE_REDO_FAILED);
        QVERIFY(lib.out_of_document());
        QCOMPARE(lib.names(), OWN_NAMES);
    }

    // An entry stored without the UTF-8 flag keeps the name a load reads: it is carried under its
    // repaired Cyrillic name, flagged.
    void a_repaired_entry_name_survives_the_rewrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Старая.libx");
        // In CP866 each Cyrillic letter is one byte, so these bytes are not the name's UTF-8 form,
        // and a reader has to work out the encoding itself.
        const QByteArray cp866 = encode_code_page(CodePage::Cp866, u"Content/Модель.3ds").value();
        QVERIFY(test::write_zip(path, {test::ascii_entry("Library.xml", test::small_tree_library_xml()),
                                       {cp866, "old model", false},
                                       test::utf8_entry("Content/p1.3ds", MODEL_1)}));
        LibraryWorkspace workspace;
        QVERIFY(test::load_library_file(workspace, path));
        const SourceMetaPtr meta = workspace.sources().first();
        PasteElementsCommand files(&workspace, {}, {}, {}, {{"Content/p1.3ds", MODEL_1}}, path, true, {}, "");
        QVERIFY(files.undo());
        auto reader = zip::ZipReader::open(path);
        QVERIFY(reader);
        QCOMPARE((*reader)->entries().size(), 2);
        // Index 1 is still the old model: p1 stood behind it, so its removal shifts nothing.
        const zip::EntryInfo& model = (*reader)->entries()[1];
        QCOMPARE(model.name, QStringLiteral("Content/Модель.3ds"));
        QVERIFY(model.utf8());
        QCOMPARE((*reader)->read(1).value(), QByteArray("old model"));
    }

    // No files: nothing is read, whatever the target path holds.
    void a_batch_without_files_never_touches_the_disk() {
        LibraryWorkspace workspace;
        // Opening this path would fail, so success in both directions shows that an empty batch
        // returns before any file access.
        PasteElementsCommand files(&workspace, {}, {}, {}, {}, "/nonexistent/x.libx", true, {}, "");
        QVERIFY(files._set_assets_present(false));
        QVERIFY(files._set_assets_present(true));
        PasteElementsCommand no_target(&workspace, {}, {}, {}, {{"Content/a.3ds", "a"}}, "", true, {}, "");
        // With no target there is nothing to conflict with, so the check passes, yet the change
        // itself fails for want of a file to work on. A passed check is therefore no promise that
        // the files can be changed.
        QVERIFY(no_target._assets_are_safe());
        QVERIFY(!no_target._set_assets_present(false));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPasteLibxAssets)
#include "test_paste_libx_assets.moc"
