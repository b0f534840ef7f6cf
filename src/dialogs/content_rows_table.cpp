#include "dialogs/content_rows_table.h"

#include <QFontMetricsF>
#include <QScopeGuard>
#include <QStyle>

#include <algorithm>
#include <bitset>

namespace kolmo {

namespace {

// Whether a character of a text laid out on several lines belongs to a word that no line breaks
// inside: Latin, Cyrillic and Greek letters, digits, and the path and name marks '>', '_', '.'
// between them. Others (hyphens, brackets, ideographs, …) break lines by rules of their own.
bool inside_word(QChar ch) {
    if (ch == u'>' || ch == u'_' || ch == u'.')
        return true;
    if (ch.isDigit())
        return true;
    const QChar::Script script = ch.script();
    return ch.isLetter() && (script == QChar::Script_Latin || script == QChar::Script_Cyrillic || script == QChar::Script_Greek);
}

// The lines a text of words between single spaces takes when wrapped at its spaces into `width`,
// as the layout decides them: a line takes the next word while the words, the spaces between and
// the last glyph's overhang fit. Each decision needs a quarter pixel to spare either way (the
// layout sums rounded advances); 0 when one is too close to call or a word does not fit a line.
int wrapped_lines(const std::vector<WrappedWord>& words, qreal space, qreal width) {
    constexpr qreal spare = 0.25;
    int lines = 1;
    qreal line = -1;
    for (const WrappedWord& w : words) {
        if (w.width + w.overhang + spare > width)
            return 0;
        if (line < 0) {
            line = w.width;
            continue;
        }
        const qreal with_word = line + space + w.width;
        if (with_word + w.overhang + spare <= width) {
            line = with_word;
        } else if (with_word + w.overhang - spare > width) {
            ++lines;
            line = w.width;
        } else {
            return 0;
        }
    }
    return lines;
}

} // namespace

void RowSizingDelegate::begin_sizing(const QFont& font, qreal text_margin) {
    sizing_ = true;
    font_ = font;
    raw_ = QRawFont::fromFont(font);
    text_margin_ = text_margin;
    supported_.assign(0x10000, -1);
    advances_.assign(0x10000, -1);
    sizes_.clear();
    words_.clear();
}

void RowSizingDelegate::end_sizing() {
    sizing_ = false;
    supported_ = {};
    advances_ = {};
    sizes_.clear();
    words_.clear();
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

std::vector<WrappedWord> RowSizingDelegate::words_of(const QString& text, const QFontMetricsF& metrics) const {
    std::vector<WrappedWord> words;
    for (const QStringView part : QStringView(text).split(u' ')) {
        const QString word = part.toString();
        auto it = words_.constFind(word);
        if (it == words_.cend())
            it = words_.insert(word, {metrics.horizontalAdvance(word), std::max<qreal>(0, -metrics.rightBearing(word.back()))});
        words.push_back(*it);
    }
    return words;
}

QByteArray RowSizingDelegate::line_class(const QStyleOptionViewItem& opt) const {
    if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator) ||
        !(opt.features & QStyleOptionViewItem::HasDisplay) || opt.font != font_)
        return {};
    const QFontMetricsF metrics(font_);
    qreal width = 0;
    QByteArray key;
    // Whether the text is words between single spaces, should it be too wide for one line.
    bool words_only = !opt.text.isEmpty() && opt.text.front() != u' ' && opt.text.back() != u' ';
    bool after_space = false;
    static_assert(QChar::ScriptCount <= 256);
    std::bitset<256> scripts;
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
        const bool is_space = ch == u' ';
        words_only = words_only && (is_space ? !after_space : inside_word(ch));
        after_space = is_space;
        const auto script = uchar(ch.script());
        if (!scripts[script]) {
            scripts.set(script);
            key.append(char(script));
        }
    }
    // A wrapped text must fit its lines with room to spare: kerning moves it by far less. Every
    // line is as tall as the first, so texts of as many lines are as tall.
    int lines = 1;
    const qreal line_width = opt.rect.width() - 2 * text_margin_;
    if (opt.features & QStyleOptionViewItem::WrapText && width * 1.1 + 2 > line_width) {
        lines = words_only ? wrapped_lines(words_of(opt.text, metrics), metrics.horizontalAdvance(u' '), line_width) : 0;
        if (lines == 0 || lines > 100)
            return {};
    }
    std::sort(key.begin(), key.end());
    key.append(char(lines & 0x7f));
    key.append(char(opt.text.isEmpty() ? 0x7e : 0x7f));   // an empty text is laid out apart
    key.append(char(opt.features & 0x7f));
    return key;
}

RowNumberHeader::RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // As the table view sets up the vertical header it makes itself.
    setSectionsClickable(true);
    setHighlightSections(true);
}

void RowNumberHeader::begin_sizing() {
    sizes_.clear();
    // The header measures its texts in its font made bold.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    const qreal digit = metrics.horizontalAdvance(u'0');
    bool alike = true;
    for (char16_t a = u'0'; a <= u'9' && alike; ++a) {
        alike = metrics.horizontalAdvance(QChar(a)) == digit;
        for (char16_t b = u'0'; b <= u'9' && alike; ++b)
            alike = metrics.horizontalAdvance(QString(QChar(a)) + QChar(b)) == 2 * digit;
    }
    sizing_ = alike;
}

void RowNumberHeader::end_sizing() {
    sizing_ = false;
    sizes_.clear();
}

QSize RowNumberHeader::sectionSizeFromContents(int logicalIndex) const {
    const QAbstractItemModel* m = model();
    if (!sizing_ || !m || isSortIndicatorShown())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // A section with a size, a font or an icon of its own is measured.
    for (const int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
        if (m->headerData(logicalIndex, orientation(), role).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    auto it = sizes_.constFind(text.size());
    if (it == sizes_.cend())
        it = sizes_.insert(text.size(), QHeaderView::sectionSizeFromContents(logicalIndex));
    return *it;
}

ContentRowsTable::ContentRowsTable(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent), delegate_(new RowSizingDelegate(this)), header_(new RowNumberHeader(this)) {
    setItemDelegate(delegate_);
    setVerticalHeader(header_);
}

void ContentRowsTable::resize_rows_to_contents() {
    // The margin the item views keep on either side of a text (the common style's own).
    delegate_->begin_sizing(font(), style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    header_->begin_sizing();
    const auto done = qScopeGuard([this] {
        delegate_->end_sizing();
        header_->end_sizing();
    });
    resizeRowsToContents();
}

} // namespace kolmo
