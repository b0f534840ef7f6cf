#include "library/library_validation.h"

#include "library/file_errors.h"
#include "library/file_platform.h"
#include "library/xml_parse.h"
#include "library/zip_reader.h"

namespace kolmo {

namespace {

bool has_body(const QByteArray& xml) { return xml::root_or_child_named(xml, u"Body").value_or(false); }

// The archive test (every entry unpacks and matches its CRC-32, in directory order) and the search
// for a usable XML in one pass: each entry is unpacked once, and an XML entry is parsed without a
// tree of ours until one holds a Body.
void validate_archive(const QString& candidate) {
    auto opened = zip::ZipReader::open(candidate);
    if (!opened)
        throw Error(opened.error());
    zip::ZipReader& reader = **opened;
    const auto& entries = reader.entries();
    bool found = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto data = reader.read(i, entries[i].uncompressed_size);
        if (!data)
            throw ValidationError(QStringLiteral("Повреждена запись архива: ") + entries[i].name);
        if (found)
            continue;
        const QString lower = entries[i].name.toLower();
        if (lower.endsWith(u".xml") || lower.endsWith(u".stg"))
            found = has_body(*data);
    }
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
