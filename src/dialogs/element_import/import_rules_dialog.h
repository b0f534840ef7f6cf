#pragma once
#include "dialogs/levels_editor.h"
#include "tables/import_record.h"
#include "tables/import_rules.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kolmo {

// ImportRulesDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct ImportRulesDialogWidgets {
    QTreeWidget* preview_tree = nullptr;
    QLabel* stats_label = nullptr;
    QGroupBox* levels_group = nullptr;
    LevelsEditor* levels_editor = nullptr;
    QComboBox* no_param_combo = nullptr;
    QWidget* no_param_folder_widget = nullptr;
    QLineEdit* no_param_folder_name_le = nullptr;
};

// Диалог распределения импортируемых элементов по параметрам (из CSV/XLSX).
// Levels of (tag, prefix) and what becomes of rows without a value; the preview is computed at
// opening and on "🔄 Обновить предпросмотр" only.
class ImportRulesDialog : public QDialog, private ImportRulesDialogWidgets {
    Q_OBJECT
public:
    ImportRulesDialog(QWidget* parent, const QList<tables::ImportedElementData>& elements);

    const ImportRulesDialogWidgets& widgets() const { return *this; }

    using LevelRow = kolmo::LevelRow;

    void _collect_available_tags();
    void _init_ui();
    void _on_no_param_action_changed(int index);
    void _add_level();
    // Takes the row out; LEVEL_RENUMBER_MS later _update_level_numbers numbers the rest again.
    void _remove_level(QWidget* widget);
    void _update_level_numbers();
    // The value the preview places an element by, for a level's tag.
    QString _get_tag_value(const tables::ImportedElementData& elem, const QString& tag) const;
    QList<QPair<QString, QString>> _get_selected_tags() const;
    void _update_preview();
    tables::ImportRules get_rules_data() const;

    const QList<tables::ImportedElementData>& elements;
    QList<tables::AvailableTag> available_tags;
    const QList<LevelRow>& level_widgets() const { return levels_editor->rows(); }
};

} // namespace kolmo
