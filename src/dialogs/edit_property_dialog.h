#pragma once
#include "library/xml_element.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kolmo {

// What the property dialog hands back: group, parameter name and tag trimmed, the value in the
// stored form its tag asks for.
struct PropertyEditData {
    QString group;
    QString name;
    QString value;
    QString tag;
    bool operator==(const PropertyEditData&) const = default;
};

// "Добавить/Редактировать свойство": adds or edits one property (group, parameter, value, tag and
// its host lock). The value editor follows the tag as it is typed. The dialog only collects; run
// it with exec() and read getData() after Accepted. It never touches the library XML.
class EditPropertyDialog : public QDialog {
    Q_OBJECT

public:
    // `groups`: group names in any order, repeats allowed; NO_GROUP_TITLE is always offered.
    // `current`: the <Property> being edited, or null to add one. It is only read.
    EditPropertyDialog(QWidget* parent, const QStringList& groups, xml::ElementPtr current = nullptr);

    PropertyEditData getData() const;

    // Refuses a value typed into a number field that is no number of its kind; the value stored stays
    // allowed as it stands.
    void accept() override;

    // A decimal typed into a number field comes with a point (value_edit_text).
    QString _value_from_editor() const;
    // Rebuilds the value editor for the tag now typed. `initial_value` replaces the shown value;
    // without it the value now shown is carried over.
    void _refresh_value_editor(const std::optional<QString>& initial_value = std::nullopt);
    void _toggle_value_lock();
    void _configure_tag_definition();

private:
    xml::ElementPtr _current_property;
    QComboBox* group_cb = nullptr;
    QLineEdit* param_le = nullptr;
    QLineEdit* value_le = nullptr;
    QComboBox* value_combo = nullptr;
    QStackedWidget* value_stack = nullptr;
    QToolButton* value_access_icon = nullptr;
    QLineEdit* tag_le = nullptr;
    QPushButton* configure_tag_btn = nullptr;
};

} // namespace kolmo
