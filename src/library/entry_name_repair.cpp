/*
 * Recovers Cyrillic names that were decoded with the wrong code page, by encoding them back to
 * bytes and decoding those with a Cyrillic page.
 */
#include "library/entry_name_repair.h"

#include "library/code_pages.h"

#include <array>
#include <utility>

namespace kolmo {

namespace {

bool has_cyrillic(QStringView s) {
    for (QChar c : s)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

bool is_ascii(QStringView s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

std::optional<QString> repaired_cyrillic_name(QStringView stored) {
    // ASCII names read the same in every pair: nothing to repair, and cheap to tell.
    if (is_ascii(stored))
        return std::nullopt;
    // The first pair that yields Cyrillic wins, so the order decides: "Å" is byte 0x8F in 437,
    // which 866 reads as "П", while 1251 would give "Џ", Cyrillic too.
    static constexpr std::array<std::pair<CodePage, CodePage>, 4> pairs{{
        {CodePage::Cp437, CodePage::Cp866},
        {CodePage::Cp437, CodePage::Cp1251},
        {CodePage::Latin1, CodePage::Cp1251},
        {CodePage::Latin1, CodePage::Cp866},
    }};
    for (const auto& [from, to] : pairs) {
        const auto bytes = encode_code_page(from, stored);
        // A character the page lacks means the name was not read with it.
        if (!bytes)
            continue;
        auto decoded = decode_code_page(to, *bytes);
        if (decoded && has_cyrillic(*decoded))
            return decoded;
    }
    return std::nullopt;
}

QString repaired_entry_name(const QString& stored, bool utf8_flag, FilenameCorrections& corrections) {
    if (utf8_flag)
        return stored;
    auto fixed = repaired_cyrillic_name(stored);
    if (!fixed)
        return stored;
    corrections.insert(stored, *fixed);
    return *fixed;
}

} // namespace kolmo
