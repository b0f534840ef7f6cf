#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "tables/import_duplicates.h"
#include "tables/import_record.h"
#include "tables/import_rules.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kolmo {

class ModelViewerWidget;

// Диалог для добавления новых элементов из CSV/XLSX файла.
// Reads a table into one record per named row, marks the rows that repeat an element of the target
// library and shows where each would go. It changes nothing in the library: after acceptance the
// caller takes the chosen records.
class ImportElementsDialog : public QDialog {
    Q_OBJECT
public:
    ImportElementsDialog(QWidget* parent, const QList<SourceMetaPtr>& sources,
                         const QList<xml::ElementPtr>& existing_items);

    // Position headers of a table; no row reading takes them yet.
    static inline const QStringList POSITION_PARAMS = {
        QStringLiteral("ПоложениеX"),   QStringLiteral("ПоложениеY"),   QStringLiteral("ПоложениеZ"),
        QStringLiteral("ПоложениеOxX"), QStringLiteral("ПоложениеOyX"), QStringLiteral("ПоложениеOzX"),
        QStringLiteral("ПоложениеOxZ"), QStringLiteral("ПоложениеOyZ"), QStringLiteral("ПоложениеOzZ")};

    void _setup_ui();
    void _browse_file();
    void _load_file(const QString& path);
    void _parse_csv(const QString& path);
    void _parse_xlsx(const QString& path);
    void _process_rows(const QList<QStringList>& rows);

    SourceMetaPtr target_meta;
    xml::ElementPtr target_body;
    QList<tables::ImportedElementData> _parsed_elements;
    QString _source_dir;
    QString _distribution_mode = QStringLiteral("path");
    std::optional<tables::ImportRules> _rules_data;
    tables::ExistingElementIndex _existing;

    QPushButton* browse_btn = nullptr;
    QLabel* file_name_label = nullptr;
    QComboBox* dist_combo = nullptr;
    QLineEdit* target_folder_le = nullptr;
    QPushButton* rules_btn = nullptr;
    QComboBox* dup_action_combo = nullptr;
    QLineEdit* conflict_folder_le = nullptr;
    QCheckBox* extra_folder_cb = nullptr;
    QLineEdit* extra_folder_le = nullptr;
    QPushButton* select_all_btn = nullptr;
    QPushButton* deselect_all_btn = nullptr;
    QTreeWidget* structure_tree = nullptr;
    QLabel* stats_label = nullptr;
    QTreeWidget* props_tree = nullptr;
    ModelViewerWidget* model_viewer = nullptr;
    QPushButton* import_btn = nullptr;
};

} // namespace kolmo
