#pragma once
#include "params/computed_tag_catalogue.h"

#include <QList>
#include <QString>
#include <QStringView>

// How the computed-parameter dialog's tag tree shows the catalogue: which entries a search keeps,
// how groups and entries are ordered, and the texts of their rows.
namespace kolmo {

// A group row and the catalogue positions of its entries, in display order.
struct TagTreeGroup {
    QString title;
    QList<qsizetype> entries;
};

// The entry's searchable text, lower-cased: its names, tag and definition, then its choices.
QString tag_entry_haystack(const ComputedTagEntry& entry);

// The groups and entries a search shows. `haystacks` holds tag_entry_haystack of each entry. The
// key is the search trimmed and lower-cased; groups follow _norm of their title and entries
// (_norm of the display name, _norm of the tag), by code points, stable.
QList<TagTreeGroup> arrange_tag_tree(const QList<ComputedTagEntry>& entries, const QStringList& haystacks,
                                     QStringView search_text);

// "список", "текст", "целое число", "число", "Да/Нет"; another kind as itself.
QString editor_kind_label(QStringView kind);

// "Диаметр  —  [diameter]  ·  число (мм)  (3/10)".
QString tag_entry_label(const ComputedTagEntry& entry);
QString tag_entry_tooltip(const ComputedTagEntry& entry);
QString choice_row_label(const QString& display, const QString& stored);

// A spec of kind string, combo or bool: referenced as text.
bool is_text_editor_kind(const std::optional<KolmoValueEditorSpec>& spec);

} // namespace kolmo
