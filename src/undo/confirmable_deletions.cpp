#include "undo/confirmable_deletions.h"

#include "library/save_report_text.h"
#include "library/xml_structure.h"
#include "undo/delete_elements_command.h"
#include "undo/undo_manager.h"

namespace kolmo {

ConfirmableDeletions _deletions_on_undo_stack(const UndoManager& manager, const XmlParentMap& parents,
                                              const xml::ElementPtr& filter_body) {
    ConfirmableDeletions out;
    for (const CommandPtr& step : manager.undo_stack()) {
        const auto* deletion = dynamic_cast<const DeleteElementsCommand*>(step.get());
        if (!deletion)
            continue;
        for (const DeletionRecord& record : deletion->items_data()) {
            xml::ElementPtr body = record.body;
            if (!body && record.parent)
                body = _root_body_for_xml(record.parent, parents);
            if (!body && record.elem)
                body = _root_body_for_xml(record.elem, parents);
            if (filter_body && body != filter_body)
                continue;
            if (body)
                out.bodies.insert(body->id());
            ++out.records;
            if (!record.caption.isEmpty())
                out.captions << record.caption;
        }
    }
    return out;
}

QString _deletion_question_text(const QStringList& captions) {
    // Without any caption the list is one empty bullet.
    const QString list = QStringLiteral("\n") + (captions.isEmpty() ? QStringLiteral("• ") : _bullet_lines(captions));
    return QStringLiteral("После сохранения файлы моделей удалённых элементов будут потеряны безвозвратно.\n"
                          "Отменить удаление после сохранения будет невозможно.") +
           list + QStringLiteral("\n\nСохранить?");
}

} // namespace kolmo
