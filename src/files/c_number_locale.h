#pragma once

#ifdef _WIN32
#include <string>
#else
#include <locale.h>
#ifdef __APPLE__
#include <xlocale.h>
#endif
#endif

namespace kolmo {

// The C library's numbers with a decimal point on the calling thread while a Use lives, whatever
// locale the program runs in: on Unix Qt sets the C library's locale from the environment at
// start-up, and printf then writes "0,7" under ru_RU. For libraries that print numbers into files
// with printf, such as libxlsxwriter. The thread's other categories stay as they were when the
// object was made, and other threads are not touched. Made on one thread, used on that thread.
class CNumberLocale {
public:
    CNumberLocale();   // throws std::bad_alloc when the system cannot make the locale
    ~CNumberLocale();
    CNumberLocale(const CNumberLocale&) = delete;
    CNumberLocale& operator=(const CNumberLocale&) = delete;

    class Use {
    public:
        explicit Use(const CNumberLocale& numbers);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
#ifdef _WIN32
        int previous_mode_ = 0;
        std::string previous_numeric_;   // empty when it was "C" already
#else
        locale_t previous_;
#endif
    };

private:
#ifndef _WIN32
    locale_t locale_;
#endif
};

} // namespace kolmo
