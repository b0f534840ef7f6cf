/*
 * Switches the calling thread's number format to "C" while a Use lives and puts the former one
 * back when it ends. Windows changes the thread's own runtime locale; elsewhere a prepared locale
 * object is swapped in.
 */
#include "files/c_number_locale.h"

#include <new>

#ifdef _WIN32
#include <clocale>
#include <cstring>
#include <locale.h>
#endif

namespace kolmo {

#ifdef _WIN32

// The C runtime keeps "C" unless the program changes it; a changed one is set back on this thread alone.
CNumberLocale::CNumberLocale() = default;
CNumberLocale::~CNumberLocale() = default;

CNumberLocale::Use::Use(const CNumberLocale&) : previous_mode_(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    if (now && std::strcmp(now, "C") != 0) {
        // Copied, since the next setlocale may overwrite the returned string.
        previous_numeric_ = now;
        std::setlocale(LC_NUMERIC, "C");
    }
}

CNumberLocale::Use::~Use() {
    // Restored while the thread still has its own locale, before the mode goes back.
    if (!previous_numeric_.empty())
        std::setlocale(LC_NUMERIC, previous_numeric_.c_str());
    _configthreadlocale(previous_mode_);
}

#else

CNumberLocale::CNumberLocale() {
    const locale_t current = duplocale(uselocale(locale_t(0)));
    // newlocale takes over the copy on success; on failure the copy is still ours to free.
    locale_ = current ? newlocale(LC_NUMERIC_MASK, "C", current) : locale_t(0);
    if (!locale_) {
        if (current)
            freelocale(current);
        throw std::bad_alloc();
    }
}

CNumberLocale::~CNumberLocale() { freelocale(locale_); }

// Borrows the locale, so the CNumberLocale must outlive the Use.
CNumberLocale::Use::Use(const CNumberLocale& numbers) : previous_(uselocale(numbers.locale_)) {}

CNumberLocale::Use::~Use() { uselocale(previous_); }

#endif

} // namespace kolmo
