#pragma once
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QRawFont>
#include <QSize>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <vector>

namespace kolmo {

// A word of a wrapped text: its shaped width, and how far its last glyph reaches past it.
struct WrappedWord {
    qreal width = 0;
    qreal overhang = 0;
};

// The item delegate of a ContentRowsTable. While the table sizes its rows, a cell holding one line
// of plain text in the table's own font, fitting its column, is as tall as any other such cell
// with the same scripts: the first is measured, the others take its size. So is a wrapped text of
// words between single spaces whose lines are clear from the characters' widths, against others
// of as many lines. Any other cell, and every cell at any other time, is measured as the styled
// delegate measures it.
class RowSizingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void begin_sizing(const QFont& font, qreal text_margin);
    void end_sizing();
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // What makes two one-line cells equally tall; empty for a cell that must be measured.
    QByteArray line_class(const QStyleOptionViewItem& option) const;
    // The words between the text's spaces.
    std::vector<WrappedWord> words_of(const QString& text, const QFontMetricsF& metrics) const;

    bool sizing_ = false;
    QFont font_;
    QRawFont raw_;
    qreal text_margin_ = 0;
    mutable std::vector<qint8> supported_;   // per UTF-16 unit: -1 not known yet, 0 no, 1 yes
    mutable std::vector<qreal> advances_;    // per UTF-16 unit, negative when not known yet
    mutable QHash<QByteArray, QSize> sizes_;
    mutable QHash<QString, WrappedWord> words_;      // of the wrapped texts
};

// The vertical header of a ContentRowsTable. While the table sizes its rows, a plain row number
// is as large as any other of as many digits when the header's font sets every digit, alone and
// beside any other, as wide as the others: the first is measured, the others take its size.
class RowNumberHeader : public QHeaderView {
public:
    explicit RowNumberHeader(QWidget* parent = nullptr);

    void begin_sizing();
    void end_sizing();

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    bool sizing_ = false;
    mutable QHash<qsizetype, QSize> sizes_;   // by the number's digits
};

// A table whose rows are sized to their contents as QTableView::resizeRowsToContents() sizes
// them, most cells of one-line texts without laying their text out.
class ContentRowsTable : public QTableWidget {
public:
    ContentRowsTable(int rows, int columns, QWidget* parent = nullptr);

    void resize_rows_to_contents();

private:
    RowSizingDelegate* delegate_;
    RowNumberHeader* header_;
};

} // namespace kolmo
