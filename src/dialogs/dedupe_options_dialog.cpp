/*
 * Builds a modal dialog that asks how duplicates are to be removed and turns its widgets into a
 * `DedupeOptions` value. Two radio buttons choose the mode, and the keep rule and the empty-tag
 * choice can be edited only while collapsing by tag is chosen. The dialog changes no data itself:
 * the caller runs it and then reads `get_options()`.
 */
#include "dialogs/dedupe_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kolmo {

DedupeOptionsDialog::DedupeOptionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Убрать дубли"));
    setModal(true);
    resize(560, 260);
    auto* layout = new QVBoxLayout(this);
    mode_full_rb = new QRadioButton(QStringLiteral("Удалять только полные дубли (одинаковые Tag+Value)"));
    mode_tag_rb = new QRadioButton(QStringLiteral("Схлопнуть по Tag (даже если Value отличается)"));
    mode_full_rb->setChecked(true);
    layout->addWidget(mode_full_rb);
    layout->addWidget(mode_tag_rb);

    auto* options = new QGroupBox(QStringLiteral("Если выбрано «Схлопнуть по Tag»"));
    auto* form = new QFormLayout(options);
    keep_strategy_cb = new QComboBox;
    // The order of these rows is part of the contract: `get_options()` passes on the row's index
    // as `keep_strategy`, so the third row gives 2. Moving or inserting a row changes what the
    // index means to the code that reads it.
    keep_strategy_cb->addItems({QStringLiteral("Оставлять первое (по порядку в XML)"),
                                QStringLiteral("Оставлять последнее (по порядку в XML)"),
                                QStringLiteral("Оставлять непустое Value (иначе первое)"),
                                QStringLiteral("Оставлять самое частое Value (если есть совпадения)")});
    include_empty_tag_cb = new QCheckBox(QStringLiteral("Учитывать пустой Tag как обычный"));
    include_empty_tag_cb->setChecked(true);
    form->addRow(QStringLiteral("Что оставлять:"), keep_strategy_cb);
    form->addRow(QStringLiteral("Tag:"), include_empty_tag_cb);
    layout->addWidget(options);
    // The default mode was checked before the signals are connected, so this call sets the initial
    // state and greys both options out.
    _toggle_tag_options();
    // One switch of mode toggles both buttons, so the slot runs twice; it only reads the current
    // state, so the repeat changes nothing.
    connect(mode_full_rb, &QRadioButton::toggled, this, [this] { _toggle_tag_options(); });
    connect(mode_tag_rb, &QRadioButton::toggled, this, [this] { _toggle_tag_options(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

DedupeOptions DedupeOptionsDialog::get_options() const {
    DedupeOptions options;
    options.mode = mode_full_rb->isChecked() ? QStringLiteral("full") : QStringLiteral("tag");
    options.keep_strategy = keep_strategy_cb->currentIndex();
    options.include_empty_tag = include_empty_tag_cb->isChecked();
    return options;
}

void DedupeOptionsDialog::_toggle_tag_options() {
    const bool on = mode_tag_rb->isChecked();
    keep_strategy_cb->setEnabled(on);
    include_empty_tag_cb->setEnabled(on);
}

} // namespace kolmo
