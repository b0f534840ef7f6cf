#pragma once
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

// Where a file written below a folder library's Content folder lands once links are followed.
enum class ContentReach {
    Inside,         // in the Content folder's own tree
    ContentIsLink,  // Content is itself a symbolic link (a junction on Windows): it may lead anywhere
    LeadsOut,       // a folder on the way leads out of the Content folder's tree
};

// Tells where a write at path, which lies below content as written, lands. The nearest folder on
// path's way that exists is taken with its links followed; a Content folder not there yet holds
// nothing that could lead elsewhere.
ContentReach content_write_reach(const QString& content, const QString& path);

// The parts of the path below content's own folder that a write at path reaches, folders named as
// they are on disk once links are followed (a link in Content to its folder Sub gives "Sub/a.3ds"),
// the missing ones as written; nothing when the write would land elsewhere (see above).
std::optional<QStringList> content_real_parts(const QString& content, const QString& path);

} // namespace kolmo
