/*
 * Edits one property as group, name, value and tag, and hands the result back without writing to
 * the element. The tag decides which editor the value gets: a combo box for choices and booleans,
 * a line edit for everything else. A change of the tag text rebuilds that editor around the value
 * it holds, and the lock button and the tag definition dialog both work by rewriting the tag text.
 * The page on top of the value stack tells the other methods which editor to read. Callers take
 * the outcome from `getData()` once the dialog is accepted.
 */
#include "dialogs/edit_property_dialog.h"

#include "app/constants.h"
#include "app/text.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "dialogs/value_kind_validator.h"
#include "params/editor_glyphs.h"
#include "params/tag_lock.h"
#include "params/value_conversion.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace kolmo {

namespace {

const QString NO_CHOICE_TEXT = QStringLiteral("— не выбрано —");
const QString UNNAMED_PARAMETER = QStringLiteral("(без имени)");

// Distinct names with NO_GROUP_TITLE, in plain code-point order (no locale collation).
QStringList sorted_group_names(const QStringList& groups) {
    // The set drops repeats, and the title for no group is offered exactly once even when `groups`
    // is empty or already has it.
    QSet<QString> distinct(groups.begin(), groups.end());
    distinct.insert(NO_GROUP_TITLE);
    QList<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(distinct.size());
    // QString compares UTF-16 units, which puts characters above U+FFFF, stored as surrogates from
    // U+D800 on, before U+E000 to U+FFFF. Sorting by the UCS-4 form keeps true code-point order:
    // U+1F600 comes after U+FF01, not before it.
    for (const QString& name : distinct)
        keyed.append({name.toUcs4(), name});
    std::sort(keyed.begin(), keyed.end());
    QStringList out;
    out.reserve(keyed.size());
    for (const auto& entry : keyed)
        out.append(entry.second);
    return out;
}

} // namespace

EditPropertyDialog::EditPropertyDialog(QWidget* parent, const QStringList& groups, xml::ElementPtr current)
    : QDialog(parent), _current_property(std::move(current)) {
    setWindowTitle(QStringLiteral("Добавить/Редактировать свойство"));
    resize(460, 250);

    group_cb = new QComboBox(this);
    group_cb->setObjectName(QStringLiteral("group_cb"));
    group_cb->setEditable(true);
    group_cb->addItems(sorted_group_names(groups));

    param_le = new QLineEdit(this);
    param_le->setObjectName(QStringLiteral("param_le"));

    value_le = new QLineEdit(this);
    value_le->setObjectName(QStringLiteral("value_le"));
    value_combo = new QComboBox(this);
    value_combo->setObjectName(QStringLiteral("value_combo"));
    // The box takes its width from the minimum contents length and not from its longest choice, so
    // a long choice cannot stretch the dialog.
    value_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    value_combo->setMinimumContentsLength(12);
    value_combo->setMaxVisibleItems(12);
    value_combo->view()->setTextElideMode(Qt::ElideRight);
    value_le->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    value_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    value_stack = new QStackedWidget(this);
    value_stack->setObjectName(QStringLiteral("value_stack"));
    value_stack->addWidget(value_le);
    value_stack->addWidget(value_combo);

    // The stack, the lock button and their row share one height whichever editor shows.
    const int value_editor_height =
        std::max({value_le->sizeHint().height(), value_combo->sizeHint().height(), 26});
    value_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    value_stack->setFixedHeight(value_editor_height);

    value_access_icon = new QToolButton(this);
    value_access_icon->setObjectName(QStringLiteral("value_access_icon"));
    value_access_icon->setFixedWidth(38);
    value_access_icon->setFixedHeight(value_editor_height);
    value_access_icon->setAutoRaise(true);
    value_access_icon->setIconSize(QSize(34, 16));
    value_access_icon->setCursor(Qt::PointingHandCursor);
    connect(value_access_icon, &QToolButton::clicked, this, [this] { _toggle_value_lock(); });

    auto* value_row = new QWidget(this);
    value_row->setObjectName(QStringLiteral("value_row"));
    value_row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    value_row->setFixedHeight(value_editor_height);
    auto* value_layout = new QHBoxLayout(value_row);
    value_layout->setContentsMargins(0, 0, 0, 0);
    value_layout->setSpacing(5);
    value_layout->addWidget(value_stack, 1);
    value_layout->addWidget(value_access_icon, 0);

    tag_le = new QLineEdit(this);
    tag_le->setObjectName(QStringLiteral("tag_le"));
    configure_tag_btn = new QPushButton(QStringLiteral("Настроить тип…"), this);
    configure_tag_btn->setObjectName(QStringLiteral("configure_tag_btn"));
    // 125 px at most, unless the font in use needs more for the whole caption.
    configure_tag_btn->setMaximumWidth(std::max(125, configure_tag_btn->sizeHint().width()));
    configure_tag_btn->setToolTip(
        QStringLiteral("Создать или изменить текстовый, числовой, логический либо списочный тег"));
    connect(configure_tag_btn, &QPushButton::clicked, this, [this] { _configure_tag_definition(); });

    auto* tag_row = new QWidget(this);
    auto* tag_layout = new QHBoxLayout(tag_row);
    tag_layout->setContentsMargins(0, 0, 0, 0);
    tag_layout->setSpacing(5);
    tag_layout->addWidget(tag_le, 1);
    tag_layout->addWidget(configure_tag_btn, 0);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Группа:"), group_cb);
    form->addRow(QStringLiteral("Параметр:"), param_le);
    form->addRow(QStringLiteral("Значение:"), value_row);
    form->addRow(QStringLiteral("Тег:"), tag_row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("button_box"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    QString initial_value;
    if (_current_property) {
        // The name splits at its first bar only: "A|B|C" gives group "A" and parameter "B|C". A
        // bar at position 0 counts as well and gives an empty group, while a name with no bar goes
        // under the title for no group.
        const QString full = _current_property->get(u"Name");
        const qsizetype bar = full.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            group_cb->setCurrentText(full.left(bar));
            param_le->setText(full.mid(bar + 1));
        } else {
            group_cb->setCurrentText(NO_GROUP_TITLE);
            param_le->setText(full.isEmpty() ? UNNAMED_PARAMETER : full);
        }
        initial_value = _current_property->get(u"Value");
        tag_le->setText(_current_property->get(u"Tag"));
    }

    // Connected only now, so filling the tag above causes no refresh; the one below builds the
    // editor for the initial tag with the stored value.
    connect(tag_le, &QLineEdit::textChanged, this, [this] { _refresh_value_editor(); });
    _refresh_value_editor(initial_value);
}

QString EditPropertyDialog::_value_from_editor() const {
    // For a choice the stored value in the item's data counts, not the label on show, so the entry
    // for no choice yields an empty string and not its caption. The label is used only when the
    // current item carries no data.
    if (value_stack->currentWidget() == value_combo) {
        const QVariant data = value_combo->currentData();
        return strip(data.isValid() ? data.toString() : value_combo->currentText());
    }
    return strip(value_edit_text(*value_le));
}

// Without `initial_value` the text is read from the editor now showing, before it is rebuilt, so
// what the user has entered survives a change of the tag. This runs at every keystroke in the tag
// field, so it must cope with half-typed tags.
void EditPropertyDialog::_refresh_value_editor(const std::optional<QString>& initial_value) {
    const QString raw = strip(initial_value ? *initial_value : _value_from_editor());
    const QString tag = strip(tag_le->text());
    const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(_current_property, tag);

    if (spec && (spec->kind() == QLatin1String("combo") || spec->kind() == QLatin1String("bool"))) {
        // Clearing and refilling moves the current row several times; blocked signals keep those
        // passing states from any listener.
        value_combo->blockSignals(true);
        value_combo->clear();
        // An entry for no choice is offered only when the spec names no default of its own.
        if (spec->default_display().isEmpty())
            value_combo->addItem(NO_CHOICE_TEXT, QString(""));
        for (const auto& [display, stored] : _kolmo_editor_choices(spec))
            value_combo->addItem(display, stored);
        // An empty value falls back to the spec's default. Both are then converted to the stored
        // form, because `findData` compares with the data of the items, which holds stored values
        // and not labels.
        const QString desired_raw = raw.isEmpty() ? spec->default_display() : raw;
        const QString stored_raw = _kolmo_storage_value(desired_raw, tag, _current_property);
        int index = value_combo->findData(stored_raw);
        if (index < 0 && !raw.isEmpty()) {
            // A value outside the choices stays visible as an extra entry of its own.
            value_combo->addItem(raw, raw);
            index = value_combo->count() - 1;
        }
        // The index can still be -1 here only when the value was empty and nothing matched; the
        // first row is taken then, so the box is never left without a current row.
        value_combo->setCurrentIndex(std::max(index, 0));
        value_combo->blockSignals(false);
        value_stack->setCurrentWidget(value_combo);
    } else {
        value_le->setText(raw);
        value_stack->setCurrentWidget(value_le);
        // One line edit serves every tag that has no choices, so its kind is set anew at each
        // refresh, and to an empty one when the tag has no spec.
        set_value_kind_validator(value_le, spec ? spec->kind() : QString());
    }

    // The host lock never disables the editors here: it is a setting written into the tag.
    value_stack->setEnabled(true);
    // A tag without a spec has no lock to show. Icon and tooltips are cleared too, or those of the
    // previous tag would remain.
    if (!spec) {
        value_access_icon->setIcon(QIcon());
        value_access_icon->hide();
        value_access_icon->setToolTip(QString());
        value_stack->setToolTip(QString());
        return;
    }
    const QIcon icon = _kolmo_editor_icon(spec);
    value_access_icon->setVisible(!icon.isNull());
    value_access_icon->setIcon(icon);
    const QString tooltip = _kolmo_editor_description(spec);
    value_access_icon->setToolTip(tooltip + QStringLiteral(" Нажмите на замок, чтобы изменить это состояние."));
    value_stack->setToolTip(tooltip);
}

void EditPropertyDialog::_toggle_value_lock() {
    const std::optional<KolmoValueEditorSpec> spec =
        _property_editor_spec(_current_property, strip(tag_le->text()));
    if (!spec)
        return;
    // Flips the lock state in effect now and asks for the tag text that expresses it. The tag
    // field is the only place the new state is kept; an empty or unchanged result leaves the field
    // alone, and nothing is refreshed.
    const bool locked = !_effective_kolmo_locked(spec);
    const QString tag = strip(tag_le->text());
    const QString new_tag = _kolmo_tag_with_locked_state(tag, locked, _current_property);
    // The refresh follows from the tag field's change signal.
    if (!new_tag.isEmpty() && new_tag != tag)
        tag_le->setText(new_tag);
}

void EditPropertyDialog::_configure_tag_definition() {
    KolmoTagDefinitionDialog dialog(this, strip(tag_le->text()),
                                    {.current_value = _value_from_editor(), .include_value = true});
    // Cancelling leaves both the tag and the value as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    tag_le->setText(dialog.get_tag());
    // Setting the tag above may already have refreshed the editor, but with the old value, and an
    // unchanged tag sends no signal at all. This second call is what brings in the value chosen in
    // the dialog.
    _refresh_value_editor(dialog.get_value());
}

void EditPropertyDialog::accept() {
    // Only typed text is checked here; the combo box holds the spec's choices and, at most, the
    // extra entry for a value it was given.
    if (value_stack->currentWidget() == value_le) {
        const QString value = _value_from_editor();
        const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(_current_property, strip(tag_le->text()));
        const QString stored = _current_property ? strip(_current_property->get(u"Value")) : QString();
        // A value equal to the stored one skips the number check, so a property that already holds
        // "abc" under a numeric tag can still have its group or name edited. Changed to "12x", it
        // is checked, and a refusal returns early and keeps the dialog open.
        if (spec && value != stored && refused_as_no_number(this, value, spec->kind()))
            return;
    }
    QDialog::accept();
}

// Group and name come back separately, as they stand in their fields, so putting them together
// again with a bar is up to the caller. The value is converted with the tag as it reads now, the
// same tag that is returned beside it.
PropertyEditData EditPropertyDialog::getData() const {
    const QString group = strip(group_cb->currentText());
    const QString name = strip(param_le->text());
    const QString value = _value_from_editor();
    const QString tag = strip(tag_le->text());
    return {group, name, _kolmo_storage_value(value, tag, _current_property), tag};
}

} // namespace kolmo
