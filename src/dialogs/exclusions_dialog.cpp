/*
 * Moves names between an available and an excluded list on three tabs that share one
 * implementation. The constructor tidies the candidates, then _make_tab ties each tab to one
 * candidate list and one set within the dialog's copy of the exclusions. A move changes the set
 * first and then fills both lists again from it, so the set is the one record of what is excluded.
 * The first fill comes last in the constructor, once the widgets of all tabs exist.
 */
#include "dialogs/exclusions_dialog.h"
#include "dialogs/window_fit.h"

#include "app/text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolmo {

namespace {

// Returns copies of the texts, because the items themselves are deleted when _refresh_tab clears
// the list. No selection gives an empty list.
QStringList selected_texts(const QListWidget* list) {
    QStringList out;
    for (const QListWidgetItem* item : list->selectedItems())
        out.append(item->text());
    return out;
}

QWidget* pane(QWidget* first, QWidget* second) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    return w;
}

} // namespace

ExclusionsDialog::ExclusionsDialog(QWidget* parent, const ExclusionCandidates& candidates, const ReportExclusions& excluded)
    : QDialog(parent), all_(candidates), excluded_(excluded) {
    tabs = new QTabWidget;
    setWindowTitle(QStringLiteral("Исключения из сводки"));
    resize(900, 560);
    setMinimumSize(820, 520);
    fit_to_screen_on_show(this);
    // The candidates arrive in display order; empty tags are never offered.
    all_.groups = lower_sorted_distinct(all_.groups);
    all_.params = lower_sorted_distinct(all_.params);
    all_.tags.removeAll(QString());
    all_.tags = lower_sorted_distinct(all_.tags);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    // Each tab keeps pointers to these members of all_ and excluded_. Their contents may be
    // replaced, but the members must stay where they are for as long as the dialog lives.
    _make_tab(_tab_groups, QStringLiteral("Группы"), all_.groups, excluded_.groups);
    _make_tab(_tab_params, QStringLiteral("Параметры"), all_.params, excluded_.params);
    _make_tab(_tab_tags, QStringLiteral("Теги"), all_.tags, excluded_.tags);
    for (const ExclusionTab* tab : {&_tab_groups, &_tab_params, &_tab_tags})
        tabs->addTab(tab->widget, tab->title);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    for (const ExclusionTab* tab : {&_tab_groups, &_tab_params, &_tab_tags})
        _refresh_tab(*tab);
}

void ExclusionsDialog::_make_tab(ExclusionTab& tab, const QString& title, const QStringList& all_items,
                                 QSet<QString>& excluded_set) {
    // The page has no parent until the constructor hands it to the tab widget with addTab.
    tab.widget = new QWidget;
    tab.title = title;
    tab.all_items = &all_items;
    tab.excluded = &excluded_set;
    auto* layout = new QVBoxLayout(tab.widget);
    tab.search = new QLineEdit;
    tab.search->setPlaceholderText(QStringLiteral("Поиск: ") + kolmo::lower(title) + QStringLiteral("…"));
    layout->addWidget(tab.search);

    auto* splitter = new QSplitter(Qt::Horizontal);
    tab.available = new QListWidget;
    tab.available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    splitter->addWidget(pane(new QLabel(QStringLiteral("Доступные:")), tab.available));
    auto* middle = new QWidget;
    auto* middle_layout = new QVBoxLayout(middle);
    middle_layout->setContentsMargins(0, 0, 0, 0);
    tab.add_btn = new QPushButton(QStringLiteral(">>"));
    tab.rem_btn = new QPushButton(QStringLiteral("<<"));
    middle_layout->addStretch();
    middle_layout->addWidget(tab.add_btn);
    middle_layout->addWidget(tab.rem_btn);
    middle_layout->addStretch();
    splitter->addWidget(middle);
    tab.excluded_list = new QListWidget;
    tab.excluded_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    splitter->addWidget(pane(new QLabel(QStringLiteral("Исключены:")), tab.excluded_list));
    // The two lists share any extra width, while the button column between them, with factor 0,
    // keeps its own.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 2);
    layout->addWidget(splitter);

    // A double click acts on the list's selection, which the click has just made.
    const ExclusionTab* const t = &tab;
    // The handlers run long after this call, so they hold the address of the tab record. That
    // record must be a member of the dialog, never a local copy.
    connect(tab.search, &QLineEdit::textChanged, this, [this, t] { _refresh_tab(*t); });
    connect(tab.add_btn, &QPushButton::clicked, this, [this, t] { _add(*t); });
    connect(tab.rem_btn, &QPushButton::clicked, this, [this, t] { _remove(*t); });
    connect(tab.available, &QListWidget::itemDoubleClicked, this, [this, t] { _add(*t); });
    connect(tab.excluded_list, &QListWidget::itemDoubleClicked, this, [this, t] { _remove(*t); });
}

void ExclusionsDialog::_refresh_tab(const ExclusionTab& tab) {
    // Clearing also drops the selection, so after a move nothing is selected in either list and a
    // second press of the same button has no names to pass on.
    tab.available->clear();
    tab.excluded_list->clear();
    tab.excluded_list->addItems(exclusion_listed(*tab.excluded));
    // Only this list is built with the search text; typing a search does not narrow the excluded
    // one.
    tab.available->addItems(exclusion_available(*tab.all_items, *tab.excluded, tab.search->text()));
}

// The tab is const, yet its set changes: const covers the pointers in the record, not what they
// point to.
void ExclusionsDialog::_add(const ExclusionTab& tab) {
    exclusion_add(*tab.excluded, selected_texts(tab.available));
    _refresh_tab(tab);
}

void ExclusionsDialog::_remove(const ExclusionTab& tab) {
    exclusion_remove(*tab.excluded, selected_texts(tab.excluded_list));
    _refresh_tab(tab);
}

} // namespace kolmo
