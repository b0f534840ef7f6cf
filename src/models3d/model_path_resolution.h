#pragma once
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "library/xml_element.h"

#include <QString>
#include <QStringList>

namespace kolmo {

// The names an element's model may go by, in the order they are tried: its Content attribute, the
// text of its first <Content> child and its ModelFileName attribute, each without its enclosing
// double quotes, as written and then trimmed; empty and repeated names left out.
QStringList _model_candidate_names(const xml::ElementPtr& elem);

// The entry name of a model reference inside an archive: trimmed, unquoted, "/" separators, no
// leading "/", and "Content/" in front unless its first folder is Content (any case).
QString _model_archive_path(const QString& model_reference);

// The local file holding the element's current model, or the empty text. For an archive library:
// its own pending file (an entry recording "no file" ends the search), else the copy extracted from
// the archive. Otherwise the file under root's Content folder, else beside the library; root is the
// library's folder (the current folder for an element of no library). An absolute reference names
// its file directly; any other stays inside root.
QString _resolve_model_path(const xml::ElementPtr& elem, const SourceMetaPtr& meta, const QString& root,
                            const PendingArchiveFiles& pending);

// The same, with the candidate name that found the file: a pending or extracted copy goes by a name
// of its own, the element's model by this one. Both empty when nothing is found; then damage holds
// the reader's text when an archive entry of a candidate is there but does not unpack.
struct ResolvedModel {
    QString path;
    QString reference;
    QString damage;
};
ResolvedModel _resolve_model(const xml::ElementPtr& elem, const SourceMetaPtr& meta, const QString& root,
                             const PendingArchiveFiles& pending);

} // namespace kolmo
