#include "support/test_locale.h"

#include <QLocale>
#include <QString>

#include <clocale>

namespace kolmo::test {

bool use_locale(const char* name) {
    // setlocale reports a missing locale by returning null, so it runs before Qt's default is
    // touched.
    if (!std::setlocale(LC_ALL, name))
        return false;
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    return true;
}

} // namespace kolmo::test
