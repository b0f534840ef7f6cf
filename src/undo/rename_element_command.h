#pragma once
#include "library/xml_element.h"
#include "undo/command.h"

#include <QString>

namespace kolmo {

class UndoContext;

// Gives an element or a folder another caption. Takes the undo context like every command, but needs
// none of its services.
class RenameElementCommand : public Command {
public:
    RenameElementCommand(UndoContext* context, xml::ElementPtr element, QString old_caption, QString new_caption,
                         QString element_type);

    bool execute() override { return _set(new_caption_); }
    bool undo() override { return _set(old_caption_); }
    QString get_description() const override;
    void release_cache() override { element_.reset(); }

    const xml::ElementPtr& element() const { return element_; }

private:
    bool _set(const QString& caption);

    xml::ElementPtr element_;
    QString old_caption_;
    QString new_caption_;
    QString element_type_;
};

} // namespace kolmo
