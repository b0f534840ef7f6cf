// The advanced filter's live preview: the count under the chosen logic and the first matches.
#include "dialogs/advanced_filter/advanced_filter_dialog.h"

#include "app/error.h"
#include "library/codepoint_order.h"
#include "params/condition_eval.h"

#include <QLabel>
#include <QSet>
#include <QListWidget>
#include <QTimer>

#include <algorithm>

namespace kolmo {

namespace {

const QString LABEL_STYLE =
    QStringLiteral("font-weight: bold; color: %1; padding: 10px; border: 1px solid #555; border-radius: 5px;");

} // namespace

// Starting a running QTimer restarts its interval, so a burst of calls postpones the update until
// DEBOUNCE_MS have passed since the last one.
void AdvancedFilterDialog::_schedule_preview_update() { _debounce_timer->start(DEBOUNCE_MS); }

void AdvancedFilterDialog::_do_update_preview() { update_preview(); }

// Empties the list as well, so that matches of earlier conditions never stay beside an error. It
// sets the whole style anew, because the label may still carry the bordered LABEL_STYLE.
void AdvancedFilterDialog::show_failure(const QString& message) {
    preview_label->setText(QStringLiteral("Ошибка: ") + message);
    preview_label->setStyleSheet(QStringLiteral("color: red; padding: 10px;"));
    preview_list->clear();
}

void AdvancedFilterDialog::update_preview() {
    // A call made while _updating is set is dropped, not queued; nothing here schedules a later
    // one.
    if (_updating)
        return;
    try {
        preview_list->clear();
        const auto [conds, use_and] = get_filter_conditions();
        preview_list->setVisible(!conds.isEmpty());
        if (conds.isEmpty()) {
            preview_label->setText(QStringLiteral("Найдено элементов: 0\nДобавьте условия для фильтрации."));
            preview_label->setStyleSheet(LABEL_STYLE.arg(QStringLiteral("#999")));
            return;
        }
        const FilterSource& src = queries_.source();
        GuidSet guids = filter_guids_by_conditions(src.params, conds, use_and);
        // Elements without a GUID are no filter result: applying the filter cannot list them.
        guids.remove(QString());
        const qsizetype n = guids.size();
        preview_label->setText(QStringLiteral("Найдено элементов: ") + QString::number(n) +
                               QStringLiteral("\nЛогика объединения: ") +
                               (use_and ? QStringLiteral("И") : QStringLiteral("ИЛИ")));
        // Red marks an empty result and blue a count of one or more; grey is kept for the case
        // without conditions.
        preview_label->setStyleSheet(LABEL_STYLE.arg(n == 0 ? QStringLiteral("#f44747") : QStringLiteral("#569cd6")));

        // Document order, as the applied filter lists them; GUIDs without an element come last.
        QStringList shown;
        // The count n is of distinct GUIDs, so elements that share a GUID must be listed once here
        // too. The size of met also tells when all of them have been found and the scan can stop,
        // which for n = 0 is before the first element.
        QSet<QString> met;
        for (const xml::ElementPtr& elem : src.all_items) {
            if (shown.size() >= MAX_PREVIEW || met.size() == n)
                break;
            const QString guid = elem->get(u"Guid");
            if (guids.contains(guid) && !met.contains(guid)) {
                met.insert(guid);
                shown.append(guid);
            }
        }
        // Reached with GUIDs left over when the scan ran out of elements. They fill the free
        // places: with a limit of 10, 7 shown and 5 left over, the first 3 are added.
        if (shown.size() < MAX_PREVIEW && met.size() < n) {
            QStringList rest;
            for (const QString& g : std::as_const(guids))
                if (!met.contains(g))
                    rest.append(g);
            // A QSet has no defined order, so without the sort the leftovers shown could differ
            // from run to run.
            std::sort(rest.begin(), rest.end(), codepoint_less);
            shown += rest.mid(0, MAX_PREVIEW - shown.size());
        }
        for (const QString& guid : std::as_const(shown)) {
            const xml::ElementPtr elem = src.guid_to_element.value(guid);
            // A GUID that has no entry in guid_to_element is listed bare, so the list still agrees
            // with the count.
            if (!elem) {
                preview_list->addItem(guid);
                continue;
            }
            QString caption = elem->get(u"Caption");
            if (caption.isEmpty())
                caption = QStringLiteral("Без названия");
            const QString path = src.guid_to_path(guid);
            QString text = caption + QStringLiteral("  |  ") + guid;
            if (!path.isEmpty())
                text += QStringLiteral("  \u2014  ") + path;
            preview_list->addItem(text);
        }
    } catch (const std::exception& e) {
        show_failure(exception_text(e));
    }
}

} // namespace kolmo
