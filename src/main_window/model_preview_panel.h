#pragma once
#include <QGroupBox>

class QPushButton;

namespace kolmo {

class ModelViewerWidget;

// "Предпросмотр модели": the connection-points switch above the given 3D preview.
class ModelPreviewPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit ModelPreviewPanel(ModelViewerWidget* model_viewer);

    QPushButton* const toggle_connections_btn;
};

// Caption of the connection-points switch for its check state.
QString connection_points_caption(bool checked);

} // namespace kolmo
