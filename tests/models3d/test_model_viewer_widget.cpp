// The model preview without its 3D view: what it says and how it follows the appearance.
#include "app/appearance_settings.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/isolated_user_dirs.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

// The widget reads global flags, application properties and saved settings, so each test puts
// these in place before constructing it.
class ModelViewerWidgetTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    // Runs once, ahead of the first init(), so the settings cleared there belong to the isolated
    // directories.
    void initTestCase() { dirs.apply_to_current_process(); }

    // Runs before every test and every data row, so no row sees the theme or background of the one
    // before. Setting an invalid QVariant removes a dynamic property, which leaves it unpublished,
    // not empty.
    void init() {
        _app_settings()->clear();
        qApp->setProperty(UI_THEME_PROPERTY, QVariant());
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QVariant());
    }

    void unavailable_preview_explains_why() {
        HAS_MODEL_VIEWER = false;
        MODEL_VIEWER_IMPORT_ERROR = QStringLiteral("не удалось создать контекст OpenGL 2.1");
        ModelViewerWidget viewer;
        const QString text = viewer.info_label()->text();
        QVERIFY(!viewer.viewer_available());
        QVERIFY(text.startsWith(QStringLiteral("Просмотр 3ds недоступен. ")));
        QVERIFY(text.endsWith(QStringLiteral("\nПричина: не удалось создать контекст OpenGL 2.1")));
        QCOMPARE(viewer.info_label()->styleSheet(), QStringLiteral("color: #999;"));

        // A theme change recolours the label and must leave the explanation in place.
        viewer.apply_theme(QStringLiteral("light"));
        QCOMPARE(viewer.info_label()->styleSheet(), QStringLiteral("color: #666666;"));
        QCOMPARE(viewer.info_label()->text(), text);
        // The reason is a global, so it is emptied for later tests.
        MODEL_VIEWER_IMPORT_ERROR.clear();
    }

    void available_preview_takes_the_appearance_in_force_data() {
        QTest::addColumn<QVariant>("ui_theme");
        QTest::addColumn<QVariant>("viewer_background");
        QTest::addColumn<QString>("saved_background");
        QTest::addColumn<QString>("label_colour");
        QTest::addColumn<QString>("background");
        // The published and saved backgrounds differ here, so the result "dark" can only come from
        // the property.
        QTest::newRow("light, published background")
            << QVariant(QStringLiteral("light")) << QVariant(QStringLiteral("dark")) << QStringLiteral("light")
            << QStringLiteral("color: #666666;") << QStringLiteral("dark");
        QTest::newRow("nothing published: dark, saved background")
            << QVariant() << QVariant() << QStringLiteral("light") << QStringLiteral("color: #999999;")
            << QStringLiteral("light");
        // An empty string counts as nothing published, so the saved "light" is used.
        QTest::newRow("empty background property: saved background")
            << QVariant(QStringLiteral("dark")) << QVariant(QString()) << QStringLiteral("light")
            << QStringLiteral("color: #999999;") << QStringLiteral("light");
    }
    void available_preview_takes_the_appearance_in_force() {
        QFETCH(QVariant, ui_theme);
        QFETCH(QVariant, viewer_background);
        QFETCH(QString, saved_background);
        QFETCH(QString, label_colour);
        QFETCH(QString, background);
        _app_settings()->setValue(BACKGROUND_3D_KEY, saved_background);
        qApp->setProperty(UI_THEME_PROPERTY, ui_theme);
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, viewer_background);

        HAS_MODEL_VIEWER = true;
        // No apply_theme call follows: the constructor alone must pick up the values set above.
        ModelViewerWidget viewer;
        // Lowered before the checks, because a failing QVERIFY returns at once and would leave the
        // flag up.
        HAS_MODEL_VIEWER = false;
        QVERIFY(viewer.viewer_available());
        QCOMPARE(viewer.info_label()->text(), QStringLiteral("Выберите элемент с моделью .3ds"));
        QCOMPARE(viewer.info_label()->styleSheet(), label_colour);
        QCOMPARE(viewer.background_theme(), background);
    }
};

QTEST_MAIN(ModelViewerWidgetTest)
#include "test_model_viewer_widget.moc"
