#pragma once
#include <QString>

namespace kolmo {

// The About box's addresses, fixed when the program is built; any of them may be empty.
struct AboutLinks {
    QString home_page;      // "Сайт проекта"
    QString channel;        // the messenger button
    QString channel_name;   // shown after "Telegram" on that button
    QString donation;       // "Поддержать проект"
};

// What this build was configured with (the KOLMO_ABOUT_* cache values).
AboutLinks about_links();

} // namespace kolmo
