// The start-up probe on a display with Mesa's OpenGL: the preview's context version is there.
#include "models3d/model_viewer_probe.h"
#include "support/resident_gl_drivers.h"

#include <QtTest>

using namespace kolmo;

class PreviewProbeTest : public QObject {
    Q_OBJECT

private slots:
    void probe_finds_the_preview_context() {
        MODEL_VIEWER_IMPORT_ERROR = QStringLiteral("stale");
        _probe_model_viewer_dependencies();
        kolmo::test::keep_gl_drivers_resident();
        QVERIFY2(HAS_MODEL_VIEWER, qPrintable(MODEL_VIEWER_IMPORT_ERROR));
        QCOMPARE(MODEL_VIEWER_IMPORT_ERROR, QString());
    }
};

QTEST_MAIN(PreviewProbeTest)
#include "test_gl_preview_probe.moc"
