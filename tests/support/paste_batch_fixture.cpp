/*
 * Recreates by hand what an element paste leaves behind, so its undo command can be tested without
 * running the paste. Each helper changes the live tree and records the change in the same step.
 * Once the pastes are done, command() turns the records gathered so far into the undo command.
 */
#include "support/paste_batch_fixture.h"

#include "support/item_builder.h"

namespace kolmo::test {

xml::ElementPtr HandPaste::paste_item(LibraryWorkspace& workspace, const xml::ElementPtr& target,
                                      const xml::ElementPtr& copy) {
    xml::ElementPtr container = target->find(u"Items");
    if (!container && !target->find(u"Item")) {
        container = target->sub(QStringLiteral("Items"));
        container->set(QStringLiteral("aType"), QStringLiteral("0"));
    }
    if (!container)
        container = target;
    // Recorded before the append, so the index is the place the copy is about to take: with three
    // children already there, it is 3.
    items.append({container, copy, container->childCount(), target});
    container->append(copy);
    static_cast<UndoContext&>(workspace)._set_xml_parent(copy, target);
    QList<quint64> ids;
    // The walk includes copy itself and goes through nested items, so a pasted folder marks its
    // contents as new too. The logical parent above is entered for copy alone.
    for (const xml::ElementPtr& item : copy->iter(u"Item"))
        ids.append(item->id());
    static_cast<UndoContext&>(workspace)._mark_new_elem_ids(ids, true);
    return copy;
}

xml::ElementPtr HandPaste::paste_type(const xml::ElementPtr& types_element, const QString& title) {
    auto type = xml::Element::create(QStringLiteral("Item"));
    type->set(QStringLiteral("title"), title);
    // Titles that differ only in case get the same id: "Abc" and "ABC" both give "abc".
    type->set(QStringLiteral("id"), title.toLower());
    // The last field is null, where paste_item puts the target item.
    types.append({types_element, type, types_element->childCount(), nullptr});
    types_element->append(type);
    return type;
}

std::shared_ptr<PasteElementsCommand> HandPaste::command(LibraryWorkspace& workspace, const SourceMeta& target,
                                                         const QStringList& sources) const {
    // Takes the lists as they stand at this call, so paste and add assets first.
    return std::make_shared<PasteElementsCommand>(&workspace, items, types, QList<PasteRecord>{}, assets, target.path,
                                                  target.is_libx, sources, target.filename);
}

// Returns the first match in the walk, so a duplicate GUID further on stays unseen.
xml::ElementPtr by_guid(const xml::ElementPtr& root, const QString& guid) {
    for (const xml::ElementPtr& item : root->iter(u"Item"))
        if (item->get(u"Guid") == guid)
            return item;
    return nullptr;
}

xml::ElementPtr pasted_element(const QString& guid, const QString& caption) {
    xml::ElementPtr item = make_item(guid, caption, {{QStringLiteral("Длина"), QStringLiteral("10"), QStringLiteral("L")}});
    // The caption doubles as the model's file name: "A" refers to "A.3ds".
    item->set(QStringLiteral("Content"), caption + QStringLiteral(".3ds"));
    return item;
}

xml::ElementPtr pasted_folder(const QString& guid, const QString& caption, const QList<xml::ElementPtr>& elements) {
    auto folder = xml::Element::create(QStringLiteral("Item"));
    folder->set(QStringLiteral("Guid"), guid);
    folder->set(QStringLiteral("Caption"), caption);
    // Present even with no elements, so paste_item into this folder finds a container and need not
    // make one.
    auto items = folder->sub(QStringLiteral("Items"));
    items->set(QStringLiteral("aType"), QStringLiteral("0"));
    for (const xml::ElementPtr& element : elements)
        items->append(element);
    return folder;
}

} // namespace kolmo::test
