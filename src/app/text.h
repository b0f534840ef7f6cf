#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Text helpers shared by every subsystem. White space is the set the editor's comparisons have
// always used: Unicode spaces plus the separators U+001C..U+001F.
namespace kolmo {

bool is_space(QChar c);
// The ASCII members of that set, for readers that scan bytes.
constexpr bool is_ascii_space(char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }
QString strip(QStringView s);
// The same text, shared rather than copied when there is nothing to trim.
QString strip(const QString& s);
QString lstrip(QStringView s);
QString rstrip(QStringView s);
QStringList split_ws(QStringView s);            // split on runs of white space, no empty parts
QString collapse_ws(QStringView s);             // split_ws joined by one space

QString lower(QStringView s);                   // full Unicode lower case (root locale)
QString casefold(QStringView s);                // full Unicode case folding: "ß" -> "ss"

// Comparison form of names, values and tags: NBSP to space, trimmed, white space collapsed,
// lower-cased (not case-folded). A missing value gives the empty text.
QString _norm(const std::optional<QString>& s);
inline QString _norm(const QString& s) { return _norm(std::optional<QString>(s)); }

// A real number as the editor prints it everywhere: shortest round-trip digits, ".0" on an
// integral value, exponent form below 1e-4 and from 1e16 on ("1e-05", "1e+16"), "inf", "nan".
QString format_real(double v);

// Locale-independent number parsing of a whole trimmed text; nothing when it is not a number.
std::optional<double> parse_real(QStringView s);
// The same over text already trimmed, in Latin-1, for readers that scan bytes.
std::optional<double> parse_real_latin1(QByteArrayView trimmed);
std::optional<qlonglong> parse_int(QStringView s);

} // namespace kolmo
