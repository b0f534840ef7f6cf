/*
 * Turns a <Property> into text for the panel: splits and joins its full name, and composes a
 * tooltip for a newly built row, for a switched lock and for a picked value. Each tooltip opens
 * with the lines of head_lines, adds its own stored value, tag, editor and hint lines, and joins
 * them with newlines. Everything is read from the element at the time of the call, so an edit must
 * be written to it before its tooltip is asked for.
 */
#include "params/property_display.h"

#include "app/constants.h"
#include "app/text.h"
#include "params/editor_glyphs.h"
#include "params/value_conversion.h"

#include <QStringList>

namespace kolmo {

namespace {

const QString LOCK_HINT = QStringLiteral("Щёлкните по замку в столбце «Тип», чтобы изменить состояние в KOLMO.");
const QString CHOICE_HINT = QStringLiteral("Щёлкните по значению, чтобы выбрать другой вариант.");

QString or_empty_mark(const QString& text) {
    return text.isEmpty() ? QStringLiteral("(пусто)") : text;
}

bool offers_choices(const std::optional<KolmoValueEditorSpec>& spec) {
    return spec && (spec->kind() == u"combo" || spec->kind() == u"bool");
}

// Group, parameter and value lines, shared by every variant.
QStringList head_lines(const xml::ElementPtr& prop, const QString& display) {
    const PropertyNameParts parts = _split_property_name(prop->get(u"Name"));
    return {QStringLiteral("Группа: ") + parts.group, QStringLiteral("Параметр: ") + parts.parameter,
            QStringLiteral("Значение: ") + or_empty_mark(display)};
}

QString display_of(const xml::ElementPtr& prop) {
    return _kolmo_display_value(prop->get(u"Value"), std::nullopt,
                                prop);
}

} // namespace

PropertyNameParts _split_property_name(const QString& name) {
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    // A bar at position 0 counts too: "|X" gives an empty group and "X", while "A|B|C" gives "A"
    // and "B|C".
    if (bar >= 0)
        return {name.left(bar), name.mid(bar + 1)};
    return {NO_GROUP_TITLE, name.isEmpty() ? QStringLiteral("(без имени)") : name};
}

QString _compose_property_full_name(const QString& group, const QString& parameter) {
    // Splitting and composing is not always a round trip: "|X" comes back as "X".
    if (group.isEmpty() || group == NO_GROUP_TITLE)
        return parameter;
    return group + QLatin1Char('|') + parameter;
}

QString _property_row_tooltip(const xml::ElementPtr& prop, const std::optional<KolmoValueEditorSpec>& spec) {
    const QString display = display_of(prop);
    const QString stored = strip(prop->get(u"Value"));
    QStringList lines = head_lines(prop, display);
    // The stored text is compared trimmed, so outer spaces alone do not add the line.
    if (display != stored)
        lines << QStringLiteral("Хранится в библиотеке: ") + stored;
    lines << QStringLiteral("Тег: ") + or_empty_mark(prop->get(u"Tag"));
    // Without a spec the tooltip ends at the tag.
    if (spec) {
        lines << _kolmo_editor_description(spec) << LOCK_HINT;
        if (offers_choices(spec))
            lines << CHOICE_HINT;
    }
    return lines.join(QLatin1Char('\n'));
}

QString _property_tooltip_after_lock(const xml::ElementPtr& prop, const std::optional<KolmoValueEditorSpec>& spec) {
    const QString display = display_of(prop);
    const QString stored = strip(prop->get(u"Value"));
    QStringList lines = head_lines(prop, display);
    if (display != stored)
        lines << QStringLiteral("Хранится в библиотеке: ") + stored;
    lines << QStringLiteral("Тег: ") + prop->get(u"Tag") << _kolmo_editor_description(spec) << LOCK_HINT;
    // Drops lines that are wholly empty, such as an empty editor description; the tag line stays
    // even without a tag, since its label is text.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

QString _property_tooltip_after_pick(const xml::ElementPtr& prop, const std::optional<KolmoValueEditorSpec>& spec) {
    QStringList lines = head_lines(prop, display_of(prop));
    // The raw value, neither trimmed nor marked when empty.
    lines << QStringLiteral("Хранится в библиотеке: ") + prop->get(u"Value")
          << QStringLiteral("Тег: ") + or_empty_mark(prop->get(u"Tag")) << _kolmo_editor_description(spec)
          << CHOICE_HINT;
    return lines.join(QLatin1Char('\n'));
}

} // namespace kolmo
