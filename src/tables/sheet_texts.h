#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace kolmo::tables {

// The cell texts of one sheet, held compactly: every text once in one buffer (a text that many
// cells share, a workbook's shared string, is held once), a cell a range of it, a row a range of
// cells. Built row by row.
class SheetTexts {
public:
    SheetTexts() = default;
    // The shared texts go first into the buffer; add_shared() names ranges of them.
    explicit SheetTexts(const QString& shared);

    qsizetype size() const { return qsizetype(row_ends_.size()); }
    bool isEmpty() const { return row_ends_.empty(); }
    // Cells of row r from column A to its last, padding included.
    qsizetype row_size(qsizetype r) const;
    // The text of a cell; empty past its row's end.
    QStringView cell(qsizetype r, qsizetype c) const;
    QStringList row(qsizetype r) const;
    QList<QStringList> to_rows() const;
    // Whether every cell of row r is empty after trimming Unicode white space (a row without cells too).
    bool is_blank_row(qsizetype r) const;
    // The rows `rows` in their order, the texts shared with this one rather than copied.
    SheetTexts rows_of(const std::vector<qsizetype>& rows) const;

    // The next cell of the open row.
    void add_text(QStringView text);
    void add_shared(qsizetype start, qsizetype size);
    void add_empty(qsizetype count);
    // Closes the open row (a row of no cells when none was added).
    void end_row();
    // Every row at least `width` cells wide, the missing ones empty.
    void pad_rows_to(qsizetype width) { width_ = std::max(width_, width); }

private:
    struct Span {
        quint32 start = 0;
        quint32 size = 0;
    };
    void add_span(qsizetype start, qsizetype size);

    QString text_;
    std::vector<Span> cells_;
    std::vector<qsizetype> row_ends_;   // index into cells_ past each row's last cell
    qsizetype width_ = 0;
};

} // namespace kolmo::tables
