#pragma once
#include "library/xml_element.h"
#include "undo/command.h"

#include <QList>
#include <QString>

namespace kolmo {

class UndoContext;

// One deleted folder or element, as the tree selection gave it.
struct DeletionRecord {
    xml::ElementPtr elem;    // the deleted <Item> with its subtree
    xml::ElementPtr parent;  // its logical parent at deletion time; null when unknown
    xml::ElementPtr body;    // the <Body> of its library; may be null
    QString kind;            // "folder" or "item"
    QString caption;         // trimmed Caption, empty when missing
};

// Removes folders and elements from the library XML (their files stay) and puts them back under their
// parents, each last in the parent's container. Holds the removed subtrees until released.
class DeleteElementsCommand : public Command {
public:
    DeleteElementsCommand(UndoContext* context, QList<DeletionRecord> items_data);

    // True when at least one record was really removed.
    bool execute() override;
    // Re-attaches exactly the records the last execute removed.
    bool undo() override;
    QString get_description() const override;
    void release_cache() override;

    const QList<DeletionRecord>& items_data() const { return items_data_; }

private:
    UndoContext* context_;
    QList<DeletionRecord> items_data_;
    QList<bool> removed_;
};

} // namespace kolmo
