/*
 * Finds a usable interpreter by having each candidate import openpyxl, and returns the first that
 * succeeds.
 */
#include "support/openpyxl_python.h"

#include <QProcess>
#include <QStandardPaths>

namespace kolmo::test {

QString python_with_openpyxl() {
    // The python3 first in PATH may belong to a virtual environment without the module, so the one
    // in /usr/bin gets its own try.
    for (const QString& python : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                  QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")})}) {
        if (python.isEmpty())
            continue;
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return {};
}

} // namespace kolmo::test
