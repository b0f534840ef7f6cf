/*
 * Evaluates one formula for a list of elements and writes the results to their Caption attributes
 * or to a Property under their Properties nodes. Before run, a caller can get the clashing targets
 * from tag_conflict_elements, build a question from them and pass the answer on as
 * replace_on_tag_conflict. run narrows the targets to those still standing, calls write_one for
 * them in order and then commits. A failed formula or a rejected caption is counted in the report
 * and the loop goes on; an exception ends it. The report is finally turned into text for the user.
 */
#include "workspace/computed_parameter_application.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/progress_sink.h"
#include "app/text.h"
#include "library/windows_name.h"
#include "workspace/computed_target.h"
#include "formula/formula_evaluation.h"
#include "params/numeric_normalisation.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"

#include <optional>

namespace kolmo {

namespace {

QString error_line(const xml::ElementPtr& element, const QString& reason) {
    return QStringLiteral("• ") + computed_caption_of(element) + reason;
}

} // namespace

// The placeholder stands in for a missing attribute; a Caption that is present but empty comes
// back empty.
QString computed_caption_of(const xml::ElementPtr& element) {
    return element->attr(u"Caption").value_or(QStringLiteral("Без названия"));
}

// Changes the element when the node is missing, so passes that should just look, such as
// tag_conflict_elements, use find instead.
xml::ElementPtr _ensure_properties_node(const xml::ElementPtr& element) {
    if (xml::ElementPtr props = element->find(u"Properties"))
        return props;
    xml::ElementPtr props = element->sub(QStringLiteral("Properties"));
    props->set(QStringLiteral("aType"), QStringLiteral("0"));
    return props;
}

// The formula is built from info_, because the parameter has been moved from by then; info_ must
// therefore be declared before formula_ in the class.
ComputedParameterApplication::ComputedParameterApplication(ComputedParameterInfo info, QList<xml::ElementPtr> targets)
    : info_(std::move(info)), formula_(info_.formula), targets_(std::move(targets)) {
    // Elements normally have a caption already; turning the option off makes filled() false, so
    // captions are overwritten.
    if (info_.apply_to_caption)
        info_.only_empty_values = false;
    target_name_ = _target_parameter_xml_name(info_);
    target_tag_key_ = info_.tag.isEmpty() ? QString() : _property_tag_key(info_.tag);
}

// Remembers the key under the unstripped text, so repeated tags across many elements are
// normalised once per spelling.
const QString& ComputedParameterApplication::tag_key_of(const QString& tag_text) {
    auto it = tag_keys_.find(tag_text);
    if (it == tag_keys_.end())
        it = tag_keys_.insert(tag_text, _property_tag_key(strip(tag_text)));
    return it.value();
}

bool ComputedParameterApplication::filled(const xml::ElementPtr& element) const {
    return info_.only_empty_values && has_filled_named_value(element, target_name_);
}

// Looks ahead, without writing, for targets where a property of another name holds the target tag.
// Elements that write_one would pass over as filled are left out, so the user is not asked about
// them. Caption runs and runs without a tag cannot clash and give an empty list.
QList<xml::ElementPtr> ComputedParameterApplication::tag_conflict_elements() {
    QList<xml::ElementPtr> conflicts;
    if (info_.apply_to_caption || info_.tag.isEmpty())
        return conflicts;
    for (const auto& element : targets_) {
        if (filled(element))
            continue;
        const xml::ElementPtr props = element->find(u"Properties");
        if (!props)
            continue;
        for (const auto& prop : props->children()) {
            if (prop->tag() != u"Property" || tag_key_of(prop->get(u"Tag")) != target_tag_key_)
                continue;
            const QString name = strip(prop->get(u"Name"));
            if (!name.isEmpty() && name != target_name_) {
                conflicts.append(element);
                // One clash is enough; going on could list the same element twice.
                break;
            }
        }
    }
    return conflicts;
}

QString ComputedParameterApplication::undo_description(int success_count) const {
    return QStringLiteral("Вычисляемый параметр: %1 (%2 элементов)").arg(target_name_).arg(success_count);
}

// Leaves by one path per element and counts it there: filled, error or success. A conflict that is
// skipped raises both tag_conflict_skipped and error_count.
void ComputedParameterApplication::write_one(const xml::ElementPtr& element, bool replace_on_tag_conflict,
                                             ComputedApplyReport& report) {
    if (filled(element)) {
        ++report.filled_value_skipped;
        return;
    }
    // Evaluated before anything is written, so a failing formula leaves the element untouched,
    // without a new empty Properties node.
    const FormulaResult result = formula_.evaluate(element);
    if (!result.text) {
        ++report.error_count;
        report.error_lines.append(error_line(element, QStringLiteral(": ") + result.error));
        return;
    }
    if (info_.apply_to_caption) {
        const QString caption = strip(*result.text);
        if (caption.isEmpty()) {
            ++report.error_count;
            report.error_lines.append(error_line(element, QStringLiteral(": результат формулы пустой")));
            return;
        }
        // Both an absent message and an empty one mean the name is accepted.
        if (const auto message = _validate_windows_name(caption); message && !message->isEmpty()) {
            ++report.error_count;
            report.error_lines.append(error_line(element, QStringLiteral(": ") + *message));
            return;
        }
        element->set(QStringLiteral("Caption"), caption);
        // Kept for run, which has no ParameterEdit for captions and hands this list to the
        // workspace at the end.
        report.captions_changed.append(element);
        ++report.success_count;
        return;
    }

    const xml::ElementPtr props = _ensure_properties_node(element);
    const auto spec = _property_editor_spec(nullptr, info_.tag);
    // An empty result for a combo parameter is replaced by the editor's default. Conversion to the
    // stored form comes after that, because the default is display text too.
    QString text = _normalize_numeric_value(*result.text);
    if (strip(text).isEmpty() && spec && spec->kind() == u"combo")
        text = spec->default_display();
    const QString stored = _kolmo_storage_value(text, info_.tag);

    xml::ElementPtr by_name;
    xml::ElementPtr by_tag;
    // Finds the first property with the target name and the first with the target tag in one pass.
    // It stops once both are known, or at the name alone when there is no tag to look for.
    for (const auto& prop : props->children()) {
        if (prop->tag() != u"Property")
            continue;
        if (!by_name && prop->get(u"Name") == target_name_)
            by_name = prop;
        if (!info_.tag.isEmpty() && !by_tag && tag_key_of(prop->get(u"Tag")) == target_tag_key_)
            by_tag = prop;
        if (by_name && (by_tag || info_.tag.isEmpty()))
            break;
    }
    // The tag belongs to a different property, whether or not one with the target name exists.
    // With target Width and the tag held by Old, a refusal skips the element; consent overwrites
    // the value of Old, which keeps its name, and no Width is created. If Width exists already, it
    // stays as it was.
    if (by_tag && by_tag != by_name) {
        if (!replace_on_tag_conflict) {
            ++report.tag_conflict_skipped;
            ++report.error_count;
            report.error_lines.append(error_line(element, QStringLiteral(": пропущено — уже есть Tag='%1' (параметр '%2')")
                                                              .arg(info_.tag, by_tag->get(u"Name"))));
            return;
        }
        by_tag->set(QStringLiteral("Value"), stored);
        by_tag->set(QStringLiteral("Tag"), info_.tag);
        ++report.tag_conflict_replaced;
        ++report.success_count;
        return;
    }
    // The named property is updated in place. Without a target tag, a Tag it already carries is
    // kept.
    if (by_name) {
        by_name->set(QStringLiteral("Value"), stored);
        if (!info_.tag.isEmpty())
            by_name->set(QStringLiteral("Tag"), info_.tag);
    } else {
        xml::ElementPtr prop = xml::Element::create(QStringLiteral("Property"));
        prop->addAttribute(QStringLiteral("Name"), target_name_);
        prop->addAttribute(QStringLiteral("Value"), stored);
        if (!info_.tag.isEmpty())
            prop->addAttribute(QStringLiteral("Tag"), info_.tag);
        props->append(prop);
    }
    ++report.success_count;
}

ComputedApplyReport ComputedParameterApplication::run(LibraryWorkspace& workspace, bool replace_on_tag_conflict,
                                                      ProgressSink* progress, CheckpointPace pace) {
    ComputedApplyReport report;
    const LibraryWorkspace::VerbHold hold(workspace);
    // A question may have been asked since the targets were resolved: those that left are not written.
    StandingTargets standing = workspace.standing_targets(targets_);
    // Replaces the member itself, so the edit, the loop and the progress total all work from the
    // same shortened list.
    targets_ = std::move(standing.standing);
    report.left = int(standing.left);
    // One snapshot set for the whole run; captions are not in the history.
    std::optional<ParameterEdit> edit;
    // Set up before the loop, since its snapshots must show the elements as they were before
    // write_one changes them.
    if (!info_.apply_to_caption)
        edit.emplace(workspace, targets_, QString());
    report.reached.reserve(targets_.size());
    try {
        for (qsizetype i = 0; i < targets_.size(); ++i) {
            if (progress && pace.due(i)) {
                progress->step(i, targets_.size(),
                               QStringLiteral("Обработка элемента %1/%2...").arg(i + 1).arg(targets_.size()));
                // Cancelling is noticed just at the paced steps. Elements written so far keep
                // their new values and are still committed below.
                if (progress->cancelled()) {
                    report.canceled = true;
                    break;
                }
            }
            // Noted before the write, so an element whose write throws counts as reached.
            report.reached.append(targets_[i]);
            write_one(targets_[i], replace_on_tag_conflict, report);
        }
    } catch (const std::exception& e) {
        // The exception goes no further: its text travels in the report, and the changes made
        // before it are still committed.
        report.failure = exception_text(e);
    }
    if (edit) {
        // The text contains the success count, known just now, which is why the edit began with an
        // empty description.
        edit->set_description(undo_description(report.success_count));
        edit->commit();
    } else if (!report.captions_changed.isEmpty()) {
        workspace.apply_unrecorded(report.captions_changed, LibraryWorkspace::Unrecorded::Captions);
    }
    return report;
}

// Names at most five elements and counts the rest: 7 conflicts give five lines and a remainder of
// 2.
QString computed_tag_conflict_question(const QString& tag, const QString& target_name,
                                       const QList<xml::ElementPtr>& conflicts) {
    QStringList sample;
    for (qsizetype i = 0; i < conflicts.size() && i < 5; ++i)
        sample.append(QStringLiteral("• ") + computed_caption_of(conflicts[i]));
    QString sample_text = sample.join(u'\n');
    if (conflicts.size() > 5)
        sample_text += QStringLiteral("\n... и ещё %1").arg(conflicts.size() - 5);
    return QStringLiteral("Найдены элементы, где уже существует параметр с таким же Tag.\nВ одном элементе Tag должен "
                          "быть уникальным.\n\nTag: ") +
           tag + QStringLiteral("\nБудет создан/обновлён параметр: ") + target_name +
           QStringLiteral("\n\nПримеры элементов с конфликтом:\n") + sample_text +
           QStringLiteral("\n\nЗаменить существующий параметр с этим Tag?\nДа — перезаписать значение существующего "
                          "параметра с этим Tag.\nНет — пропустить такие элементы.");
}

// The success line is unconditional; the counts tested here appear when above zero. Skipped
// conflicts show up twice, on their own line and within the error total.
QString computed_apply_report_text(const ComputedApplyReport& report) {
    QString text = QStringLiteral("Успешно создано/обновлено параметров: %1").arg(report.success_count);
    if (report.filled_value_skipped > 0)
        text += QStringLiteral("\nНе изменено уже заполненных значений: %1").arg(report.filled_value_skipped);
    if (report.tag_conflict_replaced > 0)
        text += QStringLiteral("\nЗаменено из-за конфликта Tag: %1").arg(report.tag_conflict_replaced);
    if (report.tag_conflict_skipped > 0)
        text += QStringLiteral("\nПропущено из-за конфликта Tag: %1").arg(report.tag_conflict_skipped);
    text += skipped_line(LEFT_DOCUMENT_LINE, report.left);
    if (report.error_count > 0) {
        text += QStringLiteral("\nОшибок: %1").arg(report.error_count);
        if (!report.error_lines.isEmpty()) {
            // Thirteen error lines give the first ten and a remainder of 3.
            text += QStringLiteral("\n\nПервые ошибки:\n") + report.error_lines.mid(0, 10).join(u'\n');
            if (report.error_lines.size() > 10)
                text += QStringLiteral("\n... и ещё %1 ошибок").arg(report.error_lines.size() - 10);
        }
    }
    return text;
}

} // namespace kolmo
