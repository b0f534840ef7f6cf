/*
 * Refills a value drop-down from an editor description and words its tooltip. The fill reads the
 * held value before clearing the box, then looks for it among labels and stored values regardless
 * of case.
 */
#include "dialogs/kolmo_value_combo.h"

#include "app/text.h"
#include "params/editor_glyphs.h"
#include "params/value_conversion.h"
#include "params/widgets/combo_storage_text.h"

#include <QComboBox>

namespace kolmo {

void _fill_kolmo_value_combo(QComboBox& combo, const std::optional<KolmoValueEditorSpec>& spec) {
    const QString previous = _combo_current_storage_text(combo);
    combo.blockSignals(true);
    combo.clear();
    // Free text has no items to offer, but clear() also emptied the edit line, so the value is put
    // back.
    if (!spec || (spec->kind() != u"combo" && spec->kind() != u"bool")) {
        combo.setEditText(previous);
        combo.blockSignals(false);
        return;
    }
    const bool no_default = spec->default_display().isEmpty();
    if (no_default)
        combo.addItem(QStringLiteral("— не выбрано —"), QString());
    const KolmoChoices choices = _kolmo_editor_choices(spec);
    for (const KolmoChoice& choice : choices)
        combo.addItem(choice.first, choice.second);
    // A held value wins over the editor's default, which is used only for an empty field.
    const QString desired = casefold(previous.isEmpty() ? spec->default_display() : previous);
    int wanted = -1;
    for (int i = 0; i < choices.size(); ++i) {
        if (casefold(choices[i].first) == desired || casefold(choices[i].second) == desired) {
            wanted = i;
            break;
        }
    }
    // The "not chosen" entry takes index 0 when there is no default, so choice 2 is then item 3.
    if (wanted >= 0)
        combo.setCurrentIndex(no_default ? wanted + 1 : wanted);
    else if (!previous.isEmpty())
        combo.setEditText(previous);
    else if (combo.count() > 0)
        combo.setCurrentIndex(0);
    combo.blockSignals(false);
}

QString kolmo_value_field_tooltip(const std::optional<KolmoValueEditorSpec>& spec) {
    if (!spec)
        return {};
    QString text = _kolmo_editor_description(spec);
    if (spec->kind() == u"combo" || spec->kind() == u"bool")
        text += QStringLiteral(" В библиотеку записывается внутренний код пункта.");
    return text;
}

} // namespace kolmo
