#include "library/library_validation.h"

#include "app/parallel_ranges.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "library/xml_parse.h"
#include "library/xml_scan.h"
#include "library/xml_transcode.h"
#include "library/zip_qfile_io.h"
#include "library/zip_reader.h"
#include "library/zip_reader_ahead.h"

#include <atomic>
#include <memory>
#include <optional>

namespace kolmo {

namespace {

bool has_body(const QByteArray& xml) { return xml::root_or_child_named(xml, u"Body").value_or(false); }

// An XML entry unpacked whole (damaged: nothing), and whether it parses with a Body. The usual
// document is checked as it unpacks, with no tree of the parser's beside its text; anything else
// is parsed from the whole bytes.
std::optional<bool> entry_has_body(zip::ZipReader& reader, qsizetype index, quint64 size) {
    std::optional<xml::Utf8Check> check;
    auto ahead = zip::EntryAhead::start(reader, index, size, [&check](const char* bytes, size_t arrived, bool last) {
        if (!check)
            check.emplace(bytes);
        check->arrived(arrived, last);
    });
    if (!ahead) {
        auto bytes = reader.read(index, size);
        if (!bytes)
            return std::nullopt;
        return has_body(*bytes);
    }
    const std::optional<bool> scanned = xml::scan_plain_root_or_child(
        xml::ArrivingText{ahead->data(), ahead->size(), [&ahead](size_t want) { return ahead->wait_for(want); }},
        "Body");
    const auto bytes = ahead->finish();
    if (!bytes)
        return std::nullopt;
    if (scanned && check && check->passed() && xml::read_as_utf8(*bytes))
        return *scanned;
    return has_body(*bytes);
}

// Entries enough that a range of them is unpacked faster on a thread of its own than the thread
// is started and the archive opened again.
constexpr size_t kLeastEntriesPerThread = 1024;

// The archive test (every entry unpacks and matches its CRC-32) and the search for a usable XML in
// one pass: each entry is unpacked once, and an XML entry is parsed without a tree of ours until one
// holds a Body. Ranges of entries go to a few threads, each through a reader of its own; the first
// damaged entry in directory order is the one reported.
std::shared_ptr<const zip::ZipDirectory> validate_archive(const HeldFile& candidate) {
    const std::function<int()> opener = candidate.reopener();
    auto opened = zip::ZipReader::open(candidate.path(), nullptr, opener);
    if (!opened)
        throw Error(opened.error());
    const std::shared_ptr<const zip::ZipDirectory> directory = (*opened)->directory();
    const QList<zip::EntryInfo>& entries = directory->entries;
    std::atomic<bool> found = false;
    for_each_range(size_t(entries.size()), kLeastEntriesPerThread, [&](size_t begin, size_t end) {
        std::unique_ptr<zip::ZipReader> own;
        if (begin != 0) {
            auto reopened = zip::ZipReader::open(candidate.path(), directory, opener);
            if (!reopened)
                throw Error(reopened.error());
            own = std::move(*reopened);
        }
        zip::ZipReader& reader = own ? *own : **opened;
        for (size_t i = begin; i < end; ++i) {
            const QString& name = entries[i].name;
            const bool wanted = !found.load(std::memory_order_relaxed) &&
                                (name.endsWith(u".xml", Qt::CaseInsensitive) || name.endsWith(u".stg", Qt::CaseInsensitive));
            std::optional<bool> body = false;
            if (wanted)
                body = entry_has_body(reader, qsizetype(i), entries[i].uncompressed_size);
            else if (!reader.read(qsizetype(i), entries[i].uncompressed_size))
                body = std::nullopt;
            if (!body)
                throw ValidationError(QStringLiteral("Повреждена запись архива: ") + entries[i].name);
            if (*body)
                found = true;
        }
    });
    if (!found)
        throw ValidationError(QStringLiteral("В сохраняемом LIBX не найден корректный узел <Body>"));
    return directory;
}

} // namespace

xml::ElementPtr _find_body_in_serialized_root(const xml::ElementPtr& root) {
    if (!root)
        return nullptr;
    if (root->tag() == u"Body")
        return root;
    return root->find(u"Body");
}

std::shared_ptr<const zip::ZipDirectory> _validate_library_candidate(const HeldFile& candidate,
                                                                     const QString& target_path) {
    const HeldStatus st = candidate.status();
    if (!st.file.regular || st.file.size == 0)
        throw ValidationError(QStringLiteral("Временный файл библиотеки пуст"));
    if (target_path.toLower().endsWith(u".libx"))
        return validate_archive(candidate);
    QFile file;
    if (!zip::open_source(file, zip::FileSource{candidate.path(), candidate.reopener()}))
        throw Error(_open_failure_text(candidate.path(), file));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(_read_failure_text(candidate.path(), file));
    const auto body = xml::root_or_child_named(bytes, u"Body");
    if (!body)
        throw Error(body.error());
    if (!*body)
        throw ValidationError(QStringLiteral("В сохраняемом XML не найден узел <Body>"));
    return nullptr;
}

} // namespace kolmo
