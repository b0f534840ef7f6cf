// Finding an element's model file: candidates, pending files, archive copies and the disk.
#include "app/error.h"
#include "files/editor_temp_folder.h"
#include "files/model_file_read.h"
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "library/zip_reader.h"
#include "models3d/model_extraction.h"
#include "models3d/model_path_resolution.h"
#include "support/file_bytes.h"
#include "support/hostile_files.h"
#include "support/stdout_capture.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;
using xml::Element;

namespace {

// A null argument leaves its attribute off the element altogether, while an empty but non-null
// string would still set it. The default argument is null, so item("a.3ds") has no ModelFileName.
xml::ElementPtr item(const QString& content, const QString& model_file_name = QString()) {
    auto elem = Element::create("Item");
    if (!content.isNull())
        elem->set("Content", content);
    if (!model_file_name.isNull())
        elem->set("ModelFileName", model_file_name);
    return elem;
}

// Metadata of an archive library: path names the archive file itself, and is_libx sends the
// resolution to pending entries and the archive instead of the disk. The corrections map an
// entry's name as the archive lists it to its repaired name.
SourceMetaPtr libx_meta(const QString& path, FilenameCorrections corrections = {}) {
    auto meta = std::make_shared<SourceMeta>();
    meta->path = path;
    meta->is_libx = true;
    meta->filename_corrections = std::move(corrections);
    return meta;
}

// Metadata of a folder library: path is the library's XML file, and is_libx keeps its default.
SourceMetaPtr folder_meta(const QString& path) {
    auto meta = std::make_shared<SourceMeta>();
    meta->path = path;
    return meta;
}

// Keeps only the lines with the viewer's tag, so anything else the captured calls print cannot
// upset a comparison.
QStringList viewer_lines(const QStringList& lines) { return lines.filter(QStringLiteral("[3D Viewer]")); }

} // namespace

class TestModelFiles : public QObject {
    Q_OBJECT

private slots:
    // Runs once after the last test, not after each one, so extracted copies pile up in one model
    // folder meanwhile. The tests stay apart because each makes its archives in its own temporary
    // folder and a copy's key depends on the archive's path.
    void cleanupTestCase() { _cleanup_model_temp_dir(); }

    // A null QString in a row means that the source is absent. The expected list is in order of
    // preference, since the resolution takes the first candidate that names a file.
    void candidate_names_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("model_file_name");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QString() << QString() << QString() << QStringList{};
        QTest::newRow("quoted") << "\"a.3ds\"" << QString() << QString() << QStringList{"a.3ds"};
        // The text as written comes first and the trimmed one second, so a file whose name really
        // begins with a blank can still be found.
        QTest::newRow("leading blank") << " a.3ds" << QString() << QString() << QStringList{" a.3ds", "a.3ds"};
        // Quotes come off only when they are the outermost characters. Here blanks surround them,
        // so the raw text stays, and trimming it afterwards does not lead to a second unquoting.
        QTest::newRow("quotes inside blanks keep them") << " \"a.3ds\" " << QString() << QString()
                                                        << QStringList{" \"a.3ds\" ", "\"a.3ds\""};
        QTest::newRow("same file twice") << "a.3ds" << QString() << "a.3ds" << QStringList{"a.3ds"};
        // The order is the Content attribute, the Content child's text, then ModelFileName. The
        // child's text loses its quotes and becomes "b.3ds " with a blank, then gives "b.3ds" once
        // trimmed, so three sources make four candidates.
        QTest::newRow("all three") << "a.3ds" << "\"b.3ds \"" << "c.3ds" << QStringList{"a.3ds", "b.3ds ", "b.3ds", "c.3ds"};
        // Duplicates are dropped by exact comparison only, so names that differ in case both stay.
        QTest::newRow("letter case counts") << "a.3ds" << QString() << "A.3ds" << QStringList{"a.3ds", "A.3ds"};
    }
    void candidate_names() {
        QFETCH(QString, content);
        QFETCH(QString, child);
        QFETCH(QString, model_file_name);
        QFETCH(QStringList, expected);
        auto elem = item(content, model_file_name);
        // The child element is made only for a non-null text, so the other rows test an element
        // that has no Content child at all.
        if (!child.isNull())
            elem->sub("Content")->setText(child);
        QCOMPARE(_model_candidate_names(elem), expected);
    }

    void archive_path_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << "Content/";
        QTest::newRow("plain") << "a.3ds" << "Content/a.3ds";
        // Backslashes become slashes and the leading one goes before the prefix is looked for;
        // otherwise the result would be Content/Content/sub/a.3ds.
        QTest::newRow("backslashes, leading one") << "\\Content\\sub\\a.3ds" << "Content/sub/a.3ds";
        QTest::newRow("leading slash") << "/a.3ds" << "Content/a.3ds";
        // The prefix is recognised in any letter case, so no second one is added, and the
        // reference keeps its own spelling.
        QTest::newRow("capitals kept") << "CONTENT/A.3ds" << "CONTENT/A.3ds";
        // The order is the reverse of the candidate names': blanks go first, so the quotes inside
        // them are then outermost and go too.
        QTest::newRow("trimmed then unquoted") << "  \"sub/a.3ds\" " << "Content/sub/a.3ds";
    }
    void archive_path() {
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        QCOMPARE(_model_archive_path(reference), expected);
    }

    // Each entry is the local file, the name in the archive and the library. Only b is on disk at
    // first: the state lookup answers from the last matching entry without looking at the disk,
    // the find lookup from the first whose file exists.
    void pending_lookups_take_their_own_order_and_library() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.3ds");
        const QString b = dir.filePath("b.3ds");
        const QString lib = dir.filePath("lib.libx");
        const QString other = dir.filePath("other.libx");
        QVERIFY(write_file(b, "B"));
        const PendingArchiveFiles pending{{a, "Content/M.3ds", lib},
                                          {b, "content\\m.3ds", lib},
                                          {dir.filePath("x.3ds"), "Content/m.3ds", other}};
        // The state lookup takes the latest entry of the library, file or not.
        QCOMPARE(_pending_libx_file_state(pending, lib, "Content/m.3ds"), std::make_pair(true, b));
        // x.3ds was never written, yet it is the answer: this lookup tells what is recorded, not
        // what exists.
        QCOMPARE(_pending_libx_file_state(pending, other, "Content/m.3ds"), std::make_pair(true, dir.filePath("x.3ds")));
        // No prefix is added for the caller: the bare name matches neither entry of the library,
        // and the first member false says that nothing is recorded.
        QCOMPARE(_pending_libx_file_state(pending, lib, "m.3ds"), std::make_pair(false, QString()));
        // The find lookup walks from the first and passes over a missing file.
        test::StdoutCapture out;
        // Both entries match despite their case and the backslash. The first, a, is not on disk,
        // so the walk goes on to b.
        QCOMPARE(_find_in_pending_files(pending, lib, "CONTENT/m.3DS"), b);
        // The count is 2 although the list holds three entries, because the entry of the other
        // library is left out. The name is logged in lower case, as it is compared.
        QCOMPARE(viewer_lines(out.finish()),
                 (QStringList{QString::fromUtf8("[3D Viewer] Ищем в pending: content/m.3ds (всего 2 файлов)"),
                              QString::fromUtf8("[3D Viewer] Найден в pending, но файл не существует: ") + a,
                              QString::fromUtf8("[3D Viewer] Найден в pending: ") + b}));
        // Once a exists the earlier entry wins here, while the state lookup would still answer b.
        QVERIFY(write_file(a, "A"));
        QCOMPARE(_find_in_pending_files(pending, lib, "Content/m.3ds"), a);
        // Another library's entry never answers.
        QCOMPARE(_find_in_pending_files(pending, dir.filePath("third.libx"), "Content/m.3ds"), QString());
    }

    // Case folding turns "ß" into "ss", so "Straße" and "STRASSE" are equal to the state lookup.
    // Lower-casing leaves "ß" as it is, so the find lookup sees two different names. Using one
    // comparison for both would change which entries match.
    void pending_lookups_fold_and_lower_differently() {
        const QString lib = QStringLiteral("/l/lib.libx");
        const PendingArchiveFiles pending{{QString(), QString::fromUtf8("Content/Straße.3ds"), lib}};
        QCOMPARE(_pending_libx_file_state(pending, lib, "Content/STRASSE.3ds").first, true);
        test::StdoutCapture out;
        QCOMPARE(_find_in_pending_files(pending, lib, "Content/STRASSE.3ds"), QString());
        const QStringList lines = viewer_lines(out.finish());
        QCOMPARE(lines.last(), QString::fromUtf8("[3D Viewer] Не найден в pending. Доступные: ['Content/Straße.3ds']"));
    }

    // The message for an empty list differs from the one for a list without a match, and the
    // latter names at most five entries.
    void pending_find_reports_an_empty_list_and_the_first_five() {
        const QString lib = QStringLiteral("/l/lib.libx");
        test::StdoutCapture out;
        QCOMPARE(_find_in_pending_files({}, lib, "Content/a.3ds"), QString());
        PendingArchiveFiles pending;
        for (int i = 0; i < 7; ++i)
            pending.append({QString(), QStringLiteral("Content/%1.3ds").arg(i), lib});
        pending.append({QString(), QStringLiteral("Content/it's.3ds"), lib});
        // Moves the name with the apostrophe from index 7 to the front, so that it falls within
        // the five listed. Names 0 to 3 fill the other four places, and 4 to 6 are left out.
        pending.move(7, 0);
        QCOMPARE(_find_in_pending_files(pending, lib, "Content/none.3ds"), QString());
        const QStringList lines = viewer_lines(out.finish());
        QCOMPARE(lines.first(), QString::fromUtf8("[3D Viewer] pending_libx_files пуст"));
        // The apostrophe inside a name is written with a backslash before it, since the names
        // themselves stand in single quotes.
        QCOMPARE(lines.last(), QString::fromUtf8("[3D Viewer] Не найден в pending. Доступные: ['Content/it\\'s.3ds', "
                                                 "'Content/0.3ds', 'Content/1.3ds', 'Content/2.3ds', 'Content/3.3ds']"));
    }

    // The steps build on one another: each adds a file to the same library and asks again, so
    // their order matters.
    void folder_library_looks_in_content_then_beside() {
        QTemporaryDir dir;
        const QString root = dir.path();
        const auto meta = folder_meta(dir.filePath("lib.xml"));
        const auto elem = item("model.3ds");
        QCOMPARE(_resolve_model_path(elem, meta, root, {}), QString());
        QVERIFY(write_file(dir.filePath("model.3ds"), "beside"));
        // With nothing in a Content folder yet, the file beside lib.xml answers.
        QCOMPARE(_resolve_model_path(elem, meta, root, {}), dir.filePath("model.3ds"));
        // The file beside still exists, so this also shows that the Content folder is preferred to
        // it.
        QVERIFY(write_file(dir.filePath("content/MODEL.3DS"), "inside"));   // found whatever its case
        QCOMPARE(_resolve_model_path(elem, meta, root, {}), dir.filePath("content/MODEL.3DS"));
        // A reference naming the Content folder is looked for there only.
        QVERIFY(write_file(dir.filePath("sub/b.3ds"), "beside, wrong place"));
        // sub/b.3ds does exist under the root, but the prefix in the reference rules out the place
        // beside the library, so the prefix is not simply stripped.
        QCOMPARE(_resolve_model_path(item("Content\\sub\\b.3ds"), meta, root, {}), QString());
        // Where the file system tells letter case apart, this makes a second folder next to
        // "content", which has no "sub". The lookup must not give up at the first folder whose
        // name matches.
        QVERIFY(write_file(dir.filePath("Content/sub/b.3ds"), "b"));
        QCOMPARE(read_file(_resolve_model_path(item("Content\\sub\\b.3ds"), meta, root, {})), QByteArray("b"));
        // The later candidates are tried when the first names nothing.
        QCOMPARE(_resolve_model_path(item("gone.3ds", "Content/sub/b.3ds"), meta, root, {}), dir.filePath("Content/sub/b.3ds"));
    }

    void folder_references_stay_inside_unless_absolute() {
        QTemporaryDir outside;
        QTemporaryDir dir;
        // The library lies one level below the temporary folder, so that a file can be put just
        // outside it and still be removed with the test.
        const QString root = dir.filePath("lib");
        QVERIFY(write_file(outside.filePath("a.3ds"), "outside"));
        const auto meta = folder_meta(root + "/lib.xml");
        // The Content folder has to exist: on Unix a path through a missing folder does not
        // resolve, and the second upward reference would then fail for that reason and not because
        // it is refused.
        QVERIFY(QDir().mkpath(root + "/Content"));
        QCOMPARE(_resolve_model_path(item(outside.filePath("a.3ds")), meta, root, {}), outside.filePath("a.3ds"));
        QVERIFY(write_file(dir.filePath("up.3ds"), "up"));
        // Seen from the library's root this leads to the existing up.3ds; seen from Content it
        // stays in the root, where no such file is.
        QCOMPARE(_resolve_model_path(item("../up.3ds"), meta, root, {}), QString());
        // Seen from Content this one leads to up.3ds, so the two references together test the way
        // out of both places searched.
        QCOMPARE(_resolve_model_path(item("../../up.3ds"), meta, root, {}), QString());
    }

    void element_of_no_library_looks_under_the_current_folder() {
        QTemporaryDir dir;
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(write_file(dir.filePath("Content/cwd.3ds"), "x"));
        const QString found = _resolve_model_path(item("cwd.3ds"), nullptr, QString(), {});
        // The current folder belongs to the whole process, so it is set back before the
        // comparison, which returns from the test when it fails. It also means that the path found
        // must be absolute to resolve here.
        QDir::setCurrent(saved);
        // Canonical paths are compared because the temporary folder may itself be reached through
        // a link, which the current folder's path would show resolved.
        QCOMPARE(QFileInfo(found).canonicalFilePath(), QFileInfo(dir.filePath("Content/cwd.3ds")).canonicalFilePath());
    }

    void archive_library_order_pending_then_archive() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("lib.libx");
        QVERIFY(test::write_zip(libx, {test::ascii_entry("Content/m.3ds", "archived"), test::ascii_entry("lib.xml", "<Body/>")}));
        const auto meta = libx_meta(libx);
        // The second candidate, other.3ds, is never in the archive. It is put on disk below to
        // show that an archive library does not fall back to files beside it.
        const auto elem = item("m.3ds", "other.3ds");
        // Not pending: the archive's copy, extracted into the model folder.
        const QString copy = _resolve_model_path(elem, meta, dir.path(), {});
        QVERIFY(copy.startsWith(_get_model_temp_dir()));
        QCOMPARE(read_file(copy), QByteArray("archived"));
        // A pending file of this library comes first; the disk beside the archive never counts.
        QVERIFY(write_file(dir.filePath("Content/other.3ds"), "beside"));
        const QString staged = dir.filePath("staged.3ds");
        QVERIFY(write_file(staged, "staged"));
        test::StdoutCapture out;
        // The reference m.3ds becomes Content/m.3ds and matches the entry Content/M.3DS whatever
        // its case. The answer is the staged file itself, not a copy of it in the model folder.
        QCOMPARE(_resolve_model_path(elem, meta, dir.path(), {{staged, "Content/M.3DS", libx}}), staged);
        // A single resolution writes the found line twice. The line for a missing file has a comma
        // after "pending", so this filter does not count it.
        QCOMPARE(viewer_lines(out.finish()).filter(QString::fromUtf8("Найден в pending: ")).size(), 2);
        // A pending entry whose file is gone: the archive's copy again.
        QCOMPARE(_resolve_model_path(elem, meta, dir.path(), {{dir.filePath("gone.3ds"), "Content/m.3ds", libx}}), copy);
        // The latest entry records "no file": nothing, whatever the archive and the other names hold.
        QCOMPARE(_resolve_model_path(elem, meta, dir.path(),
                                     {{staged, "Content/m.3ds", libx}, {QString(), "Content/m.3ds", libx}}),
                 QString());
        // Another library's pending file is not this element's.
        QCOMPARE(_resolve_model_path(elem, meta, dir.path(), {{staged, "Content/m.3ds", dir.filePath("b.libx")}}), copy);
        // The archive itself gone: nothing.
        QVERIFY(QFile::remove(libx));
        // The copy extracted earlier was not invalidated, yet it is not returned: a copy answers
        // only for an archive that can still be read.
        QCOMPARE(_resolve_model_path(elem, meta, dir.path(), {}), QString());
    }

    void extraction_finds_entries_as_the_archive_lists_them() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("lib.libx");
        QVERIFY(test::write_zip(libx, {test::ascii_entry("content/model.3ds", "first"),
                                       test::ascii_entry("CONTENT/MODEL.3DS", "second"),
                                       test::ascii_entry("root.3ds", "at the root"),
                                       test::ascii_entry("Content/Content/x.3ds", "x"),
                                       test::ascii_entry("Content/\x8E\xA1.3ds", "repaired")}));
        // Two entries match the request when case is ignored, and the one listed first wins. The
        // copy takes its file name from the request, not from the entry.
        const QString copy = _extract_model_from_libx(libx, "Content/Model.3DS", {}).path;
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("Model.3DS"));
        QCOMPARE(read_file(copy), QByteArray("first"));
        // The key is the name of the copy's folder. It is the same for Model.3DS and model.3ds, so
        // requests that differ only in case share a folder.
        QCOMPARE(QFileInfo(copy).dir().dirName(), _model_cache_key(libx, "content/model.3ds"));
        // The archive holds only root.3ds, without the prefix: a request with the prefix falls
        // back to the name without it.
        QCOMPARE(read_file(_extract_model_from_libx(libx, "Content/root.3ds", {}).path), QByteArray("at the root"));
        test::StdoutCapture out;
        QCOMPARE(_extract_model_from_libx(libx, "x.3ds", {}).path, QString());   // no prefix: not found at Content/x.3ds
        QCOMPARE(viewer_lines(out.finish()), QStringList{QString::fromUtf8("[3D Viewer] Файл не найден в архиве: x.3ds")});
        // A name repaired at load is found under the name the archive lists, with or without the prefix.
        auto opened = zip::ZipReader::open(libx);
        QVERIFY(opened);
        // The name is taken from the reader, not spelled out here, because the corrections are
        // keyed by exactly the text the reader makes of the entry's bytes. Index 4 is the last of
        // the five entries written above.
        const QString as_listed = (*opened)->entries()[4].name;
        const FilenameCorrections corrections{{as_listed, QString::fromUtf8("Content/Об.3ds")}};
        // The request has a small "о" where the correction has a capital one, so the case of
        // Cyrillic letters is ignored as well.
        const QString repaired = _extract_model_from_libx(libx, QString::fromUtf8("Content/об.3ds"), corrections).path;
        QCOMPARE(read_file(repaired), QByteArray("repaired"));
        QCOMPARE(QFileInfo(repaired).fileName(), QString::fromUtf8("об.3ds"));
    }

    void extraction_reuses_its_copy_until_invalidated() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("lib.libx");
        QVERIFY(test::write_zip(libx, {test::ascii_entry("Content/a.3ds", "archived"), test::ascii_entry("a.3ds", "root")}));
        const QString copy = _extract_model_from_libx(libx, "Content/a.3ds", {}).path;
        const QString root_copy = _extract_model_from_libx(libx, "a.3ds", {}).path;
        // Both copies are called a.3ds. They do not overwrite each other because each lies in a
        // folder named by its own key.
        QVERIFY(copy != root_copy);
        // Other bytes mark the copy, so the next read shows whether it was reused or extracted
        // again.
        QVERIFY(write_file(copy, "stale"));
        QCOMPARE(_extract_model_from_libx(libx, "Content/a.3ds", {}).path, copy);
        QCOMPARE(read_file(copy), QByteArray("stale"));   // a present copy is never compared or rewritten
        // The invalidation of Content/a.3ds drops both its copies; the next extraction reads the archive.
        _invalidate_model_asset_cache(libx, "Content/a.3ds");
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!QFileInfo::exists(root_copy));
        QCOMPARE(read_file(_extract_model_from_libx(libx, "Content/a.3ds", {}).path), QByteArray("archived"));
        // Another library with the same entry has its own copy.
        const QString other = dir.filePath("other.libx");
        // The second archive has the same bytes under another path, so only the path can tell the
        // two copies apart.
        QVERIFY(QFile::copy(libx, other));
        QVERIFY(_extract_model_from_libx(other, "Content/a.3ds", {}).path != copy);
    }

    // The archive's directory is kept between lookups, but a changed archive is read again: an entry
    // added since is found, one removed since is not, and the first of equal names is the new file's.
    void extraction_follows_an_archive_changed_since() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("lib.libx");
        QVERIFY(test::write_zip(libx, {test::ascii_entry("Content/a.3ds", "a")}));
        // Holds back the viewer's lines about entries not found, which this test provokes on
        // purpose.
        test::StdoutCapture quiet;
        QCOMPARE(read_file(_extract_model_from_libx(libx, "Content/a.3ds", {}).path), QByteArray("a"));
        // This lookup fails before the archive changes, so the later success also shows that a
        // miss is not remembered for good.
        QCOMPARE(_extract_model_from_libx(libx, "Content/b.3ds", {}).path, QString());
        QVERIFY(test::write_zip(libx, {test::ascii_entry("Content/B.3DS", "b"), test::ascii_entry("Content/b.3ds", "second")}));
        QCOMPARE(read_file(_extract_model_from_libx(libx, "Content/b.3ds", {}).path), QByteArray("b"));
        // The copy of a.3ds extracted above is dropped first, so the empty answer can come only
        // from the new archive's list of entries.
        _invalidate_model_asset_cache(libx, "Content/a.3ds");
        QCOMPARE(_extract_model_from_libx(libx, "Content/a.3ds", {}).path, QString());
    }

    void extraction_answers_empty_for_any_failure() {
        QTemporaryDir dir;
        const QString not_zip = dir.filePath("bad.libx");
        QVERIFY(write_file(not_zip, "not an archive"));
        test::StdoutCapture out;
        QCOMPARE(_extract_model_from_libx(not_zip, "Content/a.3ds", {}).path, QString());
        QCOMPARE(_extract_model_from_libx(dir.filePath("none.libx"), "Content/a.3ds", {}).path, QString());
        // An unreadable or absent archive gives an empty path without a viewer line, unlike an
        // entry missing from a readable archive, which is logged.
        QVERIFY(viewer_lines(out.finish()).isEmpty());
    }

    // An archived model is copied into the model folder on selection: one over the bound is refused
    // with its text before a byte is written, one whose header lies ends as damage, told as such and
    // not as a missing model.
    void archived_model_over_the_bound_writes_nothing_data() {
        QTest::addColumn<quint64>("inflated");
        QTest::addColumn<quint64>("declared");
        QTest::addColumn<bool>("refused_with_text");
        // Only 4096 bytes are really there, but the header declares 2 GiB. The declared size alone
        // is enough for the refusal.
        QTest::newRow("says huge") << quint64(4096) << (quint64(1) << 31) << true;
        // One byte over the limit behind a header of 4096 bytes: the declared size passes the
        // first check, so the mismatch has to be noticed while unpacking.
        QTest::newRow("says small, inflates past the bound") << quint64(MODEL_FILE_SIZE_LIMIT) + 1 << quint64(4096) << false;
        QTest::newRow("says 1 KiB, inflates to 1 GiB") << (quint64(1) << 30) << quint64(1024) << false;
    }
    void archived_model_over_the_bound_writes_nothing() {
        QFETCH(quint64, inflated);
        QFETCH(quint64, declared);
        QFETCH(bool, refused_with_text);
        QTemporaryDir dir;
        const QString libx = dir.filePath("bomb.libx");
        QVERIFY(test::write_archive_with_zero_entry(libx, "<Stg/>", "Content/bomb.3ds", inflated, declared));
        const test::Watchdog watchdog("unpacking an archived model");
        ResolvedModel found;
        QString error;
        try {
            // Two outcomes are kept apart: a declared size over the limit throws Error and leaves
            // found as it was, while a false header returns normally with an empty path and the
            // reason in damage.
            found = _resolve_model(item("bomb.3ds"), libx_meta(libx), dir.path(), {});
        } catch (const Error& e) {
            error = e.message();
        }
        QVERIFY(found.path.isEmpty());
        QCOMPARE(error, refused_with_text ? QStringLiteral("Файл модели слишком велик: ") + libx + "/Content/bomb.3ds" : QString());
        if (!refused_with_text)
            QVERIFY2(found.damage.contains(QString::fromUtf8("«Content/bomb.3ds»")) && found.damage.contains(u"не совпадает"),
                     qPrintable(found.damage));
        // The folder is worked out from the same key the extraction uses. A folder that was never
        // made lists as empty too, and the Hidden and System filters let a partly written file of
        // an unusual kind show up.
        const QDir copies(_get_model_temp_dir() + "/" + _model_cache_key(libx, "Content/bomb.3ds"));
        QCOMPARE(copies.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    void model_folder_comes_back_when_it_vanished() {
        QTemporaryDir dir;
        const QString libx = dir.filePath("lib.libx");
        QVERIFY(test::write_zip(libx, {test::ascii_entry("Content/a.3ds", "archived")}));
        const QString first = _get_model_temp_dir();
        QVERIFY(QFileInfo(first).fileName().startsWith("kolmo_models_"));
        QCOMPARE(_get_model_temp_dir(), first);
        // Removed behind the back of the code that remembers the path, as a cleaner of temporary
        // files might do.
        QVERIFY(QDir(first).removeRecursively());
        const QString copy = _extract_model_from_libx(libx, "Content/a.3ds", {}).path;
        QVERIFY(!copy.isEmpty());
        // The new folder has a new name; the old path is not made again. Callers must therefore
        // ask for the folder each time and not keep its path.
        QVERIFY(!copy.startsWith(first + "/"));
        QCOMPARE(read_file(copy), QByteArray("archived"));
        const QString second = _get_model_temp_dir();
        _cleanup_model_temp_dir();
        QVERIFY(!QFileInfo::exists(second));
        _cleanup_model_temp_dir();   // nothing left: nothing happens
    }

    void model_folder_is_removed_at_normal_exit() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child is this same program: main sees the variable and makes the folder instead of
        // running the tests. Adding it to the system environment keeps the child's temporary
        // folder the same as here.
        env.insert("KOLMO_TEST_MAKE_MODEL_FOLDER", "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QString folder = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // The name is checked first, because an empty output would make the check for a vanished
        // folder pass without proving anything.
        QVERIFY(QFileInfo(folder).fileName().startsWith("kolmo_models_"));
        QVERIFY(!QFileInfo::exists(folder));
    }
};

int main(int argc, char** argv) {
    // Decided before the application object and the tests exist, so the child does nothing but
    // this and cannot start children of its own.
    if (qEnvironmentVariableIsSet("KOLMO_TEST_MAKE_MODEL_FOLDER")) {
        // A run that makes the model folder, fills it and ends normally.
        const QString folder = _get_model_temp_dir();
        // A file in a subfolder means that the removal at exit has to empty the folder, not just
        // delete it.
        write_file(folder + "/1/a.3ds", "x");
        std::printf("%s\n", folder.toUtf8().constData());
        // Returning from main runs the exit handlers and flushes the printed path, which the
        // parent reads after the child has ended.
        return 0;
    }
    // Must exist before the tests run, since applicationFilePath, used to start the child, needs
    // it.
    QCoreApplication app(argc, argv);
    TestModelFiles tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_model_files.moc"
