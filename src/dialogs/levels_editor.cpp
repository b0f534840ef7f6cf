/*
 * Shows an editable list of folder levels, each a row with a prefix and a parameter choice. The
 * add and remove buttons only emit requests; the rows change when add_level() or remove_level() is
 * called. rows_ holds the rows in display order, which gives both the numbers on the labels and
 * the order of selected_levels(). Removing a row does not renumber the rest, so
 * update_level_numbers() has to follow.
 */
#include "dialogs/levels_editor.h"

#include "app/text.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// Marks the number label of a row, so that renumbering leaves other labels in the row alone.
const char* const LEVEL_LABEL_PROPERTY = "level_label";

QString level_label_text(qsizetype number) { return QStringLiteral("Уровень %1:").arg(number); }

} // namespace

LevelsEditor::LevelsEditor(QList<LevelChoice> choices, LevelsEditorLook look, QWidget* parent)
    : QWidget(parent), choices_(std::move(choices)), look_(look) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* help = new QLabel(QStringLiteral("Добавьте параметры для создания иерархии папок.\n"
                                           "Например: Материал → SDR создаст: [Материал]/[SDR]/элементы"));
    help->setStyleSheet(QStringLiteral("color: #999; font-style: italic; font-size: 11px;"));
    layout->addWidget(help);
    levels_scroll = new QScrollArea;
    levels_scroll->setWidgetResizable(true);
    levels_scroll->setMinimumHeight(look_.scroll_min_height);
    levels_scroll->setMaximumHeight(look_.scroll_max_height);
    levels_area = new QWidget;
    levels_area_layout = new QVBoxLayout(levels_area);
    levels_area_layout->setContentsMargins(0, 0, 0, 0);
    levels_area_layout->setSpacing(4);
    // The stretch stays last in the layout and keeps the rows together at the top.
    levels_area_layout->addStretch();
    levels_scroll->setWidget(levels_area);
    layout->addWidget(levels_scroll);
    auto* add_button = new QPushButton(QStringLiteral("+ Добавить уровень"));
    connect(add_button, &QPushButton::clicked, this, &LevelsEditor::add_requested);
    layout->addWidget(add_button);
}

void LevelsEditor::add_level() {
    auto* row = new QWidget;
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    // The row is not in rows_ yet, hence the plus one: the first row reads level 1.
    auto* label = new QLabel(level_label_text(rows_.size() + 1));
    label->setMinimumWidth(70);
    label->setProperty(LEVEL_LABEL_PROPERTY, true);
    row_layout->addWidget(label);
    auto* prefix_edit = new QLineEdit;
    prefix_edit->setPlaceholderText(QStringLiteral("Префикс"));
    prefix_edit->setMaximumWidth(80);
    // Kept at its 80 px: a narrow levels column narrows the tag list (down to its 350) instead.
    prefix_edit->setSizePolicy(QSizePolicy::Fixed, prefix_edit->sizePolicy().verticalPolicy());
    prefix_edit->setToolTip(QStringLiteral("Префикс для имени папки (например: 'SDR: ')"));
    row_layout->addWidget(prefix_edit);
    auto* combo = new QComboBox;
    combo->setMinimumWidth(350);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    QStringList texts;
    for (const LevelChoice& choice : choices_) {
        combo->addItem(choice.text, choice.tag);
        texts.append(choice.text);
    }
    // Matches the typed text anywhere in a choice, so "ater" finds "Material".
    if (look_.complete_by_contains) {
        auto* completer = new QCompleter(texts, combo);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        combo->setCompleter(completer);
    }
    row_layout->addWidget(combo);
    auto* remove_button = new QPushButton(QStringLiteral("✕"));
    // The themes pad every button by 12 px a side, which left the glyph 4 px of the 30, and by 4 px
    // above and below, which made the rows too tall for three to show in the list.
    remove_button->setStyleSheet(QStringLiteral("padding: 0px 2px;"));
    remove_button->setFixedWidth(30);
    // The button is a child of the row it captures, so the pointer is valid whenever the click
    // arrives.
    connect(remove_button, &QPushButton::clicked, this, [this, row] { emit remove_requested(row); });
    row_layout->addWidget(remove_button);
    row_layout->addStretch();
    // The index equals the number of rows so far, which places the new one after them and before
    // the stretch.
    levels_area_layout->insertWidget(int(rows_.size()), row);
    rows_.append({row, combo, prefix_edit});
}

void LevelsEditor::remove_level(QWidget* row) {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].widget == row) {
            rows_.removeAt(i);
            break;
        }
    // Deleted later and not at once, because the call may come from a click on the row's own
    // button, which must outlive its signal.
    row->deleteLater();
}

void LevelsEditor::update_level_numbers() {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        for (QLabel* label : rows_[i].widget->findChildren<QLabel*>())
            if (label->property(LEVEL_LABEL_PROPERTY).toBool())
                label->setText(level_label_text(i + 1));
}

// Asks tag_of for the tag of each row and skips rows where it returns none. It gets both the
// item's tag and the shown text, since the box is editable and the text need not be that of the
// item.
QList<std::pair<QString, QString>> LevelsEditor::selected_levels(const TagReader& tag_of) const {
    QList<std::pair<QString, QString>> out;
    for (const LevelRow& row : rows_) {
        // Only leading spaces go: "  SDR: " becomes "SDR: ", keeping the space that separates the
        // prefix from the folder name.
        const QString prefix = lstrip(row.prefix_edit->text());
        if (const std::optional<QString> tag = tag_of(row.combo->currentData().toString(), row.combo->currentText()))
            out.append({*tag, prefix});
    }
    return out;
}

} // namespace kolmo
