#pragma once
#include <QString>
#include <QStringList>

namespace kolmo {

inline const QString APP_ICON_FILE_NAME = QStringLiteral("123.ico");

// "123.ico" in the program's folder, then in its parent folder.
QStringList icon_candidates(const QString& base_path);

// The first candidate that is an existing regular file (links followed); the first candidate
// when none is, which gives an empty icon.
QString choose_icon_path(const QString& base_path);

} // namespace kolmo
