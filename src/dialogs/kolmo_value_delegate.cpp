/*
 * Edits value cells according to the editor description stored in the cell under
 * KOLMO_VALUE_SPEC_ROLE. createEditor() builds either a drop-down or the standard editor, and the
 * two data methods tell them apart by the widget's type. Each method reads the description from
 * the index again, so the delegate keeps no state between cells.
 */
#include "dialogs/kolmo_value_delegate.h"

#include "app/roles.h"
#include "app/text.h"
#include "dialogs/value_kind_validator.h"
#include "params/value_conversion.h"
#include "params/value_editor_spec.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include <optional>

namespace kolmo {

namespace {

std::optional<KolmoValueEditorSpec> cell_spec(const QModelIndex& index) {
    const QVariant data = index.data(KOLMO_VALUE_SPEC_ROLE);
    // The exact type is compared as well, because canConvert() also accepts types that merely
    // convert to the description.
    if (!data.canConvert<KolmoValueEditorSpec>() || data.metaType() != QMetaType::fromType<KolmoValueEditorSpec>())
        return std::nullopt;
    return data.value<KolmoValueEditorSpec>();
}

bool is_choice(const std::optional<KolmoValueEditorSpec>& spec) {
    return spec && (spec->kind() == u"combo" || spec->kind() == u"bool");
}

} // namespace

QSize KolmoValueDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // Caps the wish of a list cell at 180 pixels, so a long text does not stretch the column; a
    // narrower hint stays as it is.
    if (is_choice(cell_spec(index)))
        hint.setWidth(std::min(hint.width(), 180));
    return hint;
}

QWidget* KolmoValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const std::optional<KolmoValueEditorSpec> spec = cell_spec(index);
    if (is_choice(spec)) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(10);
        combo->setMaxVisibleItems(12);
        // Ignores the box's own width hint, so its long entries do not demand more room than the
        // cell gives.
        combo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        combo->view()->setTextElideMode(Qt::ElideRight);
        // Offered only without a default; its empty data is what setEditorData() looks for when
        // the cell is empty.
        if (spec->default_display().isEmpty())
            combo->addItem(QStringLiteral("— не выбрано —"), QString());
        for (const KolmoChoice& choice : _kolmo_editor_choices(spec))
            combo->addItem(choice.first, choice.second);
        return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The standard editor need not be a line edit; another widget is returned unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && spec) {
        set_value_kind_validator(line, spec->kind());
        if (!spec->unit().isEmpty())
            line->setPlaceholderText(QStringLiteral("Единица измерения: ") + spec->unit());
    }
    return editor;
}

void KolmoValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const std::optional<KolmoValueEditorSpec> spec = cell_spec(index);
    const QString raw = index.data(Qt::EditRole).toString();
    // An empty cell shows the editor's default, if it has one.
    const QString desired = raw.isEmpty() && spec ? spec->default_display() : raw;
    int match = -1;
    if (spec) {
        const QString folded = casefold(desired);
        for (const KolmoChoice& choice : _kolmo_editor_choices(spec)) {
            if (casefold(choice.first) == folded || casefold(choice.second) == folded) {
                // Looks the item up by its stored value and not by the position of the choice,
                // which would be off by one when "not chosen" comes first.
                match = combo->findData(choice.second, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
                break;
            }
        }
    }
    if (match < 0)
        match = combo->findData(raw, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match < 0 && raw.isEmpty())
        match = combo->findData(QString(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Index 0 stands in when no entry carries the value.
    combo->setCurrentIndex(std::max(0, match));
}

void KolmoValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Writes the stored code of the entry; an empty code counts as valid data and goes in as
        // an empty value.
        const QVariant data = combo->currentData();
        model->setData(index, data.isValid() ? data.toString() : combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, value_edit_text(*line), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace kolmo
