/*
 * Redirects the data and temporary folders through environment variables for one object's life,
 * and turns symbolic links by renaming.
 */
#include "support/victim_folders.h"

#include "support/ordinary_user.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace kolmo::test {

// Whether each variable was set is kept beside its bytes, since a variable set to nothing and an
// unset one both read as empty.
VictimFolders::VictimFolders(const QString& root)
    : data_(qgetenv("XDG_DATA_HOME")), tmp_(qgetenv("TMPDIR")), had_data_(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
      had_tmp_(qEnvironmentVariableIsSet("TMPDIR")) {
    const QString data = root + QStringLiteral("/victim-data");
    const QString tmp = root + QStringLiteral("/victim-tmp");
    // The chain stops at the first failure, yet both variables are redirected regardless, so
    // callers check ok() first.
    ok_ = QDir().mkpath(data) && QDir().mkpath(tmp) && give_to_ordinary_user(data) && give_to_ordinary_user(tmp);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

VictimFolders::~VictimFolders() {
    if (had_data_)
        qputenv("XDG_DATA_HOME", data_);
    else
        qunsetenv("XDG_DATA_HOME");
    if (had_tmp_)
        qputenv("TMPDIR", tmp_);
    else
        qunsetenv("TMPDIR");
}

bool turn_link(const QString& path, const QString& target) {
    // QFile::link does not replace an existing file, so the new link is made beside path and
    // renamed over it; path leads somewhere at every moment.
    const QString fresh = path + QStringLiteral(".turning");
    QFile::remove(fresh);
    return QFile::link(target, fresh) &&
           std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace kolmo::test
