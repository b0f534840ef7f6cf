#pragma once
#include "library/xml_element.h"
#include "params/value_editor_spec.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

// What a formula evaluation gives: the result text (possibly empty) and an empty error, or no text
// and the error.
struct FormulaResult {
    std::optional<QString> text;
    QString error;
    bool operator==(const FormulaResult&) const = default;
};

// A formula made ready once for many elements: its references, their folded keys and its mode.
// Tag texts repeat over thousands of elements, so each is parsed and folded once and remembered.
class PreparedFormula {
public:
    explicit PreparedFormula(QString formula);

    // The formula for one element, which is only read. Never throws. A formula past the length
    // bound gives every element that refusal.
    FormulaResult evaluate(const xml::ElementPtr& element) const;

    bool expression_mode() const { return expr_mode_; }

private:
    // What a tag text means for this formula: the references it serves, found by its folded
    // semantic tag or else its folded whole text.
    struct TagMatch {
        QString numeric;                            // name of the numeric reference, or null
        QString text;                               // name of the text reference, or null
        std::optional<KolmoValueEditorSpec> spec;   // written in the tag text or built in for its tag
    };
    const TagMatch& tag_match(const QString& raw_tag) const;
    FormulaResult evaluate_or_throw(const xml::ElementPtr& element) const;

    QString formula_;
    bool too_long_ = false;                         // past the length bound: refused before anything reads it
    QStringList numeric_refs_;
    QStringList text_refs_;
    QHash<QString, QString> numeric_refs_by_key_;
    QHash<QString, QString> text_refs_by_key_;
    bool expr_mode_ = false;
    QString rendered_;                              // text-template mode: the template rendered
    mutable QHash<QString, TagMatch> tag_memo_;
};

} // namespace kolmo
