/*
 * Tries out OpenGL once without showing a window and publishes the result in two process-wide
 * values. try_preview_context goes from the cheap platform check to a surface, a context and the
 * version obtained, and returns the first obstacle as text. _probe_model_viewer_dependencies turns
 * an exception into the same kind of failure, stores the outcome and prints it. The preview must
 * be built after this has run, or it finds the default of unavailable.
 */
#include "models3d/model_viewer_probe.h"

#include "models3d/preview_gl_version.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>

#include <cstdio>
#include <exception>
#include <expected>

namespace kolmo {
namespace {

QString version_text(int major, int minor) { return QStringLiteral("%1.%2").arg(major).arg(minor); }

std::expected<void, QString> try_preview_context() {
    const QSurfaceFormat wanted = preview_gl_format();
    const QString wanted_text = version_text(wanted.majorVersion(), wanted.minorVersion());

    // A platform such as "offscreen" may hand out a GL context (through GLX when a display is near)
    // while it cannot compose an OpenGL widget into a window: the preview would crash on its first flush.
    const QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    if (!platform || !platform->hasCapability(QPlatformIntegration::OpenGL)
        || !platform->hasCapability(QPlatformIntegration::RhiBasedRendering))
        return std::unexpected(QStringLiteral("платформа «%1» не показывает OpenGL в окнах")
                                   .arg(QGuiApplication::platformName()));

    // Making a context current needs a surface, and an offscreen one spares opening a window.
    // Declared before the context, it is also destroyed after it.
    QOffscreenSurface surface;
    surface.setFormat(wanted);
    surface.create();
    if (!surface.isValid())
        return std::unexpected(QStringLiteral("не удалось создать поверхность для OpenGL %1").arg(wanted_text));

    QOpenGLContext context;
    context.setFormat(wanted);
    if (!context.create())
        return std::unexpected(QStringLiteral("не удалось создать контекст OpenGL %1").arg(wanted_text));
    if (!context.makeCurrent(&surface))
        return std::unexpected(QStringLiteral("контекст OpenGL %1 не удалось сделать текущим").arg(wanted_text));

    // The format is read back from the created context, as a driver may grant another version than
    // the one requested.
    const QSurfaceFormat got = context.format();
    context.doneCurrent();
    // Pairs compare the major number first, so against 2.1 a 3.0 passes and a 2.0 fails. OpenGL ES
    // is refused whatever its number, because its versions count separately from desktop OpenGL.
    if (context.isOpenGLES() || std::make_pair(got.majorVersion(), got.minorVersion())
                                    < std::make_pair(wanted.majorVersion(), wanted.minorVersion()))
        return std::unexpected(QStringLiteral("нужен OpenGL %1, драйвер даёт только %2%3")
                                   .arg(wanted_text, context.isOpenGLES() ? QStringLiteral("OpenGL ES ") : QString(),
                                        version_text(got.majorVersion(), got.minorVersion())));
    return {};
}

void print_line(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed at once, so the line also appears promptly when stdout is a pipe or a file and
    // therefore buffered.
    std::fflush(stdout);
}

} // namespace

void _probe_model_viewer_dependencies() {
    std::expected<void, QString> outcome;
    try {
        outcome = try_preview_context();
    } catch (const std::exception& e) {
        outcome = std::unexpected(QString::fromUtf8(e.what()));
    }
    HAS_MODEL_VIEWER = outcome.has_value();
    // error() may be read only when the outcome holds no value, hence the condition; success
    // clears the text.
    MODEL_VIEWER_IMPORT_ERROR = HAS_MODEL_VIEWER ? QString() : outcome.error();
    print_line(HAS_MODEL_VIEWER ? QStringLiteral("[3D Viewer] Зависимости загружены успешно")
                                : QStringLiteral("[3D Viewer] Ошибка загрузки зависимостей: ") + MODEL_VIEWER_IMPORT_ERROR);
}

} // namespace kolmo
