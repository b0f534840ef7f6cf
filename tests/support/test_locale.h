#pragma once

namespace kolmo::test {

// The process from here on as the program runs under LANG=name: the C library's every category,
// which Qt sets from the environment at start-up, and Qt's default locale. False, and nothing
// changed, when the system has no such locale (scripts/install-deps.sh --with-test-tools makes
// ru_RU.UTF-8 and de_DE.UTF-8): a test that means a locale must then fail, not run in "C".
[[nodiscard]] bool use_locale(const char* name);

} // namespace kolmo::test
