#include "undo/delete_elements_command.h"

#include "undo/undo_context.h"

namespace kolmo {

DeleteElementsCommand::DeleteElementsCommand(UndoContext* context, QList<DeletionRecord> items_data)
    : context_(context), items_data_(std::move(items_data)), removed_(items_data_.size(), false) {}

bool DeleteElementsCommand::execute() {
    if (!context_)
        return refuse(STEP_RELEASED);
    clear_error();
    bool any = false;
    for (qsizetype i = 0; i < items_data_.size(); ++i) {
        const DeletionRecord& record = items_data_[i];
        // A record whose element is not under its recorded parent removes nothing; undo must then not
        // attach it a second time.
        removed_[i] = record.elem && record.parent && context_->_remove_child_from_parent(record.parent, record.elem);
        any = any || removed_[i];
    }
    return any || refuse(QStringLiteral("Удаляемые элементы уже не на своих местах"));
}

bool DeleteElementsCommand::undo() {
    if (!context_)
        return refuse(STEP_RELEASED);
    clear_error();
    bool any = false;
    for (qsizetype i = 0; i < items_data_.size(); ++i) {
        if (!removed_[i])
            continue;
        const DeletionRecord& record = items_data_[i];
        if (const xml::ElementPtr items = record.parent->find(u"Items"))
            items->append(record.elem);
        else
            record.parent->append(record.elem);
        context_->_set_xml_parent(record.elem, record.parent);
        removed_[i] = false;
        any = true;
    }
    return any || refuse(QStringLiteral("Нет удалённых элементов для восстановления"));
}

QString DeleteElementsCommand::get_description() const {
    if (items_data_.size() == 1) {
        const QString& caption = items_data_.first().caption;
        return QStringLiteral("Удаление: ") + (caption.isEmpty() ? QStringLiteral("<элемент>") : caption);
    }
    return QStringLiteral("Удаление %1 элементов").arg(items_data_.size());
}

void DeleteElementsCommand::release_cache() {
    items_data_.clear();
    removed_.clear();
    context_ = nullptr;
}

} // namespace kolmo
