/*
 * Judges and rewrites numbers typed or pasted as text, accepting a point or a comma as the decimal
 * mark and either one as a thousands mark. Decimal input is first split into sign, whole digits,
 * fraction and exponent; the functions that grade it and those that rewrite it work from these
 * same parts, so they agree on what a mark means. Grading has three results, so that text which
 * may still become a number is told apart from text which cannot. Whole numbers take a simpler
 * path with a 32-bit range check, and is_number_text is a separate strict test without grouping.
 */
#include "dialogs/number_text.h"

#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace kolmo {

namespace {

// Limited to 0 to 9 on purpose of the parsing: QChar::isDigit would also accept the digits of
// other scripts.
bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Advances over a run of ASCII digits; false when there is none.
bool digits(QStringView s, qsizetype& i) {
    const qsizetype start = i;
    while (i < s.size() && is_ascii_digit(s[i]))
        ++i;
    return i > start;
}

void sign(QStringView s, qsizetype& i) {
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
}

bool is_point(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

} // namespace

// Any kind but "float" is tested as a whole number. For "float", "1,5" and "-1.5e-3" pass, while
// ".5", "5." and the empty text fail, since digits are required on both sides of the mark. Spaces
// are not skipped.
bool is_number_text(QStringView text, QStringView kind) {
    const bool fraction = kind == QLatin1String("float");
    qsizetype i = 0;
    sign(text, i);
    if (!digits(text, i))
        return false;
    if (fraction && i < text.size() && is_point(text[i])) {
        ++i;
        if (!digits(text, i))
            return false;
    }
    if (fraction && i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        sign(text, i);
        if (!digits(text, i))
            return false;
    }
    // Leftover characters fail the test, which is also how "1.5" is refused as a whole number.
    return i == text.size();
}

namespace {

// The parts of a typed decimal, its grouping left out of whole; false when the text is none.
// exponent holds its letter, sign and digits.
struct DecimalParts {
    QStringView sign, fraction, exponent;
    QString whole;
    bool decimal_mark = false;
    bool open_group = false;   // the last thousands group has fewer than three digits yet
    bool exponent_digits = false;
};

// The digits and marks before an exponent. A mark between groups of three digits groups thousands:
// the marks all alike but for a last one of the other kind, the decimal mark.
bool mantissa_parts(QStringView s, qsizetype& i, DecimalParts& parts) {
    QVarLengthArray<QStringView, 8> runs;
    QVarLengthArray<QChar, 8> marks;
    // Splits into runs of digits and the marks between them, so there is one run more than marks.
    // Runs may be empty: ",5" gives an empty run and "5".
    for (;;) {
        const qsizetype start = i;
        digits(s, i);
        runs.append(s.mid(start, i - start));
        if (i == s.size() || !is_point(s[i]))
            break;
        marks.append(s[i++]);
    }
    // A lone mark is read as the decimal mark, even before three digits: "1.234" has the whole
    // part 1 and the fraction 234.
    if (marks.size() < 2) {
        parts.whole = runs.front().toString();
        parts.decimal_mark = marks.size() == 1;
        if (parts.decimal_mark)
            parts.fraction = runs.back();
        return true;
    }
    const QChar group = marks.front();
    // With several marks the first one sets the grouping, and a different last one is the decimal
    // mark. "1.234.567" is all groups; "1.234,5" has the groups 1 and 234 and the fraction 5.
    parts.decimal_mark = marks.back() != group;
    const qsizetype groups = runs.size() - (parts.decimal_mark ? 1 : 0);
    // Covers the marks between groups only, leaving out the decimal mark if there is one.
    if (std::any_of(marks.begin(), marks.begin() + (groups - 1), [&](QChar m) { return m != group; }))
        return false;
    if (runs.front().isEmpty() || runs.front().size() > 3)
        return false;
    for (qsizetype k = 1; k < groups; ++k) {
        // A short group is tolerated only at the very end, where it may still be growing:
        // "1.234.5" is accepted as open, but "1.234.5,6" is refused because the decimal mark has
        // closed the group.
        const bool last = k == groups - 1 && !parts.decimal_mark;
        if (runs[k].size() > 3 || (runs[k].size() < 3 && !last))
            return false;
        parts.open_group = runs[k].size() < 3;
    }
    for (qsizetype k = 0; k < groups; ++k)
        parts.whole += runs[k];
    if (parts.decimal_mark)
        parts.fraction = runs.back();
    return true;
}

bool has_digits(const DecimalParts& parts) { return !parts.whole.isEmpty() || !parts.fraction.isEmpty(); }

// Splits a text such as "-1.234,5e3" into "-", "1234", "5" and "e3". Except for whole, the parts
// are views into the caller's text and must not outlive it. Empty text succeeds with empty parts,
// so callers also need is_whole to know that there is a number.
bool decimal_parts(QStringView text, DecimalParts& parts) {
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    sign(s, i);
    parts.sign = s.left(i);
    if (!mantissa_parts(s, i, parts))
        return false;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        // An exponent needs a number before it, its groups complete.
        if (!has_digits(parts) || parts.open_group)
            return false;
        const qsizetype exponent_start = i++;
        sign(s, i);
        // A bare "e" or "e-" is not an error, only recorded as lacking digits, because the user
        // may still be typing.
        parts.exponent_digits = digits(s, i);
        parts.exponent = s.mid(exponent_start, i - exponent_start);
    }
    return i == s.size();
}

// A trailing mark does not count as unfinished: "5." is whole, but "-", "1e-" and "1.234.5" are
// not.
bool is_whole(const DecimalParts& parts) {
    return has_digits(parts) && !parts.open_group && (parts.exponent.isEmpty() || parts.exponent_digits);
}

bool is_blank(QChar c) { return c.isSpace(); }

// The text without the characters left_out picks, `pos` moved back by those before it.
template <typename LeftOut>
QString kept(QStringView text, int& pos, LeftOut left_out) {
    QString out;
    out.reserve(text.size());
    // The starting position is kept apart because pos shrinks during the loop while i still counts
    // in the old text. For "1 000" with pos 3, the blank at index 1 moves it to 2.
    const int before = pos;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!left_out(text[i]))
            out.append(text[i]);
        else if (i < before)
            --pos;
    }
    return out;
}

// An optional minus and digits grouped by thousands with one mark: "1.000", "-12,345,678".
bool grouped_whole_number(QStringView s) {
    qsizetype i = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype first = i;
    digits(s, i);
    // At least one mark is required, so plain "123" is not a grouped number and is left as it is
    // by the caller.
    if (i == first || i - first > 3 || i == s.size())
        return false;
    const QChar group = s[i];
    if (!is_point(group))
        return false;
    while (i < s.size()) {
        if (s[i] != group)
            return false;
        const qsizetype start = ++i;
        digits(s, i);
        // Groups after the first need exactly three digits, so "1.00" and "1.000." both fail and
        // "1,5" is not mistaken for 15.
        if (i - start != 3)
            return false;
    }
    return true;
}

} // namespace

TypedNumber typed_decimal(QStringView text) {
    DecimalParts parts;
    // decimal_parts trims its input, so blanks at the ends have to be refused here first. Empty
    // text counts as Partial.
    if (text.trimmed().size() != text.size() || !decimal_parts(text, parts))
        return TypedNumber::Invalid;
    return is_whole(parts) ? TypedNumber::Whole : TypedNumber::Partial;
}

TypedNumber typed_whole_number(QStringView text) {
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        ++i;
    const qsizetype start = i;
    // Empty text and a lone minus can still become numbers; anything else without a leading digit,
    // a plus included, cannot.
    if (!digits(text, i))
        return i == text.size() ? TypedNumber::Partial : TypedNumber::Invalid;
    if (i != text.size())
        return TypedNumber::Invalid;
    QStringView magnitude = text.mid(start);
    // Leading zeros are dropped so that the length test below speaks of the value, while the last
    // digit stays, turning "000" into "0".
    while (magnitude.size() > 1 && magnitude.front() == QLatin1Char('0'))
        magnitude = magnitude.mid(1);
    // Widened before negating, as the negated minimum does not fit into 32 bits. So "-2147483648"
    // is accepted and "2147483648" is not.
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    // The length goes first: toLongLong returns 0 on overflow, which would pass the limit. Ten
    // digits fit into 64 bits.
    if (magnitude.size() > 10 || magnitude.toLongLong() > limit)
        return TypedNumber::Invalid;
    return TypedNumber::Whole;
}

// Gives the form with a point and no grouping: "1.234,5" becomes "1234.5", ",5" becomes "0.5" and
// "5," becomes "5". Text that is not a finished number is only trimmed.
QString decimal_with_point(QStringView text) {
    DecimalParts parts;
    if (!decimal_parts(text, parts) || !is_whole(parts))
        return text.trimmed().toString();
    QString out = parts.sign.toString() + (parts.whole.isEmpty() ? QStringLiteral("0") : parts.whole);
    if (!parts.fraction.isEmpty())
        out += QLatin1Char('.') + parts.fraction.toString();
    return out + parts.exponent.toString();
}

// Unlike decimal_with_point, this also rewrites unfinished input and keeps a trailing mark: with a
// comma as mark, "5." becomes "5,". Text that cannot be split comes back unchanged.
QString ungrouped_decimal(QStringView text, QChar mark) {
    DecimalParts parts;
    if (!decimal_parts(text, parts))
        return text.toString();
    QString out = parts.sign.toString() + parts.whole;
    if (parts.decimal_mark)
        out += mark + parts.fraction.toString();
    return out + parts.exponent.toString();
}

QString pasted_decimal(QStringView text, int& pos) { return kept(text, pos, is_blank); }

QString pasted_whole_number(QStringView text, int& pos) {
    const QString unblanked = kept(text, pos, is_blank);
    if (!grouped_whole_number(unblanked))
        return unblanked;
    // Marks go only when they form proper groups, so "-12.345.678" becomes "-12345678". The cursor
    // was already corrected for the blanks and is now corrected again for the marks: "1.000" with
    // pos 5 ends as "1000" with pos 4.
    return kept(unblanked, pos, is_point);
}

} // namespace kolmo
