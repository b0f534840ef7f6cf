#include "models3d/widgets/model_viewer_widget.h"

#include "shell/appearance_settings.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/preview_gl_version.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace kolmo {
namespace {

QString property_text(const char* name) {
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property(name).toString() : QString();
}

} // namespace

ModelViewerWidget::ModelViewerWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    info_label_ = new QLabel();
    info_label_->setWordWrap(true);
    info_label_->setStyleSheet(QStringLiteral("color: #999;"));
    layout->addWidget(info_label_);

    if (!HAS_MODEL_VIEWER) {
        info_label_->setText(QStringLiteral("Просмотр 3ds недоступен. Установите драйвер видеокарты с поддержкой "
                                            "OpenGL %1.%2.\nПричина: %3")
                                 .arg(PREVIEW_GL_MAJOR)
                                 .arg(PREVIEW_GL_MINOR)
                                 .arg(MODEL_VIEWER_IMPORT_ERROR));
        return;
    }
    viewer_available_ = true;

    const QString theme = property_text(UI_THEME_PROPERTY);
    apply_theme(theme.isEmpty() ? QStringLiteral("dark") : theme);
    info_label_->setText(QStringLiteral("Выберите элемент с моделью .3ds"));
}

void ModelViewerWidget::apply_theme(const QString& theme) {
    const bool light = normalize_appearance(theme) == u"light";
    info_label_->setStyleSheet(light ? QStringLiteral("color: #666666;") : QStringLiteral("color: #999999;"));
    const QString background = property_text(VIEWER_BACKGROUND_PROPERTY);
    apply_background_theme(background.isEmpty() ? _saved_3d_background() : background);
}

void ModelViewerWidget::apply_background_theme(const QString& background_theme) {
    if (!viewer_available_)
        return;
    background_theme_ = normalize_appearance(background_theme);
}

void ModelViewerWidget::set_connection_points_visible(bool is_visible) { show_connections_ = is_visible; }

} // namespace kolmo
