/*
 * Works out where a computed parameter's result goes, judges whether a formula result may be
 * stored there, and trims the working set after an application. One group rule feeds both the
 * comparison key and the stored property name. The test run prepares the formula once, then takes
 * each element through the filled-value check, evaluation and validation, adding one row per
 * element until it is stopped. The functions keep no state between calls, so they can be called in
 * any order.
 */
#include "workspace/computed_target.h"

#include "app/constants.h"
#include "app/progress_sink.h"
#include "app/text.h"
#include "library/windows_name.h"
#include "params/computed_tag_catalogue.h"
#include "formula/formula_evaluation.h"

namespace kolmo {

namespace {

QString target_group(const ComputedParameterInfo& info) {
    return strip(info.group.isEmpty() ? NO_GROUP_TITLE : info.group);
}

} // namespace

ComputedTargetKey _target_parameter_key(const ComputedParameterInfo& info) {
    // Group, name, tag and the flag are left blank for captions, so settings that differ in those
    // fields still compare as the same target.
    if (info.apply_to_caption)
        return {true, {}, {}, {}, false};
    return {false, target_group(info), strip(info.name), strip(info.tag), info.only_empty_values};
}

QString _target_parameter_xml_name(const ComputedParameterInfo& info) {
    const QString group = target_group(info);
    const QString name = strip(info.name);
    // Both tests are needed: an unset group arrives as NO_GROUP_TITLE, while one made of spaces
    // strips to empty and would give a name starting with '|'. Group " Size " with name "Width"
    // gives "Size|Width"; no group gives "Width".
    if (!group.isEmpty() && group != NO_GROUP_TITLE)
        return group + u'|' + name;
    return name;
}

bool has_filled_named_value(const xml::ElementPtr& element, const QString& target_name) {
    // A blank Name strips to empty and would match an empty target, so that case is settled first.
    if (target_name.isEmpty())
        return false;
    const xml::ElementPtr props = element->find(u"Properties");
    if (!props)
        return false;
    for (const auto& prop : props->children()) {
        // The first match decides: if it is blank, the answer is false even when a second property
        // of that name has a value. The stored Name is stripped but target_name is not, so it must
        // come in trimmed.
        if (prop->tag() == u"Property" && strip(prop->get(u"Name")) == target_name)
            return !strip(prop->get(u"Value")).isEmpty();
    }
    return false;
}

bool _has_filled_target_value(const xml::ElementPtr& element, const ComputedParameterInfo& info) {
    return !info.apply_to_caption && has_filled_named_value(element, _target_parameter_xml_name(info));
}

QPair<bool, QString> _validate_test_result(const std::optional<QString>& result, const QString& error,
                                           bool apply_to_caption) {
    // An absent result is a failure, a present but empty text is not: a formula yielding "" passes
    // in parameter mode and fails for a caption.
    if (!result)
        return {false, error.isEmpty() ? QStringLiteral("Формула не вернула результат") : error};
    if (!apply_to_caption)
        return {true, QString()};
    const QString name = strip(*result);
    if (name.isEmpty())
        return {false, QStringLiteral("Результат для имени элемента пустой")};
    if (const auto message = _validate_windows_name(name); message && !message->isEmpty())
        return {false, *message};
    return {true, QString()};
}

QList<FormulaTestRow> formula_test_rows(const QString& formula, const ComputedParameterInfo& info,
                                        const QList<xml::ElementPtr>& elements,
                                        ProgressSink* progress, CheckpointPace pace) {
    const PreparedFormula prepared(formula);
    const QString target_name = _target_parameter_xml_name(info);
    const bool only_empty = info.only_empty_values && !info.apply_to_caption;
    QList<FormulaTestRow> rows;
    rows.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // The look comes before element i is handled, so i equals the count already done, skipped
        // ones included. A cancel seen at i = 10 returns 10 rows.
        if (progress && pace.due(i)) {
            progress->step(i, elements.size(),
                           QStringLiteral("Проверено элементов: %1 из %2").arg(i).arg(elements.size()));
            if (progress->cancelled())
                break;
        }
        const xml::ElementPtr& element = elements[i];
        if (only_empty && has_filled_named_value(element, target_name)) {
            rows.append({element, QStringLiteral("skipped"), QString(),
                         QStringLiteral("Значение целевого параметра уже заполнено")});
            continue;
        }
        const FormulaResult result = prepared.evaluate(element);
        const auto [valid, message] = _validate_test_result(result.text, result.error, info.apply_to_caption);
        // valid implies that result.text is present, which the dereference below depends on.
        if (valid)
            rows.append({element, QStringLiteral("success"), *result.text, QString()});
        else
            rows.append({element, QStringLiteral("error"), QString(), message});
    }
    return rows;
}

ParameterSourcesSignature _parameter_sources_signature(const QList<xml::ElementPtr>& all_elements,
                                                       const QList<xml::ElementPtr>& remaining) {
    ParameterSourcesSignature signature;
    signature.structure.reserve(all_elements.size());
    for (const auto& element : all_elements) {
        QList<QPair<QString, QString>> pairs;
        // An element without Properties still gets an entry, with no pairs. Equality goes position
        // by position, so reordering elements or properties also changes the signature.
        if (const xml::ElementPtr props = element->find(u"Properties")) {
            pairs.reserve(props->childCount());
            for (const auto& prop : props->children())
                if (prop->tag() == u"Property")
                    pairs.append({prop->get(u"Name"), prop->get(u"Tag")});
        }
        signature.structure.append({computed_element_key(element), std::move(pairs)});
    }
    signature.remaining.reserve(remaining.size());
    for (const auto& element : remaining)
        if (element)
            signature.remaining.append(computed_element_key(element));
    return signature;
}

QList<xml::ElementPtr> without_applied(const QList<xml::ElementPtr>& remaining, const QList<xml::ElementPtr>& applied) {
    QSet<QString> guids;
    QSet<quint64> ids;
    for (const auto& element : applied) {
        if (!element)
            continue;
        ids.insert(element->id());
        const QString guid = element->get(u"Guid");
        // An empty Guid must stay out of the set; otherwise one applied element without a Guid
        // would remove every remaining element without one.
        if (!guid.isEmpty())
            guids.insert(guid);
    }
    QList<xml::ElementPtr> out;
    out.reserve(remaining.size());
    // Either match is enough: after applying id 7 with Guid "A", a remaining element with id 9 and
    // Guid "A" goes too. The order of the rest is kept. Entries of remaining must not be null,
    // unlike those of applied.
    for (const auto& element : remaining)
        if (!ids.contains(element->id()) && !guids.contains(element->get(u"Guid")))
            out.append(element);
    return out;
}

} // namespace kolmo
