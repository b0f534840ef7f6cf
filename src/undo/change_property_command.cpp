#include "undo/change_property_command.h"

#include "app/constants.h"
#include "app/text.h"

namespace kolmo {

ChangePropertyCommand::ChangePropertyCommand(UndoContext* /*context*/, xml::ElementPtr element, QString param_name,
                                             QString old_value, QString new_value, QString param_type)
    : element_(std::move(element)),
      param_name_(std::move(param_name)),
      old_value_(std::move(old_value)),
      new_value_(std::move(new_value)),
      param_type_(std::move(param_type)),
      element_caption_(element_ ? strip(element_->get(CAPTION_TAG)) : QString()) {}

bool ChangePropertyCommand::_set(const QString& value) {
    if (!element_)
        return false;
    const xml::ElementPtr properties = element_->find(u"Properties");
    if (!properties)
        return false;
    for (const auto& property : properties->children()) {
        if (property->tag() == QLatin1String("Property") && property->get(u"Name") == param_name_) {
            property->set(param_type_, value);
            return true;
        }
    }
    return false;
}

QString ChangePropertyCommand::get_description() const {
    const QString caption = element_caption_.isEmpty() ? QStringLiteral("<элемент>") : element_caption_;
    return QStringLiteral("Изменение параметра: ") + caption + QStringLiteral(" - ") + param_name_;
}

void ChangePropertyCommand::release_cache() {
    element_.reset();
    old_value_.clear();
    new_value_.clear();
}

} // namespace kolmo
