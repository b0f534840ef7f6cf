#include "main_window/model_preview_panel.h"

#include "models3d/widgets/model_viewer_widget.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kolmo {

QString connection_points_caption(bool checked) {
    return checked ? QStringLiteral("🟢 Точки подключения") : QStringLiteral("⚫ Точки подключения");
}

ModelPreviewPanel::ModelPreviewPanel(ModelViewerWidget* model_viewer)
    : QGroupBox(QStringLiteral("Предпросмотр модели")), toggle_connections_btn(new QPushButton(connection_points_caption(false))) {
    auto* model_layout = new QVBoxLayout(this);
    model_layout->setContentsMargins(4, 4, 4, 4);
    toggle_connections_btn->setCheckable(true);
    toggle_connections_btn->setChecked(false);
    toggle_connections_btn->setToolTip(
        QStringLiteral("Показать/скрыть точки подключения (объекты с именем начинающимся на '-')"));
    model_layout->addWidget(toggle_connections_btn);
    model_layout->addWidget(model_viewer);
}

} // namespace kolmo
