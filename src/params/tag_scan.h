#pragma once
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

// Scanners for the pieces shared by tag texts and the editor descriptions held in other property
// attributes. They accept exactly what the whole-text patterns of those forms accept; white space is
// kolmo::is_space, and keywords match in any letter case.
namespace kolmo::tag_scan {

// `s` is `kw` (lower-case ASCII) in any letter case, as a whole.
bool is_keyword(QStringView s, QLatin1StringView kw);
bool is_lock_word(QStringView s);

// "<kind>[|<unit>][|<lock>]" as one token without white space.
struct ScalarDescription {
    QString kind;                      // lower case
    std::optional<QStringView> unit;   // after the first bar, possibly empty
    std::optional<QStringView> lock;   // "true"/"false" as written, after the second bar
};
std::optional<ScalarDescription> scan_scalar(QStringView token);

// What follows the keyword "combo": white space, then a quoted list or a run of non-white-space
// holding a bar, then optionally white space and a tail, with one closing parenthesis allowed at
// the very end. `text` must not end in white space.
struct ComboDescription {
    QStringView list;
    std::optional<QStringView> tail;
};
std::optional<ComboDescription> scan_combo(QStringView text);

} // namespace kolmo::tag_scan
