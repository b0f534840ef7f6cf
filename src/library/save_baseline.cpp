/*
 * Tells whether a loaded library differs from its last baseline by hashing the serialised Body
 * with SHA-256 and comparing digests held in SourceMeta. Because hashing is slow, a digest is also
 * cached there with the change count shared by all elements and the body's id, and is reused while
 * both still match. The count is read before the digest is worked out. A baseline can come from a
 * fresh serialisation, from the body's share of a document just built, or from a background
 * thread, and each way ends in keep_baseline. Disk signatures are kept apart from this and are not
 * touched by taking a baseline.
 */
#include "library/save_baseline.h"

#include "app/text.h"
#include "files/file_platform.h"
#include "files/library_backups.h"
#include "library/xml_bytes.h"

#include <openssl/evp.h>

#include <memory>
#include <system_error>
#include <vector>

namespace kolmo {

// Walks with its own stack instead of recursion, so deep nesting costs heap and not call stack.
// The root is counted too if it is an Item: a Body holding one folder Item with two Items inside
// gives 3.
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

namespace {

QString sha256_hex(QByteArrayView bytes) {
    // OpenSSL's SHA-256 uses the processor's SHA instructions.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // A failed set-up is thrown as bad_alloc, which PendingSourceBaseline::finish() catches before
    // it tries again on its own thread.
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    EVP_DigestUpdate(hash.get(), bytes.constData(), size_t(bytes.size()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(hash.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Caption and count are read from the live tree while the signature is handed in, so the caller
// must know that the signature still belongs to the tree as it stands.
BodyState state_with_signature(const xml::Element& body, QString signature) {
    BodyState s;
    s.caption = strip(body.get(u"Caption"));
    s.items = _count_items(body);
    s.signature = std::move(signature);
    return s;
}

} // namespace

BodyState _body_state_of_bytes(const xml::Element& body, QByteArrayView body_bytes) {
    return state_with_signature(body, sha256_hex(body_bytes));
}

BodyBaseline _document_body_baseline(const xml::Element& body, const QByteArray& document, const BodyBytes& where) {
    // The count is read here and not when the document was built, so no element may change between
    // the building and this call.
    const quint64 changes = xml::Element::changes();
    return {_body_state_of_bytes(body, QByteArrayView(document).sliced(where.begin, where.size)), changes};
}

BodyState _body_state(const xml::ElementPtr& body) {
    if (!body)
        return {};
    // The Body is hashed at every open, close test and save, and writing it is most of that time,
    // so a large Body is written by the split writer's threads into one buffer and then hashed at once.
    QByteArray buffer;
    // These bytes must equal the Body's share of a written document, since signatures from both
    // ways are compared. Other line ends here would make an untouched library look changed.
    append_element_bytes(buffer, *body, true, LineEnds::CrLf, nullptr);
    return _body_state_of_bytes(*body, buffer);
}

std::optional<DiskSignature> _disk_signature(const QString& path) {
    const auto st = file_status(path);
    if (!st)
        return std::nullopt;
    return _disk_signature_of(*st);
}

// Device and inode are part of the signature, so another file put under the same name differs even
// with equal size and times.
DiskSignature _disk_signature_of(const FileStatus& status) {
    return DiskSignature{status.size, status.mtime_ns, status.ctime_ns, status.device, status.inode};
}

namespace {

// changes must be the count that s was taken under. With a null body the saved signature becomes
// empty, which _source_has_unsaved_changes reads as no baseline, and the cache is left alone
// because it needs a body id.
void keep_baseline(SourceMeta& meta, const xml::ElementPtr& body, const BodyState& s, quint64 changes) {
    meta._saved_caption = s.caption;
    meta._saved_item_count = s.items;
    meta._saved_body_signature = s.signature;
    if (body)
        meta._worked_out_signature = SourceMeta::WorkedOutSignature{changes, body->id(), s.signature};
}

// Opening another library asks first whether this one has changed: with nothing changed since the
// last signature, the answer needs no second pass over the whole body.
const QString& current_body_signature(const SourceMeta& meta) {
    const quint64 changes = xml::Element::changes();
    auto& known = meta._worked_out_signature;
    // The count covers every element, so an edit in one library also makes the others hash again
    // once: cached at 41 and now 42 means a new pass. meta.body must not be null here; the caller
    // tests it.
    if (!known || known->changes != changes || known->body_id != meta.body->id())
        known = SourceMeta::WorkedOutSignature{changes, meta.body->id(), _body_state(meta.body).signature};
    return known->signature;
}

} // namespace

void _set_source_baseline(SourceMeta& meta, const xml::ElementPtr& body) {
    const quint64 changes = xml::Element::changes();
    const auto& known = meta._worked_out_signature;
    // On a cache hit only the caption and the item count are read again, which takes a walk of the
    // tree but no serialising.
    if (body && known && known->changes == changes && known->body_id == body->id())
        _set_source_baseline(meta, body, {state_with_signature(*body, known->signature), changes});
    else
        _set_source_baseline(meta, body, {_body_state(body), changes});
}

qsizetype _recorded_xml_size(const QList<SourceMetaPtr>& sources, const QList<xml::ElementPtr>& bodies) {
    qsizetype size = 0;
    for (const auto& meta : sources)
        if (meta && meta->body && bodies.contains(meta->body))
            size += meta->xml_size;
    return size;
}

void _keep_written_body_signatures(const QList<SourceMetaPtr>& sources, const QList<xml::ElementPtr>& bodies,
                                   const QByteArray& document, const QList<BodyBytes>& where) {
    const quint64 changes = xml::Element::changes();
    for (qsizetype i = 0; i < bodies.size() && i < where.size(); ++i) {
        QString signature;
        for (const auto& meta : sources) {
            if (!meta || meta->body != bodies[i])
                continue;
            // Hashed at the first record that holds the body and shared with the rest; a body no
            // record holds is not hashed.
            if (signature.isNull())
                signature = sha256_hex(QByteArrayView(document).sliced(where[i].begin, where[i].size));
            // Only the cache is filled. The saved signature stays, so the library still counts as
            // changed until _set_source_baseline runs and finds this entry.
            meta->_worked_out_signature = SourceMeta::WorkedOutSignature{changes, bodies[i]->id(), signature};
        }
    }
}

void _set_source_baseline(SourceMeta& meta, const xml::ElementPtr& body, const BodyBaseline& taken) {
    keep_baseline(meta, body, taken.state, taken.changes);
}

// changes_ is set before the thread starts, so an element changed later makes the cached signature
// stale instead of passing as current. The lambda holds its own pointer to the body, which keeps
// the tree alive while it is read.
PendingSourceBaseline::PendingSourceBaseline(SourceMetaPtr meta)
    : meta_(std::move(meta)), changes_(xml::Element::changes()) {
    try {
        state_ = std::async(std::launch::async, [body = meta_->body] { return _body_state(body); });
    } catch (const std::system_error&) {
        // No thread to be had: finish() takes it.
    }
}

// Without finish() the record keeps its old baseline; the wait ensures that the thread has stopped
// reading the tree once the object is gone.
PendingSourceBaseline::~PendingSourceBaseline() {
    if (state_.valid())
        state_.wait();
}

void PendingSourceBaseline::finish() {
    std::optional<BodyState> s;
    if (state_.valid()) {
        try {
            // get() empties the future, so the destructor then has nothing to wait for.
            s = state_.get();
        } catch (const std::exception&) {
        }
    }
    // A thread that could not start or finish (memory, most likely): the baseline is taken here after all.
    if (!s)
        s = _body_state(meta_->body);
    keep_baseline(*meta_, meta_->body, *s, changes_);
}

void _refresh_source_disk_signature_for_path(const QList<SourceMetaPtr>& sources, const QString& path,
                                             const DiskSignature& written) {
    const QString key = _normalized_library_path(path);
    for (const auto& meta : sources)
        if (meta && !meta->path.isEmpty() && _normalized_library_path(meta->path) == key)
            meta->_disk_signature = written;
}

std::optional<HeldFolder> _held_library_folder(const QList<SourceMetaPtr>& sources, const QString& path) {
    const QString key = _normalized_library_path(path);
    for (const auto& meta : sources)
        if (meta && meta->_library_folder && _normalized_library_path(meta->path) == key)
            return meta->_library_folder;
    return std::nullopt;
}

// When _keep_written_body_signatures ran before and no element changed since, each record here
// takes its cached signature.
void _refresh_source_baseline_for_path(const QList<SourceMetaPtr>& sources, const QString& path) {
    const QString key = _normalized_library_path(path);
    for (const auto& meta : sources)
        if (meta && !meta->path.isEmpty() && _normalized_library_path(meta->path) == key && meta->body)
            _set_source_baseline(*meta, meta->body);
}

bool _source_has_unsaved_changes(const SourceMeta& meta) {
    if (!meta.body || !meta._saved_body_signature || meta._saved_body_signature->isEmpty())
        return false;
    return current_body_signature(meta) != *meta._saved_body_signature;
}

// Pending files are tested first because that costs nothing; the loop stops at the first changed
// library, so later bodies may not be hashed.
bool _has_unsaved_library_changes(const QList<SourceMetaPtr>& sources, const PendingArchiveFiles& pending) {
    if (!pending.isEmpty())
        return true;
    for (const auto& meta : sources)
        if (meta && _source_has_unsaved_changes(*meta))
            return true;
    return false;
}

} // namespace kolmo
