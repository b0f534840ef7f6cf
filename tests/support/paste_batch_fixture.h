#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "undo/paste_elements_command.h"
#include "workspace/library_workspace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kolmo::test {

// A paste made by hand, as the element paste makes one: each copy appended last in its container
// (its index the container's length before), its logical parent and new-element marks entered in
// the workspace, the KRVT types appended to the target's catalogue, and the files the paste wrote.
struct HandPaste {
    QList<PasteRecord> items;
    QList<PasteRecord> types;
    QList<PasteAsset> assets;

    // Pastes copy under target (a folder <Item> or the <Body>): into its first <Items>, into target
    // itself when it holds <Item> children directly, else into a new <Items aType="0">.
    xml::ElementPtr paste_item(LibraryWorkspace& workspace, const xml::ElementPtr& target, const xml::ElementPtr& copy);
    // Appends a type definition to the catalogue's <types>.
    xml::ElementPtr paste_type(const xml::ElementPtr& types, const QString& title);
    void add_asset(const QString& name, const QByteArray& data) { assets.append({name, data}); }

    // The command the paste records, for the target library the meta describes.
    std::shared_ptr<PasteElementsCommand> command(LibraryWorkspace& workspace, const SourceMeta& target,
                                                  const QStringList& sources = {QStringLiteral("Источник.libx")}) const;
};

// A new element <Item> with that Guid and Caption and a model reference, holding one property.
xml::ElementPtr pasted_element(const QString& guid, const QString& caption);
// A new folder <Item> holding the given elements.
xml::ElementPtr pasted_folder(const QString& guid, const QString& caption, const QList<xml::ElementPtr>& elements);

// The first <Item> below root (root included) with that Guid, or null.
xml::ElementPtr by_guid(const xml::ElementPtr& root, const QString& guid);

} // namespace kolmo::test
