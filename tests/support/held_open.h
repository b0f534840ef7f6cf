#pragma once
#include "files/held_folder.h"
#include "files/path_walk.h"

#include <QFileInfo>

namespace kolmo::test {

// The existing file at path, held open through its folder.
inline HeldFile held_open(const QString& path) {
    const QFileInfo info(path);
    return HeldFile::open_existing(walked_folder(info.absolutePath()), info.fileName());
}

} // namespace kolmo::test
