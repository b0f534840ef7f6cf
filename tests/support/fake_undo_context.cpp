#include "support/fake_undo_context.h"

#include "app/error.h"
#include "undo/model_asset_command.h"

namespace kolmo::test {

void FakeUndoContext::map_tree(const xml::ElementPtr& body) {
    for (const auto& e : body->iter()) {
        if (e->tag() != QLatin1String("Item"))
            continue;
        xml::ElementPtr p = e->parent();
        if (p && p->tag() == QLatin1String("Items"))
            p = p->parent();
        parent_by_id[e->id()] = p;
    }
}

void FakeUndoContext::_reindex_single_element(const xml::ElementPtr& element) {
    if (reindex_hook)
        reindex_hook(element);
    reindexed.append(element->id());
}

bool FakeUndoContext::_remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) {
    if (const auto items = parent->find(u"Items"); items && items->remove(child.get()))
        return true;
    return parent->remove(child.get());
}

bool FakeUndoContext::move(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) {
    const xml::ElementPtr current = parent_by_id.value(element->id());
    if (!current || current == new_parent || !_remove_child_from_parent(current, element))
        return false;
    xml::ElementPtr items = new_parent->find(u"Items");
    if (!items)
        items = new_parent->sub(QStringLiteral("Items"));
    items->append(element);
    parent_by_id[element->id()] = new_parent;
    return true;
}

bool FakeUndoContext::_move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) {
    return element->tag() == QLatin1String("Item") && move(element, new_parent);
}

bool FakeUndoContext::_move_folder_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) {
    return move(element, new_parent);
}

void FakeUndoContext::_set_xml_parent(const xml::ElementPtr& element, const xml::ElementPtr& parent) {
    parent_by_id[element->id()] = parent;
}

bool FakeUndoContext::_apply_model_asset_command_state(const ModelAssetCommand& command,
                                                       const std::optional<QByteArray>& desired,
                                                       const std::optional<QByteArray>& expected) {
    if (model_hook)
        model_hook();
    if (!command.is_libx() && command.disk_path().isEmpty())
        throw Error(QStringLiteral("Не определён путь файла модели."));
    const QString key = command.is_libx() ? command.archive_path() : command.disk_path();
    const std::optional<QByteArray> current =
        model_files.contains(key) ? std::optional(model_files.value(key)) : std::nullopt;
    if (current != expected)
        throw Error(QStringLiteral("Файл модели изменился после этой операции. Отмена остановлена, чтобы не "
                                   "затереть более новые данные."));
    if (current == desired)
        return true;
    if (desired)
        model_files.insert(key, *desired);
    else
        model_files.remove(key);
    ++model_writes;
    return true;
}

} // namespace kolmo::test
