#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QSet>
#include <QString>

#include <expected>

namespace kolmo {

// A model reference as the orphan test compares it: trimmed of white space and double quotes,
// "\" as "/", no leading "/", no leading "content/", lower case.
QString _normalize_content_reference(const QString& value);

// The normalised Content, ModelFileName and <Content> text references of every element of the
// bodies (the bodies included).
QSet<QString> _collect_used_content_files(const QList<xml::ElementPtr>& bodies);

// Whether an archive entry below "Content/" (its path after "content/", lower case) is still
// referenced: the path itself, the path without its extension, or any folder above it, with or
// without extension (a model's related folder, also for references with a sub-folder or none).
bool _content_entry_in_use(const QString& path, const QSet<QString>& references);

// A pending file's archive path with "/" separators, or the refusal when it leaves "Content/"
// or holds empty, "." or ".." segments, a leading "/" or a drive.
std::expected<QString, QString> _checked_pending_archive_path(const QString& archive_path);

} // namespace kolmo
