#include "main_window/xml_param_editor.h"
#include "dialogs/window_fit.h"

#include "dialogs/plain_message_box.h"
#include "app/constants.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/model_preview_panel.h"
#include "main_window/properties_panel.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolmo {

XMLParamEditor::XMLParamEditor(std::unique_ptr<LibraryWorkspace> workspace)
    : QMainWindow(nullptr), _workspace(workspace ? std::move(workspace) : std::make_unique<LibraryWorkspace>()) {
    setWindowTitle(APP_NAME);
    resize(1400, 850);
    fit_to_screen_on_show(this);

    // The menus come before any widget: their handlers look widgets up only when triggered.
    _setup_menus();
    // Every change of the loaded set ends with it, once the workspace has rebuilt its indexes.
    connect(_workspace.get(), &LibraryWorkspace::libraries_replaced, this, [this] { _rebuild_everything(); });

    _tree_panel = new ElementTreePanel(*this);
    _connect_tree_context_menu();

    setup_undo_redo_shortcuts();
    _connect_parameter_edits();

    _filtered_panel = new FilteredElementsPanel(*this, *_tree_panel);
    _connect_filtered_panel();
    connect(_filtered_panel->export_excel_btn, &QToolButton::clicked, this, [this] { export_elements_to_xlsx(); });
    connect(_filtered_panel->import_excel_btn, &QToolButton::clicked, this, [this] { import_parameters_from_xlsx(); });
    connect(_filtered_panel->group_report_btn, &QToolButton::clicked, this, [this] { show_grouped_params_report(); });

    _props_panel = new PropertiesPanel(*this, _tree_panel->tree_elems());
    _connect_properties_panel();

    auto* left_splitter = new QSplitter(Qt::Vertical);
    left_splitter->addWidget(_tree_panel);
    left_splitter->addWidget(_filtered_panel);
    left_splitter->setSizes({400, 300});

    _model_group = new ModelPreviewPanel(*this);

    auto* main_splitter = new QSplitter(Qt::Horizontal);
    main_splitter->setHandleWidth(5);
    main_splitter->addWidget(left_splitter);
    main_splitter->addWidget(_props_panel);
    main_splitter->addWidget(_model_group);
    main_splitter->setSizes({350, 400, 350});

    auto* main_layout = new QVBoxLayout();
    main_layout->setContentsMargins(4, 4, 4, 4);
    main_layout->setSpacing(4);
    main_layout->addWidget(main_splitter, 1);
    auto* container = new QWidget();
    container->setLayout(main_layout);
    setCentralWidget(container);
    // Made now, so that its first message does not push the panels up.
    statusBar();

    _main_splitter = main_splitter;
    // The stored 3D-panel choice takes effect here; the action's handler runs only on a user's toggle.
    _model_group->setVisible(_menu_actions.toggle_model_action->isChecked());

    // Last: the filter sees every event of the application, so everything it may reach exists.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

ModelViewerWidget* XMLParamEditor::model_viewer() const { return _model_group->model_viewer; }

void XMLParamEditor::update_model_preview(const xml::ElementPtr& elem, const QString& reason) {
    _model_group->update_model_preview(elem, reason);
}

void XMLParamEditor::report_error(const QString& title, const QString& message) {
    plain_box::critical(this, title, message);
}

} // namespace kolmo
