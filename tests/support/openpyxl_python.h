#pragma once
#include <QString>

namespace kolmo::test {

// A Python that has openpyxl, if any (scripts/install-deps.sh --with-test-tools installs it).
QString python_with_openpyxl();

} // namespace kolmo::test
