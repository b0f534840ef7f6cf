#include "library/save_baseline.h"

#include "app/text.h"
#include "library/file_platform.h"
#include "library/library_backups.h"
#include "library/xml_bytes.h"

#include <openssl/evp.h>

#include <memory>

#include <vector>

namespace kolmo {

qsizetype _count_items(const xml::Element& root) {
    qsizetype n = 0;
    std::vector<const xml::Element*> stack{&root};
    while (!stack.empty()) {
        const xml::Element* e = stack.back();
        stack.pop_back();
        n += e->tag() == u"Item";
        for (const auto& c : e->children())
            stack.push_back(c.get());
    }
    return n;
}

BodyState _body_state(const xml::ElementPtr& body) {
    BodyState s;
    if (!body)
        return s;
    s.caption = strip(body->get(u"Caption"));
    s.items = _count_items(*body);
    // OpenSSL's SHA-256 uses the processor's SHA instructions; the Body is hashed at every open, close
    // test and save, and writing it is most of that time, so a large Body is written by the split
    // writer's threads into one buffer (the bytes one thread writes) and then hashed at once.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    QByteArray buffer;
    append_element_bytes(buffer, *body, true, LineEnds::Lf, nullptr);
    EVP_DigestUpdate(hash.get(), buffer.constData(), size_t(buffer.size()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(hash.get(), digest, &length);
    s.signature = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
    return s;
}

std::optional<DiskSignature> _disk_signature(const QString& path) {
    const auto st = file_status(path);
    if (!st)
        return std::nullopt;
    return DiskSignature{st->size, st->mtime_ns, st->ctime_ns};
}

void _set_source_baseline(SourceMeta& meta, const xml::ElementPtr& body) {
    const BodyState s = _body_state(body);
    meta._saved_caption = s.caption;
    meta._saved_item_count = s.items;
    meta._saved_body_signature = s.signature;
    meta._disk_signature = _disk_signature(meta.path);
}

void _refresh_source_disk_signature_for_path(const QList<SourceMetaPtr>& sources, const QString& path) {
    const QString key = _normalized_library_path(path);
    const auto sig = _disk_signature(path);
    for (const auto& meta : sources)
        if (meta && !meta->path.isEmpty() && _normalized_library_path(meta->path) == key)
            meta->_disk_signature = sig;
}

void _refresh_source_baseline_for_path(const QList<SourceMetaPtr>& sources, const QString& path) {
    const QString key = _normalized_library_path(path);
    for (const auto& meta : sources)
        if (meta && !meta->path.isEmpty() && _normalized_library_path(meta->path) == key && meta->body)
            _set_source_baseline(*meta, meta->body);
}

bool _source_has_unsaved_changes(const SourceMeta& meta) {
    if (!meta.body || !meta._saved_body_signature || meta._saved_body_signature->isEmpty())
        return false;
    return _body_state(meta.body).signature != *meta._saved_body_signature;
}

bool _has_unsaved_library_changes(const QList<SourceMetaPtr>& sources, const PendingArchiveFiles& pending) {
    if (!pending.isEmpty())
        return true;
    for (const auto& meta : sources)
        if (meta && _source_has_unsaved_changes(*meta))
            return true;
    return false;
}

} // namespace kolmo
