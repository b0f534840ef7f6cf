#include "main_window/tree_search_text.h"

#include "app/text.h"

#include <array>

namespace kolmo {

namespace {

// Units below this come from the table (Greek, U+0370 to U+03FF, is left out: its capital sigma
// lowers by its place in the word).
constexpr char16_t TABLE_END = 0x0530;

// Each unit's lower case, from kolmo::lower itself; 0 where that is not one unit of its own.
const std::array<char16_t, TABLE_END>& lower_table() {
    static const std::array<char16_t, TABLE_END> table = [] {
        std::array<char16_t, TABLE_END> t{};
        for (char16_t u = 0; u < TABLE_END; ++u) {
            if (u >= 0x0370 && u <= 0x03FF)
                continue;
            const QString lowered = lower(QString(QChar(u)));
            if (lowered.size() == 1)
                t[u] = lowered.front().unicode();
        }
        return t;
    }();
    return table;
}

} // namespace

const QString& search_lower(const QString& text, QString& buffer) {
    const std::array<char16_t, TABLE_END>& table = lower_table();
    const qsizetype n = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    buffer.resize(n);
    char16_t* out = reinterpret_cast<char16_t*>(buffer.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i];
        const char16_t l = u < TABLE_END ? table[u] : 0;
        if (l == 0 && u != 0) {
            buffer = lower(text);
            return buffer;
        }
        out[i] = l;
    }
    return buffer;
}

} // namespace kolmo
