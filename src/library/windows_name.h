#pragma once
#include <QString>

#include <optional>

namespace kolmo {

// Whether a caption can serve as a Windows file or folder name: nothing when it can, else the
// message of the first rule it breaks. Works on the trimmed text; callers store the trimmed form.
std::optional<QString> _validate_windows_name(const QString& name);

// The Windows lexical form of a path, for telling whether two spellings name one file: "/" as "\",
// runs of separators as one, "." segments dropped, ".." taking the segment before it. Nothing is
// resolved against the disk, and letter case counts.
QString windows_lexical_path(const QString& path);

} // namespace kolmo
