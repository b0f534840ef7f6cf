/*
 * Keeps a sheet as two layers of ranges: row_ends_ cuts cells_ into rows, and each cell is a range
 * of text_. Cells are appended to the open row and belong to no readable row until end_row()
 * records where they stop. Readers expect r to be below size() and do not check it. The padding
 * width is applied on reading, so padded cells take no storage.
 */
#include "tables/sheet_texts.h"

#include "app/error.h"
#include "app/text.h"

#include <limits>

namespace kolmo::tables {

SheetTexts::SheetTexts(const QString& shared) : text_(shared) {}

qsizetype SheetTexts::row_size(qsizetype r) const {
    // A row starts where the one before it ends: with ends 3, 3, 5 row 1 has no cells and row 2
    // holds cells 3 and 4.
    const qsizetype begin = r == 0 ? 0 : row_ends_[size_t(r - 1)];
    return std::max(width_, row_ends_[size_t(r)] - begin);
}

QStringView SheetTexts::cell(qsizetype r, qsizetype c) const {
    const qsizetype begin = r == 0 ? 0 : row_ends_[size_t(r - 1)];
    // Without this bound a column past the row's end would read the next row's cells.
    if (c < 0 || begin + c >= row_ends_[size_t(r)])
        return {};
    const Span s = cells_[size_t(begin + c)];
    // The view points into text_, so it must not be used after this object is gone or has taken
    // more text.
    return QStringView(text_).mid(s.start, s.size);
}

QStringList SheetTexts::row(qsizetype r) const {
    QStringList out;
    const qsizetype n = row_size(r);
    out.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
        out << cell(r, c).toString();
    return out;
}

QList<QStringList> SheetTexts::to_rows() const {
    QList<QStringList> out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r)
        out << row(r);
    return out;
}

bool SheetTexts::is_blank_row(qsizetype r) const {
    for (qsizetype c = 0; c < row_size(r); ++c) {
        const QStringView text = cell(r, c);
        if (std::any_of(text.begin(), text.end(), [](QChar ch) { return !is_space(ch); }))
            return false;
    }
    return true;
}

SheetTexts SheetTexts::rows_of(const std::vector<qsizetype>& rows) const {
    SheetTexts out;
    // QString shares its data on assignment, so no characters are copied, and the spans copied
    // below keep their offsets unchanged.
    out.text_ = text_;
    out.width_ = width_;
    const auto begin = [&](qsizetype r) { return r == 0 ? 0 : row_ends_[size_t(r - 1)]; };
    size_t cells = 0;
    for (const qsizetype r : rows)
        cells += size_t(row_ends_[size_t(r)] - begin(r));
    out.cells_.reserve(cells);
    out.row_ends_.reserve(rows.size());
    for (const qsizetype r : rows) {
        out.cells_.insert(out.cells_.end(), cells_.begin() + begin(r), cells_.begin() + row_ends_[size_t(r)]);
        out.end_row();
    }
    return out;
}

void SheetTexts::add_span(qsizetype start, qsizetype size) {
    // Ranges are held in 32 bits: a sheet within the reader's bounds never comes near them.
    constexpr qsizetype max = std::numeric_limits<quint32>::max();
    if (start > max || size > max)
        throw Error(QStringLiteral("Лист XLSX слишком велик"));
    cells_.push_back({quint32(start), quint32(size)});
}

void SheetTexts::add_text(QStringView text) {
    if (text.isEmpty()) {
        cells_.push_back({});
        return;
    }
    // The span goes first, because the size of text_ before the append is where the new text
    // starts.
    add_span(text_.size(), text.size());
    text_.append(text);
}

void SheetTexts::add_shared(qsizetype start, qsizetype size) { add_span(start, size); }

// The new spans have start 0 and size 0, which read as empty texts; count must not be negative.
void SheetTexts::add_empty(qsizetype count) { cells_.resize(cells_.size() + size_t(count)); }

void SheetTexts::end_row() { row_ends_.push_back(qsizetype(cells_.size())); }

} // namespace kolmo::tables
