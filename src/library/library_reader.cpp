#include "library/library_reader.h"

#include "app/constants.h"
#include "app/text.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "library/codepoint_order.h"
#include "library/save_baseline.h"
#include "library/xml_parse.h"
#include "library/xml_scan.h"
#include "library/xml_transcode.h"
#include "library/zip_directory_cache.h"
#include "library/zip_reader_ahead.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace kolmo {

namespace {

const QString CONTENT_TYPES_NAME = QStringLiteral("[Content_Types].xml");

bool is_candidate_name(const QString& name) {
    return name.endsWith(u".xml", Qt::CaseInsensitive) || name.endsWith(u".stg", Qt::CaseInsensitive);
}

// Deflate packs at most about 1:1032 and no entry holds more than the archive: a larger claim is a
// damaged or forged directory, not a library too large to open.
bool size_is_plausible(const zip::EntryInfo& e, quint64 archive_size) {
    const quint64 packed = std::min(e.compressed_size, archive_size);
    return e.uncompressed_size <= packed * 1032 + 4096;
}

// The read of one library whose document root and Body were found, from the file whose status read is;
// the caller adds what its kind keeps.
LibraryRead library_read(const QString& path, const FileStatus& read, const xml::ElementPtr& root,
                         const xml::ElementPtr& body, bool is_libx, const QString& xml_name, qsizetype xml_size) {
    LibraryRead out;
    out.body = body;
    out.meta = std::make_shared<SourceMeta>();
    SourceMeta& m = *out.meta;
    m.path = path;
    m.filename = QFileInfo(path).fileName();
    m.is_libx = is_libx;
    m.stg_context = stg_context_copy(root, body);
    m.original_xml_name = xml_name.isNull() ? m.filename : xml_name;
    m.xml_size = xml_size;
    // The file a save compares with is the one read, whatever the path leads to by now.
    m._disk_signature = _disk_signature_of(read);
    out.window.stg_context = m.stg_context;
    return out;
}

// A folder library's XML, the status of the file it came from and the folder it was read in.
struct LibraryFileRead {
    QByteArray bytes;
    FileStatus status;
    std::optional<HeldFolder> folder;
};

// A folder library's XML, only from a regular file and only up to the bound: a device or a pipe under
// a library's name would block the read or fill memory without end.
std::expected<LibraryFileRead, QString> read_library_file(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists())
        return std::unexpected(_missing_file_text(path));
    if (!fi.isFile())
        return std::unexpected(QStringLiteral("Это не файл: %1").arg(path));
    const QString too_big = QStringLiteral("XML библиотеки слишком велик: %1").arg(path);
    if (quint64(fi.size()) > MAX_LIBRARY_XML_SIZE)
        return std::unexpected(too_big);
    // The folder is held from here on, as the user reached it: the library's Content is written in
    // it later, never found again through its path.
    LibraryFileRead read;
    std::optional<HeldFile> held;
    try {
        read.folder.emplace(HeldFolder::followed(fi.absolutePath()));
        held.emplace(HeldFile::open_followed(*read.folder, fi.fileName()));
    } catch (const OsError& e) {
        return std::unexpected(QStringLiteral("Не удалось открыть файл %1: %2 (%3)")
                                   .arg(path, _read_failure_cause(e.code()), e.message()));
    }
    QFile& f = held->device();
    if (const std::optional<FileStatus> status = open_file_status(f))
        read.status = *status;
    else
        return std::unexpected(_read_failure_text(path, f));
    if (!read.status.regular)
        return std::unexpected(QStringLiteral("Это не файл: %1").arg(path));
    QByteArray& bytes = read.bytes;
    bytes.reserve(read.status.size);
    char buf[1 << 16];
    for (;;) {
        const qint64 n = f.read(buf, sizeof buf);
        if (n < 0)
            return std::unexpected(_read_failure_text(path, f));
        if (n == 0)
            return read;
        if (quint64(bytes.size()) + quint64(n) > MAX_LIBRARY_XML_SIZE)
            return std::unexpected(too_big);  // the file grew after its size was read
        bytes.append(buf, n);
    }
}

std::expected<LibraryRead, QString> read_folder_library(const QString& path) {
    auto read = read_library_file(path);
    if (!read)
        return std::unexpected(read.error());
    auto root = xml::parse_xml_bytes(read->bytes);
    if (!root)
        return std::unexpected(root.error());
    xml::ElementPtr body = _find_body_in_root(*root);
    if (!body)
        return std::unexpected(QStringLiteral("В XML нет узла <Body>"));
    LibraryRead out = library_read(path, read->status, *root, body, false, QString(), read->bytes.size());
    out.meta->_library_folder = std::move(read->folder);
    return out;
}

// An archive entry unpacked (its size) and parsed (the parse's answer).
struct ParsedEntry {
    quint64 size;
    std::expected<xml::ElementPtr, QString> root;
};

// The usual document is read while it unpacks, and checked as UTF-8 as it arrives, on the
// unpacking thread; anything else is parsed from the whole bytes, as parse_xml_bytes would. Nothing
// when the entry cannot be unpacked.
std::optional<ParsedEntry> parse_entry(zip::ZipReader& zr, qsizetype index, quint64 max_size) {
    std::optional<xml::Utf8Check> check;
    auto ahead = zip::EntryAhead::start(zr, index, max_size, [&check](const char* bytes, size_t arrived, bool last) {
        if (!check)
            check.emplace(bytes);
        check->arrived(arrived, last);
    });
    if (!ahead) {
        auto bytes = zr.read(index, max_size);
        if (!bytes)
            return std::nullopt;
        return ParsedEntry{quint64(bytes->size()), xml::parse_xml_bytes(*bytes)};
    }
    std::optional<xml::ElementPtr> scanned = xml::scan_plain_document(
        xml::ArrivingText{ahead->data(), ahead->size(), [&ahead](size_t want) { return ahead->wait_for(want); }});
    auto bytes = ahead->finish();
    if (!bytes)
        return std::nullopt;
    const quint64 size = quint64(bytes->size());
    if (check && check->passed() && xml::read_as_utf8(*bytes)) {
        // The text as it stands: what the scan took or left is what parse_xml_bytes would.
        if (scanned)
            return ParsedEntry{size, std::move(*scanned)};
        return ParsedEntry{size, xml::parse_xml_bytes_general(*bytes)};
    }
    scanned.reset();
    return ParsedEntry{size, xml::parse_xml_bytes(*bytes)};
}

std::expected<LibraryRead, QString> read_archive(const QString& path) {
    std::optional<FileStatus> read;
    auto opened = zip::open_archive_noting(path, read);
    if (!opened)
        return std::unexpected(opened.error());
    if (!read)
        return std::unexpected(_missing_file_text(path));  // not there at the first look
    zip::ZipReader& zr = **opened;

    FilenameCorrections corrections;
    QHash<QString, QString> stored_of;     // repaired name -> stored name; the later entry wins
    QHash<QString, qsizetype> index_of;    // stored name -> its last entry, the one a read by name gets
    QStringList repaired;
    repaired.reserve(zr.entries().size());
    for (qsizetype i = 0; i < zr.entries().size(); ++i) {
        const auto& e = zr.entries()[i];
        const QString fixed = repaired_entry_name(e.name, e.utf8(), corrections);
        repaired.append(fixed);
        stored_of.insert(fixed, e.name);
        index_of.insert(e.name, i);
    }

    struct Candidate {
        bool not_manifest;
        QString key;
        QString name;
    };
    QList<Candidate> candidates;
    for (const QString& name : repaired)
        if (is_candidate_name(name))
            candidates.append({name != CONTENT_TYPES_NAME, lower(name), name});
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.not_manifest != b.not_manifest)
            return !a.not_manifest;
        return codepoint_less(a.key, b.key);
    });

    const quint64 archive_size = quint64(read->size);
    quint64 budget = MAX_LIBRARY_XML_TOTAL;
    QString too_large;   // the first candidate refused for its size, named when nothing else serves
    for (const Candidate& c : candidates) {
        const qsizetype index = index_of.value(stored_of.value(c.name, c.name), -1);
        if (index < 0)
            continue;
        if (zr.entries()[index].uncompressed_size > MAX_LIBRARY_XML_SIZE) {
            if (too_large.isNull() && size_is_plausible(zr.entries()[index], archive_size))
                too_large = c.name;
            continue;
        }
        if (zr.entries()[index].uncompressed_size > budget)
            continue;
        auto parsed = parse_entry(zr, index, std::min(budget, MAX_LIBRARY_XML_SIZE));
        if (!parsed)
            continue;
        budget -= parsed->size;
        const auto& root = parsed->root;
        if (!root)
            continue;
        xml::ElementPtr body = _find_body_in_root(*root);
        if (!body)
            continue;
        LibraryRead out = library_read(path, *read, *root, body, true, c.name, qsizetype(parsed->size));
        SourceMeta& m = *out.meta;
        m.zip_comment = zr.comment().isEmpty() ? DEFAULT_LIBX_COMMENT : zr.comment();
        m.filename_corrections = corrections;
        out.window.zip_comment = zr.comment();
        out.window.filename_corrections = corrections;
        out.window.original_xml_name = c.name;
        return out;
    }
    if (!too_large.isNull())
        return std::unexpected(QStringLiteral("XML библиотеки слишком велик: ") + too_large);
    return std::unexpected(QStringLiteral("В .libx не найден подходящий XML с <Body>"));
}

} // namespace

void commit_reader_copies(const ReaderWindowCopies& copies, std::optional<QByteArray>& zip_comment,
                          std::optional<FilenameCorrections>& filename_corrections, xml::ElementPtr& stg_context,
                          QString& original_xml_name) {
    if (copies.zip_comment)
        zip_comment = copies.zip_comment;
    if (copies.filename_corrections)
        filename_corrections = copies.filename_corrections;
    stg_context = copies.stg_context;
    if (copies.original_xml_name)
        original_xml_name = *copies.original_xml_name;
}

xml::ElementPtr _find_body_in_root(const xml::ElementPtr& root) {
    return root ? root->find(u"Body") : nullptr;
}

xml::ElementPtr stg_context_copy(const xml::ElementPtr& root, const xml::ElementPtr& body) {
    xml::ElementPtr ctx = root ? root->find(u"StgContext") : nullptr;
    if (!ctx && body)
        ctx = body->find(u"StgContext");
    if (!ctx)
        return nullptr;
    // The element alone: whatever text follows it in the file is not part of it.
    xml::ElementPtr copy = ctx->deepCopy();
    copy->setTail(QString());
    return copy;
}

std::expected<LibraryRead, QString> _extract_body_with_meta(const QString& path) {
    if (path.endsWith(u".libx", Qt::CaseInsensitive))
        return read_archive(path);
    return read_folder_library(path);
}

std::expected<xml::ElementPtr, QString> _extract_body(const QString& path) {
    auto read = _extract_body_with_meta(path);
    if (!read)
        return std::unexpected(read.error());
    return read->body;
}

} // namespace kolmo
