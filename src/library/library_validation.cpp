#include "library/library_validation.h"

#include "app/parallel_ranges.h"
#include "library/file_errors.h"
#include "library/file_platform.h"
#include "library/xml_parse.h"
#include "library/zip_reader.h"

#include <atomic>
#include <memory>

namespace kolmo {

namespace {

bool has_body(const QByteArray& xml) { return xml::root_or_child_named(xml, u"Body").value_or(false); }

// Entries enough that a range of them is unpacked faster on a thread of its own than the thread
// is started and the archive opened again.
constexpr size_t kLeastEntriesPerThread = 1024;

// The archive test (every entry unpacks and matches its CRC-32) and the search for a usable XML in
// one pass: each entry is unpacked once, and an XML entry is parsed without a tree of ours until one
// holds a Body. Ranges of entries go to a few threads, each through a reader of its own; the first
// damaged entry in directory order is the one reported.
void validate_archive(const QString& candidate) {
    auto opened = zip::ZipReader::open(candidate);
    if (!opened)
        throw Error(opened.error());
    const std::shared_ptr<const zip::ZipDirectory> directory = (*opened)->directory();
    const QList<zip::EntryInfo>& entries = directory->entries;
    std::atomic<bool> found = false;
    for_each_range(size_t(entries.size()), kLeastEntriesPerThread, [&](size_t begin, size_t end) {
        std::unique_ptr<zip::ZipReader> own;
        if (begin != 0) {
            auto reopened = zip::ZipReader::open(candidate, directory);
            if (!reopened)
                throw Error(reopened.error());
            own = std::move(*reopened);
        }
        zip::ZipReader& reader = own ? *own : **opened;
        for (size_t i = begin; i < end; ++i) {
            auto data = reader.read(qsizetype(i), entries[i].uncompressed_size);
            if (!data)
                throw ValidationError(QStringLiteral("Повреждена запись архива: ") + entries[i].name);
            if (found.load(std::memory_order_relaxed))
                continue;
            const QString lower = entries[i].name.toLower();
            if ((lower.endsWith(u".xml") || lower.endsWith(u".stg")) && has_body(*data))
                found = true;
        }
    });
    if (!found)
        throw ValidationError(QStringLiteral("В сохраняемом LIBX не найден корректный узел <Body>"));
}

} // namespace

xml::ElementPtr _find_body_in_serialized_root(const xml::ElementPtr& root) {
    if (!root)
        return nullptr;
    if (root->tag() == u"Body")
        return root;
    return root->find(u"Body");
}

void _validate_library_candidate(const QString& candidate_path, const QString& target_path) {
    const auto st = file_status(candidate_path);
    if (!st || !st->regular || st->size == 0)
        throw ValidationError(QStringLiteral("Временный файл библиотеки пуст"));
    if (target_path.toLower().endsWith(u".libx")) {
        validate_archive(candidate_path);
        return;
    }
    const auto bytes = xml::read_xml_file_bytes(candidate_path);
    if (!bytes)
        throw Error(bytes.error());
    const auto body = xml::root_or_child_named(*bytes, u"Body");
    if (!body)
        throw Error(body.error());
    if (!*body)
        throw ValidationError(QStringLiteral("В сохраняемом XML не найден узел <Body>"));
}

} // namespace kolmo
