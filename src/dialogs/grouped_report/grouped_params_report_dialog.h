#pragma once
#include "planning/group_by_pairs.h"
#include "planning/grouped_report.h"
#include "planning/report_exclusions.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace kolmo {

class EditorServices;

// GroupedParamsReportDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct GroupedParamsReportDialogWidgets {
    QRadioButton* scope_all_rb = nullptr;
    QRadioButton* scope_filtered_rb = nullptr;
    QCheckBox* include_guids_cb = nullptr;
    QCheckBox* include_paths_cb = nullptr;
    QCheckBox* merge_by_tag_cb = nullptr;
    QPushButton* exclusions_btn = nullptr;
    QLineEdit* search_le = nullptr;
    QListWidget* available_list = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* remove_btn = nullptr;
    QListWidget* selected_list = nullptr;
    QPushButton* move_up_btn = nullptr;
    QPushButton* move_down_btn = nullptr;
    QPushButton* add_all_btn = nullptr;
    QPushButton* clear_selected_btn = nullptr;
    QLabel* summary_label = nullptr;
    QTableWidget* table = nullptr;
    QPushButton* build_btn = nullptr;
    QPushButton* export_btn = nullptr;
    QPushButton* close_btn = nullptr;
};

// "Группировка элементов по параметрам": the user orders group-by pairs, picks the scope, options
// and exclusions, builds the grouped report, previews it and exports it to XLSX. Reads the
// workspace only; everything it holds lives for one opening.
class GroupedParamsReportDialog : public QDialog, private GroupedParamsReportDialogWidgets {
    Q_OBJECT
public:
    GroupedParamsReportDialog(QWidget* parent, EditorServices& main_window);

    const GroupedParamsReportDialogWidgets& widgets() const { return *this; }

    // Pair lists.
    void _rebuild_pairs_list(const QString& text);
    QList<ParamTagPair> _selected_rows() const;   // the group-by list, top to bottom
    QList<ParamTagPair> _selected_group_by() const;
    void _highlight_item_if_duplicate_tag(QListWidgetItem* item, const QString& tag);
    void _add_pair_to_selected(const ParamTagPair& pair);
    void _on_available_double_click(QListWidgetItem* item);
    void _add_selected_from_available();
    void _add_all_visible();
    void _remove_selected_from_groupby();
    void _move_selected(int direction);
    void _clear_selected();

    // Exclusions, build, preview and export.
    void _open_exclusions_dialog();
    void build_report();
    void _fill_preview_table(qsizetype max_rows = 300);
    void export_report();

    const GroupByPairCatalogue& pairs() const { return pairs_; }
    const ReportExclusions& exclusions() const { return exclusions_; }
    const QStringList& headers() const { return report_.headers; }
    const QList<QStringList>& rows() const { return report_.rows; }

private:
    void _build_layout();
    void _connect_signals();
    QListWidgetItem* _pair_item(const ParamTagPair& pair, const QString& label);
    void _append_selected_row(const ParamTagPair& pair);

    EditorServices& main_window;
    GroupByPairCatalogue pairs_;
    ReportExclusions exclusions_;
    GroupedReport report_;
};

// The pair a row of either list carries, or nothing.
std::optional<ParamTagPair> pair_of_row(const QListWidgetItem* item);

} // namespace kolmo
