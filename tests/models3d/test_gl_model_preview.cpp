// What the preview draws, read back from a real OpenGL framebuffer (Mesa under Xvfb): the two
// backgrounds, a face lit by the bright shader, an axis line and a connection-point sphere.
#include "app/appearance_settings.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "models3d/widgets/preview_gl_view.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/resident_gl_drivers.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using namespace kolmo::test::three_ds;

namespace {

// Where a model point lands in the view's framebuffer.
QPoint pixel_of(const PreviewGLView& view, const QVector3D& p, const QImage& image) {
    const OrbitCamera& c = view.camera();
    const QVector3D ndc = (c.projection_matrix(image.width(), image.height()) * c.view_matrix()).map(p);
    return QPoint(int((ndc.x() + 1) / 2 * image.width()), int((1 - ndc.y()) / 2 * image.height()));
}

QString rgb_text(QRgb c) { return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

bool close_to(QRgb c, int r, int g, int b, int tolerance = 2) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance && std::abs(qBlue(c) - b) <= tolerance;
}

} // namespace

class GlModelPreviewTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir dir;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void drawn_pixels() {
        // A red square in the plane x = -0.5, facing +X, and a connection point in front of it.
        const QList<Vec3> square{{-0.5f, -1, -1}, {-0.5f, 1, -1}, {-0.5f, 1, 1}, {-0.5f, -1, 1}};
        const QByteArray bytes = model_file(mesh_object("wall", square, {{0, 1, 2}, {0, 2, 3}}, face_material("Red", {0, 1}))
                                            + material("Red", 255, 0, 0)
                                            + object("-pin", trimesh(vertices({{-0.4f, 0.6f, 0.6f}}))));
        const QString path = dir.filePath(QStringLiteral("wall.3ds"));
        QVERIFY(write_file(path, bytes));

        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QStringLiteral("dark"));
        StdoutCapture capture;
        HAS_MODEL_VIEWER = true;
        ModelViewerWidget w;
        w.resize(600, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        keep_gl_drivers_resident();
        w.load_model(path);
        w.set_connection_points_visible(true);
        w.view_combo()->setCurrentIndex(1);   // from the front: looking along -X, +Y right, +Z up
        PreviewGLView& view = *w.view();

        QImage image = view.grabFramebuffer();
        const QStringList lines = capture.finish();
        QVERIFY2(lines.filter(QStringLiteral("error")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!image.isNull());

        QCOMPARE(image.pixel(2, 2), qRgb(30, 30, 30));
        // The face looks straight at the camera: 0.45 + 0.5 × (n · normalise(0.3, 0.3, 1)).
        const QRgb face = image.pixel(pixel_of(view, QVector3D(-0.5f, -0.5f, -0.5f), image));
        const double lit = 0.45 + 0.5 * (1.0 / std::sqrt(0.3 * 0.3 + 0.3 * 0.3 + 1.0));
        QVERIFY2(close_to(face, int(std::lround(255 * lit)), 0, 0), qPrintable(rgb_text(face)));
        // The Z axis of the dark style, in front of the face.
        const QRgb axis = image.pixel(pixel_of(view, QVector3D(0, 0, 0.5f), image));
        QVERIFY2(close_to(axis, 0, 0, 255, 40), qPrintable(rgb_text(axis)));
        // The sphere's near side faces away from the stock shader's light: the 0.2 floor of the
        // first palette colour (1.0, 0.2, 0.2).
        const QRgb sphere = image.pixel(pixel_of(view, QVector3D(-0.4f, 0.6f, 0.6f), image));
        QVERIFY2(close_to(sphere, 51, 10, 10, 3), qPrintable(rgb_text(sphere)));

        w.apply_background_theme(QStringLiteral("light"));
        image = view.grabFramebuffer();
        QCOMPARE(image.pixel(2, 2), qRgb(245, 245, 245));
        // The light style's Y axis, 5 px wide without smoothing: its dark green exactly.
        const QRgb y_axis = image.pixel(pixel_of(view, QVector3D(0, 0.5f, 0), image));
        QVERIFY2(close_to(y_axis, 0, 140, 0, 2), qPrintable(rgb_text(y_axis)));
        HAS_MODEL_VIEWER = false;
    }
};

QTEST_MAIN(GlModelPreviewTest)
#include "test_gl_model_preview.moc"
