#include "library/xml_transcode.h"

#include "library/code_pages.h"

#include <unicode/ucnv.h>

#include <cctype>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <optional>

namespace kolmo::xml {

namespace {

bool starts_with(const QByteArray& b, const char* prefix, qsizetype n) {
    return b.size() >= n && memcmp(b.constData(), prefix, size_t(n)) == 0;
}

// Where a text stops being XML-worthy UTF-8: an invalid sequence, or a control character that
// XML 1.0 does not allow (all below U+0020 except tab, line feed and carriage return).
struct BadByte {
    qsizetype at;
    bool control;
};

bool allowed_control(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

std::optional<BadByte> first_bad_byte(const char* text, qsizetype n) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are plain ASCII (with tabs and line ends) and
        // two-byte letters: Cyrillic text mixed with digits and spaces stays on this path.
        const __m128i below_space = _mm_set1_epi8(0x1F);
        int lead_before = 0;   // whether the byte before i is a two-byte lead
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // Signed bytes: 0x20..0x7F are above 0x1F, 0x80 and up are negative.
            const __m128i plain = _mm_or_si128(
                _mm_or_si128(_mm_cmpgt_epi8(v, below_space), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
            const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xC1))),
                                               _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xE0))));
            const __m128i continuation = _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xC0)));
            const unsigned a = unsigned(_mm_movemask_epi8(plain));
            const unsigned l = unsigned(_mm_movemask_epi8(lead));
            const unsigned c = unsigned(_mm_movemask_epi8(continuation));
            // Every byte of a known kind, and the continuations exactly the bytes after the leads.
            if ((a | l | c) != 0xFFFF || c != (((l << 1) | unsigned(lead_before)) & 0xFFFF))
                break;
            lead_before = int(l >> 15);
            i += 16;
        }
        i -= lead_before;   // the general path below sees the whole letter
#endif
        // Plain ASCII at or above U+0020, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            const quint64 below_space = (w - 0x2020202020202020ull) & ~w & 0x8080808080808080ull;
            if ((w & 0x8080808080808080ull) || below_space)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        // Runs of two-byte sequences (Cyrillic text), which need no further check.
        while (i + 2 <= n && p[i] >= 0xC2 && p[i] <= 0xDF && (p[i + 1] & 0xC0) == 0x80)
            i += 2;
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && !allowed_control(c))
                return BadByte{i, true};
            ++i;
            continue;
        }
        int len;
        unsigned int cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return BadByte{i, false};
        }
        if (i + len > n)
            return BadByte{i, false};
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return BadByte{i, false};
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return BadByte{i, false};
        i += len;
    }
    return std::nullopt;
}

std::expected<QByteArray, QString> checked(QByteArray utf8) {
    if (const auto bad = first_bad_byte(utf8.constData(), utf8.size())) {
        if (bad->control)
            return std::unexpected(QStringLiteral("Недопустимый управляющий символ в XML (байт %1)").arg(bad->at));
        return std::unexpected(QStringLiteral("Текст XML не в кодировке UTF-8 (байт %1)").arg(bad->at));
    }
    return utf8;
}

bool is_utf8_name(const QByteArray& lower) { return lower == "utf-8" || lower == "utf8"; }

bool is_ascii_name(const QByteArray& lower) { return lower == "us-ascii" || lower == "ascii"; }

// The Cyrillic code pages of our own tables, which fail on the bytes they leave undefined
// (0x98 in 1251), where ICU would map them to control characters.
std::optional<CodePage> own_code_page(QByteArray lower) {
    lower.replace('-', "").replace('_', "");
    if (lower == "windows1251" || lower == "cp1251")
        return CodePage::Cp1251;
    if (lower == "cp866" || lower == "ibm866" || lower == "866")
        return CodePage::Cp866;
    return std::nullopt;
}

std::expected<QByteArray, QString> convert(const QByteArray& bytes, const char* from, const QString& label) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open(from, &err), ucnv_close);
    if (U_FAILURE(err) || !conv)
        return std::unexpected(QStringLiteral("Неизвестная кодировка XML: %1").arg(label));
    // Stop on a byte the encoding does not define instead of putting in a substitute.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    std::unique_ptr<UConverter, void (*)(UConverter*)> utf8(ucnv_open("UTF-8", &err), ucnv_close);
    if (U_FAILURE(err))
        return std::unexpected(QStringLiteral("Неизвестная кодировка XML: %1").arg(label));
    QByteArray out(bytes.size() * 3 + 16, Qt::Uninitialized);
    char* target = out.data();
    const char* source = bytes.constData();
    ucnv_convertEx(utf8.get(), conv.get(), &target, out.data() + out.size(), &source, source + bytes.size(),
                   nullptr, nullptr, nullptr, nullptr, true, true, &err);
    if (U_FAILURE(err))
        return std::unexpected(
            QStringLiteral("Текст XML не соответствует объявленной кодировке %1 (байт %2)").arg(label).arg(source - bytes.constData()));
    out.truncate(target - out.data());
    return out;
}

std::expected<QByteArray, QString> checked_conversion(const QByteArray& bytes, const char* from) {
    auto converted = convert(bytes, from, QString::fromLatin1(from));
    if (!converted)
        return converted;
    return checked(std::move(*converted));
}

bool has_utf16_or_32_mark(const QByteArray& bytes) {
    return starts_with(bytes, "\xFF\xFE", 2) || starts_with(bytes, "\xFE\xFF", 2) ||
           starts_with(bytes, "\x00\x00\xFE\xFF", 4);
}

} // namespace

bool read_as_utf8(const QByteArray& bytes) {
    if (has_utf16_or_32_mark(bytes) || starts_with(bytes, "\xEF\xBB\xBF", 3))
        return false;
    const QByteArray lower = declared_encoding(bytes).toLower();
    return lower.isEmpty() || is_utf8_name(lower) || is_ascii_name(lower);
}

void Utf8Check::arrived(size_t n, bool last) {
    if (bad_ || n <= checked_)
        return;
    size_t cut = n;
    if (!last) {
        // A letter whose lead is among the last three bytes may go on in the next block.
        const auto* p = reinterpret_cast<const unsigned char*>(text_);
        for (size_t back = 1; back <= 3 && back <= n - checked_; ++back) {
            const unsigned char c = p[n - back];
            if ((c & 0xC0) == 0x80)
                continue;
            if (c >= 0xC0)
                cut = n - back;
            break;
        }
    }
    if (cut == checked_)
        return;
    bad_ = first_bad_byte(text_ + checked_, qsizetype(cut - checked_)).has_value();
    checked_ = cut;
}

QByteArray declared_encoding(const QByteArray& bytes) {
    qsizetype start = starts_with(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
    if (bytes.mid(start, 5) != "<?xml")
        return {};
    const qsizetype end = bytes.indexOf("?>", start);
    if (end < 0)
        return {};
    const QByteArray decl = bytes.mid(start + 5, end - start - 5);
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    auto skip_ws = [&] {
        while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n'))
            ++i;
    };
    skip_ws();
    if (i >= decl.size() || decl[i] != '=')
        return {};
    ++i;
    skip_ws();
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return {};
    const char quote = decl[i++];
    const qsizetype close = decl.indexOf(quote, i);
    if (close < 0)
        return {};
    return decl.mid(i, close - i);
}

std::expected<QByteArray, QString> xml_to_utf8(QByteArray bytes) {
    if (starts_with(bytes, "\xFF\xFE\x00\x00", 4) || starts_with(bytes, "\x00\x00\xFE\xFF", 4))
        return checked_conversion(bytes, "UTF-32");
    if (starts_with(bytes, "\xFF\xFE", 2) || starts_with(bytes, "\xFE\xFF", 2))
        return checked_conversion(bytes, "UTF-16");
    const bool bom = starts_with(bytes, "\xEF\xBB\xBF", 3);
    const QByteArray name = declared_encoding(bytes);
    const QByteArray lower = name.toLower();
    if (bom || name.isEmpty() || is_utf8_name(lower) || is_ascii_name(lower)) {
        if (bom)
            bytes.remove(0, 3);
        return checked(std::move(bytes));
    }
    // A declaration readable byte by byte cannot be in a 16- or 32-bit encoding without a byte-order mark.
    if (lower.startsWith("utf-16") || lower.startsWith("utf-32") || lower.startsWith("ucs"))
        return std::unexpected(
            QStringLiteral("Объявленная кодировка XML %1 не соответствует тексту").arg(QString::fromLatin1(name)));
    if (const auto cp = own_code_page(lower)) {
        const auto text = decode_code_page(*cp, bytes);
        if (!text) {
            qsizetype at = 0;
            while (decode_code_page(*cp, QByteArrayView(bytes).sliced(at, 1)))
                ++at;
            return std::unexpected(QStringLiteral("Текст XML не соответствует объявленной кодировке %1 (байт %2)")
                                       .arg(QString::fromLatin1(name))
                                       .arg(at));
        }
        return checked(text->toUtf8());
    }
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':'))
            return std::unexpected(QStringLiteral("Неизвестная кодировка XML: %1").arg(QString::fromLatin1(name)));
    return checked_conversion(bytes, name.constData());
}

} // namespace kolmo::xml
