#include "main_window/xml_param_editor.h"

#include "dialogs/plain_message_box.h"
#include "app/constants.h"
#include "main_window/elements_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/tree_rows.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/model_preview_panel.h"
#include "main_window/properties_panel.h"
#include "models3d/widgets/model_viewer_widget.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolmo {

XMLParamEditor::XMLParamEditor(std::unique_ptr<LibraryWorkspace> workspace)
    : QMainWindow(nullptr), _workspace(workspace ? std::move(workspace) : std::make_unique<LibraryWorkspace>()) {
    setWindowTitle(APP_NAME);
    resize(1400, 850);

    // The menus come before any widget: their handlers look widgets up only when triggered.
    _setup_menus();

    auto* elems_group = new ElementsPanel(this);
    search_le = elems_group->search_le;
    tree_elems = elems_group->tree_elems;
    _connect_tree_signals();
    _connect_tree_context_menu();

    setup_undo_redo_shortcuts();
    _connect_parameter_edits();

    auto* filtered_panel = new FilteredElementsPanel();
    filtered_tree = filtered_panel->filtered_tree;
    filtered_group = filtered_panel;
    // The report tool is not available yet.
    filtered_panel->group_report_btn->setEnabled(false);
    connect(filtered_panel->export_excel_btn, &QToolButton::clicked, this, [this] { export_elements_to_xlsx(); });
    connect(filtered_panel->import_excel_btn, &QToolButton::clicked, this, [this] { import_parameters_from_xlsx(); });

    auto* props_group = new PropertiesPanel();
    param_filter_le = props_group->param_filter_le;
    value_filter_le = props_group->value_filter_le;
    krvt_type_combo = props_group->krvt_type_combo;
    _krvt_updating = false;
    tree_props = props_group->tree_props;
    btn_paste_props = props_group->btn_paste_props;
    _connect_properties_panel(props_group);
    _connect_props_clipboard();

    auto* left_splitter = new QSplitter(Qt::Vertical);
    left_splitter->addWidget(elems_group);
    left_splitter->addWidget(filtered_group);
    left_splitter->setSizes({400, 300});

    model_viewer = new ModelViewerWidget(this);
    auto* model_group = new ModelPreviewPanel(model_viewer);
    toggle_connections_btn = model_group->toggle_connections_btn;
    connect(toggle_connections_btn, &QPushButton::clicked, this, [this] { _toggle_connection_points(); });
    _connect_model_files();

    auto* main_splitter = new QSplitter(Qt::Horizontal);
    main_splitter->setHandleWidth(5);
    main_splitter->addWidget(left_splitter);
    main_splitter->addWidget(props_group);
    main_splitter->addWidget(model_group);
    main_splitter->setSizes({350, 400, 350});

    auto* main_layout = new QVBoxLayout();
    main_layout->setContentsMargins(4, 4, 4, 4);
    main_layout->setSpacing(4);
    main_layout->addWidget(main_splitter, 1);
    auto* container = new QWidget();
    container->setLayout(main_layout);
    setCentralWidget(container);

    _main_splitter = main_splitter;
    _model_group = model_group;
    // The stored 3D-panel choice takes effect here; the action's handler runs only on a user's toggle.
    _model_group->setVisible(toggle_model_action->isChecked());

    _history_shortcut_dispatching = false;

    // Last: the filter sees every event of the application, so everything it may reach exists.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QList<xml::ElementPtr> XMLParamEditor::selected_elements() const {
    QList<xml::ElementPtr> out;
    for (const QTreeWidgetItem* row : _ordered_tree_selection(tree_elems->selectedItems()))
        if (xml::ElementPtr elem = tree_row_element(row))
            out.append(elem);
    return out;
}

void XMLParamEditor::report_error(const QString& title, const QString& message) {
    plain_box::critical(this, title, message);
}

} // namespace kolmo
