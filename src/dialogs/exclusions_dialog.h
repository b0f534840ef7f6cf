#pragma once
#include "planning/report_exclusions.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kolmo {

// ExclusionsDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct ExclusionsDialogWidgets {
    // One tab's widgets over the dialog's candidate list and exclusion set.
    struct ExclusionTab {
        QWidget* widget = nullptr;
        QString title;
        const QStringList* all_items = nullptr;
        QSet<QString>* excluded = nullptr;
        QLineEdit* search = nullptr;
        QListWidget* available = nullptr;
        QListWidget* excluded_list = nullptr;
        QPushButton* add_btn = nullptr;
        QPushButton* rem_btn = nullptr;
    };

    QTabWidget* tabs = nullptr;
    ExclusionTab _tab_groups;
    ExclusionTab _tab_params;
    ExclusionTab _tab_tags;
};

// "Исключения из сводки": three tabs that move groups, parameter names and tags between an
// available and an excluded list. Works on its own copy of the exclusions; the caller reads them
// back with get_exclusions() only after OK.
class ExclusionsDialog : public QDialog, private ExclusionsDialogWidgets {
    Q_OBJECT
public:
    using ExclusionTab = ExclusionsDialogWidgets::ExclusionTab;

    ExclusionsDialog(QWidget* parent, const ExclusionCandidates& candidates, const ReportExclusions& excluded);

    const ExclusionsDialogWidgets& widgets() const { return *this; }

    ReportExclusions get_exclusions() const { return excluded_; }

private:
    // Builds the tab's widgets into the dialog's own record, over the dialog's list and set.
    void _make_tab(ExclusionTab& tab, const QString& title, const QStringList& all_items, QSet<QString>& excluded_set);
    void _refresh_tab(const ExclusionTab& tab);
    void _add(const ExclusionTab& tab);
    void _remove(const ExclusionTab& tab);

    ExclusionCandidates all_;
    ReportExclusions excluded_;
};

} // namespace kolmo
