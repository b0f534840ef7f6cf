/*
 * Turns a FileError thrown by the path walk into an unexpected cause, built with the path's
 * absolute folder.
 */
#include "library/save_target.h"

#include "files/file_errors.h"

#include <QFileInfo>

namespace kolmo {

std::expected<WalkedEntry, QString> _replacing_write_target(const QString& path) {
    try {
        return walked_entry(path);
    } catch (const FileError& e) {
        return std::unexpected(e.cause(QFileInfo(path).absolutePath()));
    }
}

} // namespace kolmo
