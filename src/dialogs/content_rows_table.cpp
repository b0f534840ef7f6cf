#include "dialogs/content_rows_table.h"

#include <QFontMetricsF>
#include <QScopeGuard>
#include <QStyle>

#include <algorithm>

namespace kolmo {

void RowSizingDelegate::begin_sizing(const QFont& font, qreal text_margin) {
    sizing_ = true;
    font_ = font;
    raw_ = QRawFont::fromFont(font);
    text_margin_ = text_margin;
    supported_.assign(0x10000, -1);
    advances_.assign(0x10000, -1);
    sizes_.clear();
}

void RowSizingDelegate::end_sizing() {
    sizing_ = false;
    supported_ = {};
    advances_ = {};
    sizes_.clear();
}

QSize RowSizingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!sizing_ || !raw_.isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QByteArray key = index.data(Qt::SizeHintRole).isValid() ? QByteArray() : line_class(opt);
    if (key.isEmpty())
        return QStyledItemDelegate::sizeHint(option, index);
    auto it = sizes_.constFind(key);
    if (it == sizes_.cend())
        it = sizes_.insert(key, QStyledItemDelegate::sizeHint(option, index));
    return *it;
}

QByteArray RowSizingDelegate::line_class(const QStyleOptionViewItem& opt) const {
    if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator) ||
        !(opt.features & QStyleOptionViewItem::HasDisplay) || opt.font != font_)
        return {};
    const QFontMetricsF metrics(font_);
    qreal width = 0;
    QByteArray key;
    for (const QChar ch : opt.text) {
        const char16_t u = ch.unicode();
        // Line breaks, controls and characters that may come from other fonts: measured.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029 || ch.isSurrogate())
            return {};
        qint8& ok = supported_[u];
        if (ok < 0)
            ok = raw_.supportsCharacter(ch) ? 1 : 0;
        if (!ok)
            return {};
        qreal& advance = advances_[u];
        if (advance < 0)
            advance = metrics.horizontalAdvance(ch);
        width += advance;
        const char script = char(ch.script());
        if (!key.contains(script))
            key.append(script);
    }
    // A wrapped text must fit its line with room to spare: kerning moves it by far less.
    if (opt.features & QStyleOptionViewItem::WrapText && width * 1.1 + 2 > opt.rect.width() - 2 * text_margin_)
        return {};
    std::sort(key.begin(), key.end());
    key.append(char(opt.text.isEmpty() ? 0x7e : 0x7f));   // an empty text is laid out apart
    key.append(char(opt.features & 0x7f));
    return key;
}

ContentRowsTable::ContentRowsTable(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent), delegate_(new RowSizingDelegate(this)) {
    setItemDelegate(delegate_);
}

void ContentRowsTable::resize_rows_to_contents() {
    // The margin the item views keep on either side of a text (the common style's own).
    delegate_->begin_sizing(font(), style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const auto done = qScopeGuard([this] { delegate_->end_sizing(); });
    resizeRowsToContents();
}

} // namespace kolmo
