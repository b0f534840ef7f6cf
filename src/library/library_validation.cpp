#include "library/library_validation.h"

#include "library/file_errors.h"
#include "library/file_platform.h"
#include "library/xml_parse.h"
#include "library/zip_reader.h"

namespace kolmo {

namespace {

void validate_archive(const QString& candidate) {
    auto opened = zip::ZipReader::open(candidate);
    if (!opened)
        throw Error(opened.error());
    zip::ZipReader& reader = **opened;
    const auto& entries = reader.entries();
    // The archive test: every entry unpacks and matches its CRC-32, in directory order.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (!reader.read(i, entries[i].uncompressed_size))
            throw ValidationError(QStringLiteral("Повреждена запись архива: ") + entries[i].name);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString lower = entries[i].name.toLower();
        if (!lower.endsWith(u".xml") && !lower.endsWith(u".stg"))
            continue;
        auto data = reader.read(i, entries[i].uncompressed_size);
        if (!data)
            continue;
        auto root = xml::parse_xml_bytes(*data);
        if (root && _find_body_in_serialized_root(*root))
            return;
    }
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
    auto root = xml::parse_xml_file(candidate_path);
    if (!root)
        throw Error(root.error());
    if (!_find_body_in_serialized_root(*root))
        throw ValidationError(QStringLiteral("В сохраняемом XML не найден узел <Body>"));
}

} // namespace kolmo
