#pragma once
// Path helpers the paste step's file work shares; internal to src/undo.
#include <QString>

namespace kolmo {

// Paths compare as the platform's file system compares them.
#ifdef Q_OS_WIN
inline constexpr Qt::CaseSensitivity PLATFORM_PATH_CASE = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity PLATFORM_PATH_CASE = Qt::CaseSensitive;
#endif

// The key under which an archive name and a file are the same asset: the normalised name in
// lower case. Throws the normalisation error.
QString paste_asset_key(const QString& name);

// The folder library's Content folder beside the library file (its existing one in any letter case,
// else "Content"), absolute and clean.
QString paste_content_root(const QString& target_path);

// Whether path is root or lies below it, component by component.
bool path_within(const QString& root, const QString& path);

} // namespace kolmo
