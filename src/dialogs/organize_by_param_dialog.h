#pragma once
#include "dialogs/levels_editor.h"
#include "library/organization_data.h"
#include "library/organize_tags.h"
#include "library/organize_targets.h"
#include "library/xml_element.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace kolmo {

class EditorServices;

// OrganizeByParamDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct OrganizeByParamDialogWidgets {
    QTreeWidget* preview_tree = nullptr;
    QLabel* stats_label = nullptr;
    QRadioButton* mode_simple_rb = nullptr;
    QRadioButton* mode_by_param_rb = nullptr;
    QTreeWidget* target_tree = nullptr;
    QCheckBox* create_new_folder_cb = nullptr;
    QLineEdit* new_folder_name_le = nullptr;
    QGroupBox* levels_group = nullptr;
    LevelsEditor* levels_editor = nullptr;
    QCheckBox* create_folders_cb = nullptr;
    QCheckBox* case_insensitive_cb = nullptr;
    QComboBox* no_param_combo = nullptr;
    QWidget* no_value_folder_widget = nullptr;
    QComboBox* no_value_target_combo = nullptr;
    QLineEdit* no_value_folder_name_le = nullptr;
};

// Plans a folder layout of the given elements: one folder, or a folder chain per element named by
// its values of chosen tags, below a target folder of the loaded library. Changes nothing; its
// product is the organization record, read once after the user accepts.
class OrganizeByParamDialog : public QDialog, private OrganizeByParamDialogWidgets {
    Q_OBJECT
public:
    OrganizeByParamDialog(QWidget* parent, QList<xml::ElementPtr> elements, EditorServices* main_window);

    const OrganizeByParamDialogWidgets& widgets() const { return *this; }

    OrganizationData get_organization_data() const;

    void _collect_available_tags();
    void _init_ui();
    void _on_mode_changed(bool simple_mode);
    void _on_no_param_action_changed(int index);
    void _add_level();
    // Takes the row out; LEVEL_RENUMBER_MS later _update_level_numbers numbers the rest again.
    void _remove_level(QWidget* widget);
    void _update_level_numbers();
    void _populate_target_folders();
    // The value the preview places an element by, for a level's tag.
    QString _get_tag_value(const xml::ElementPtr& elem, const QString& tag) const;
    QList<std::pair<QString, QString>> _get_selected_tags() const;
    void _update_preview();

    const QList<xml::ElementPtr> elements;
    EditorServices* const main_window;
    QList<organize::OrganizeTag> available_tags;
    const QList<LevelRow>& level_widgets() const { return levels_editor->rows(); }

private:
    QList<organize::TargetFolderRow> target_rows_;   // what each target row targets, by its index
};

} // namespace kolmo
