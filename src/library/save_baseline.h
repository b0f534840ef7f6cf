#pragma once
#include "files/file_platform.h"
#include "library/library_xml_bytes.h"
#include "library/pending_archive_files.h"
#include "library/source_meta.h"

#include <QList>
#include <QString>

#include <future>
#include <optional>

namespace kolmo {

// What a library's <Body> looks like: trimmed caption, number of <Item> elements at any depth,
// SHA-256 (lower-case hex) of the serialised Body with its tail, in the form a library document
// holds it (CR LF line ends). Empty for a null body.
struct BodyState {
    QString caption;
    qsizetype items = 0;
    QString signature;
    bool operator==(const BodyState&) const = default;
};

BodyState _body_state(const xml::ElementPtr& body);

// The same state of a body whose bytes were just written (the share of a document that
// _build_xml_bytes_for gave the body), without writing it again.
BodyState _body_state_of_bytes(const xml::Element& body, QByteArrayView body_bytes);

// A state taken with the change count it holds for.
struct BodyBaseline {
    BodyState state;
    quint64 changes = 0;
};

// The baseline a document just built by _build_xml_bytes_for gives its body; where: the body's share.
BodyBaseline _document_body_baseline(const xml::Element& body, const QByteArray& document, const BodyBytes& where);

// Number of <Item> elements in the subtree, folders included.
qsizetype _count_items(const xml::Element& root);

// Size and nanosecond times of the file; nothing when its status cannot be read.
std::optional<DiskSignature> _disk_signature(const QString& path);
// The same of a status already read.
DiskSignature _disk_signature_of(const FileStatus& status);

// Takes the baseline of meta from body; a signature worked out since the last change of any element
// is taken as it is. The disk signature stays as the read or the save recorded it.
void _set_source_baseline(SourceMeta& meta, const xml::ElementPtr& body);
// The same with the body's state already taken.
void _set_source_baseline(SourceMeta& meta, const xml::ElementPtr& body, const BodyBaseline& taken);

// Takes the baseline of meta from meta->body on a thread of its own, while the caller goes on only
// reading the tree. The baseline is in the record once finish()
// has returned; gone unfinished (the caller failed), it waits for the thread and leaves the rest.
class PendingSourceBaseline {
public:
    explicit PendingSourceBaseline(SourceMetaPtr meta);
    PendingSourceBaseline(const PendingSourceBaseline&) = delete;
    PendingSourceBaseline& operator=(const PendingSourceBaseline&) = delete;
    ~PendingSourceBaseline();
    void finish();

private:
    SourceMetaPtr meta_;
    quint64 changes_;
    std::future<BodyState> state_;
};

// What the libraries of sources holding the bodies held last, in bytes of their documents.
qsizetype _recorded_xml_size(const QList<SourceMetaPtr>& sources, const QList<xml::ElementPtr>& bodies);

// A whole document just built by _build_xml_bytes (where: the bodies' shares, in order): every
// meta of sources holding one of the bodies keeps that body's signature as worked out from its
// share, so the baseline the save takes next needs no second writing of the body.
void _keep_written_body_signatures(const QList<SourceMetaPtr>& sources, const QList<xml::ElementPtr>& bodies,
                                   const QByteArray& document, const QList<BodyBytes>& where);

// After a rewrite of the file: the written file's own status as the disk signature of every meta
// of that file (never one taken again by path, which may lead elsewhere by now).
void _refresh_source_disk_signature_for_path(const QList<SourceMetaPtr>& sources, const QString& path,
                                             const DiskSignature& written);

// The folder a loaded folder library of that path was read in (SourceMeta::_library_folder); nothing
// where none of them holds one.
std::optional<HeldFolder> _held_library_folder(const QList<SourceMetaPtr>& sources, const QString& path);

// After a save of the file: a new body baseline for every meta of that file that holds a body; the
// disk signature stays as the save recorded it.
void _refresh_source_baseline_for_path(const QList<SourceMetaPtr>& sources, const QString& path);

// Whether the body differs from its baseline signature (no baseline: never).
bool _source_has_unsaved_changes(const SourceMeta& meta);

// Pending archive files, or any library whose body differs from its baseline.
bool _has_unsaved_library_changes(const QList<SourceMetaPtr>& sources, const PendingArchiveFiles& pending);

} // namespace kolmo
