#pragma once
#include "library/xml_element.h"
#include "undo/command.h"

#include <QString>

namespace kolmo {

class UndoContext;

// Sets one attribute of one named property of one element, and back on undo. Takes the undo context
// like every command, but needs none of its services.
class ChangePropertyCommand : public Command {
public:
    ChangePropertyCommand(UndoContext* context, xml::ElementPtr element, QString param_name, QString old_value,
                          QString new_value, QString param_type = QStringLiteral("Value"));

    bool execute() override { return _set(new_value_); }
    bool undo() override { return _set(old_value_); }
    QString get_description() const override;
    void release_cache() override;

private:
    bool _set(const QString& value);

    xml::ElementPtr element_;
    QString param_name_;
    QString old_value_;
    QString new_value_;
    QString param_type_;
    QString element_caption_;
};

} // namespace kolmo
