// The preview with its 3D view, driven offscreen without ever being shown: what a load puts into
// the scene and says, the camera and the mouse, axes, themes and connection points.
#include "app/appearance_settings.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "models3d/widgets/preview_gl_view.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using namespace kolmo::test::three_ds;

namespace {

// The box is 2 x 4 x 1, so its extent is 4 and its centre (1, 2, 0.5). The distances, axis lengths
// and sphere radii expected further down are worked out from these figures.
const QList<Vec3> QUAD{{0, 0, 0}, {2, 0, 0}, {2, 4, 1}, {0, 4, 1}};
const QList<Tri> TWO{{0, 1, 2}, {0, 2, 3}};

// A model of two faces with material colours, a connection point and a left-handed local axis.
QByteArray coloured_model() {
    // The material is given to face 0 alone, which leaves face 1 to the default grey. The third
    // axis points to -z, and that is what makes the system left-handed.
    const QByteArray body = object(
        "body", trimesh(vertices(QUAD) + faces(TWO, face_material("Red", {0}))
                        + local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 2, 3})));
    return model_file(body + material("Red", 255, 0, 0) + object("-pin", trimesh(vertices({{1, 1, 1}}))));
}

// Calls the handlers directly, so no event loop or visible window is needed. A release carries
// Qt::NoButton as its held buttons, because the released button is no longer down by then.
void mouse(ModelViewerWidget& w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(at), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                  Qt::NoModifier);
    if (type == QEvent::MouseButtonPress)
        w._on_mouse_press(&e);
    else
        w._on_mouse_release(&e);
}

// The pixel delta stays empty, so the handler has just the angle to work with; 120 units are one
// notch of an ordinary wheel.
void wheel(ModelViewerWidget& w, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    w._on_wheel_event(&e);
}

// One screen pixel at the camera's centre, as the view's pan counts it.
double pixel(const ModelViewerWidget& w) {
    const OrbitCamera& c = w.view()->camera();
    // The visible width at the centre is 2 * distance * tan(fov / 2), divided by the view's width
    // in pixels. At distance 320, fov 1 and width 400 that is about 0.014 units. The floor of 1
    // prevents a division by zero.
    return c.distance * 2 * std::tan(qDegreesToRadians(c.fov) / 2) / std::max(1, w.view()->width());
}

// The tolerance is relative for values above 1 and an absolute 1e-4 below that, so a comparison
// with 0 or a small radius still works.
bool fuzzy(double a, double b) { return std::abs(a - b) < 1e-4 * std::max(1.0, std::abs(b)); }

} // namespace

// Each test builds its own widget through make_viewer and reads the results from its accessors and
// from the captured console lines. Settings, application properties and the availability flag are
// global, so init and cleanup put them back around every test.
class ModelViewerPreviewTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    // One folder serves all tests of the run, so a test that writes a name again replaces the
    // earlier file.
    QTemporaryDir dir;

    // Gives an empty path when the write fails. The widget then reports that no model is set, and
    // the checks after the load fail.
    QString model(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        return write_file(path, bytes) ? path : QString();
    }

    // The flag has to be true before the constructor runs: a widget built while it is false has no
    // view, hint label or combo box. The capture swallows what construction prints, so it does not
    // mix with the lines of a load.
    std::unique_ptr<ModelViewerWidget> make_viewer() {
        StdoutCapture quiet;
        HAS_MODEL_VIEWER = true;
        auto w = std::make_unique<ModelViewerWidget>();
        return w;
    }

    // Loads and gives the console lines of the load.
    static QStringList load(ModelViewerWidget& w, const QString& path) {
        StdoutCapture capture;
        w.load_model(path);
        return capture.finish();
    }

private slots:
    // The redirect comes before init touches the settings for the first time, so clearing them
    // cannot reach the user's own.
    void initTestCase() { dirs.apply_to_current_process(); }

    // A background left in a property or in the settings would change the colour and line width of
    // the next test's axes, so all three sources are emptied.
    void init() {
        _app_settings()->clear();
        qApp->setProperty(UI_THEME_PROPERTY, QVariant());
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QVariant());
    }
    void cleanup() { HAS_MODEL_VIEWER = false; }

    void a_new_preview() {
        // Set before the widget is built, because the constructor already creates the axes and
        // fills the background in the style this property names.
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QStringLiteral("light"));
        auto w = make_viewer();
        QVERIFY(w->viewer_available());
        QCOMPARE(w->info_label()->text(), QStringLiteral("Выберите элемент с моделью .3ds"));
        QCOMPARE(w->view_combo()->currentIndex(), 0);
        QCOMPARE(w->view_combo()->currentText(), QStringLiteral("Вид…"));
        QCOMPARE(w->view_combo()->count(), 7);
        const OrbitCamera& c = w->view()->camera();
        // Before any load the distance is the plain 10 even though the look is orthographic; the
        // factor of 32 for that look shows up once a model is fitted.
        QCOMPARE(c.distance, 10.0);
        QCOMPARE(c.fov, 1.0);
        QCOMPARE(c.elevation, 25.0);
        QCOMPARE(c.azimuth, 45.0);
        QVERIFY(w->ortho_mode());
        QVERIFY(w->hint_label()->text().endsWith(QStringLiteral("[ОРТО]")));
        QCOMPARE(w->axis_items().size(), 3);
        QCOMPARE(w->axis_size(), 2.0);
        QCOMPARE(w->axis_items()[1]->end(), QVector3D(0, 2, 0));
        QCOMPARE(w->axis_items()[0]->width(), 5.0f);   // the light background's style
        QCOMPARE(w->view()->scene().background, QColor(245, 245, 245));
        QCOMPARE(w->view()->scene().items().size(), size_t(3));
        QVERIFY(!w->mesh_item());
        QVERIFY(!w->connection_points_visible());
    }

    // Names are resolved inside the temporary folder. In a text, %1 stands for that folder's
    // normalised path, and a trailing space marks a prefix, used where the rest of the message
    // depends on the path.
    void rejected_paths_and_failed_reads_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty path") << QString() << QStringLiteral("Модель не задана.");
        QTest::newRow("nothing there") << QStringLiteral("sub/../missing.3ds")
                                       << QStringLiteral("Файл модели не найден:\n%1/missing.3ds");
        QTest::newRow("another extension") << QStringLiteral("model.3ds.bak")
                                           << QStringLiteral("Формат модели не поддерживается: .bak\nПоддерживается только .3ds");
        QTest::newRow("a folder named .3ds") << QStringLiteral("folder.3ds")
                                             << QStringLiteral("Ошибка загрузки модели:\nНе удалось прочитать файл модели: ");
        QTest::newRow("no geometry") << QStringLiteral("empty.3ds")
                                     << QStringLiteral("Ошибка загрузки модели:\nВ файле нет геометрии для отображения.");
        QTest::newRow("no extension goes to the reader") << QStringLiteral("noext")
                                                         << QStringLiteral("Ошибка загрузки модели:\nНеверный формат файла 3DS");
        QTest::newRow("a leading dot begins no extension") << QStringLiteral(".3ds")
                                                           << QStringLiteral("Ошибка загрузки модели:\nНеверный формат файла 3DS");
        QTest::newRow("all faces past the vertices") << QStringLiteral("bad_faces.3ds")
                                                     << QStringLiteral("Модель не содержит валидных граней");
    }
    void rejected_paths_and_failed_reads() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // A folder with the right extension exists and passes the check on the name, so the
        // failure has to come from reading it.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.3ds")));
        QVERIFY(write_file(dir.filePath(QStringLiteral("model.3ds.bak")), coloured_model()));
        QVERIFY(write_file(dir.filePath(QStringLiteral("empty.3ds")), model_file({})));
        QVERIFY(write_file(dir.filePath(QStringLiteral("noext")), "text"));
        QVERIFY(write_file(dir.filePath(QStringLiteral(".3ds")), "text"));
        // The quad has vertices 0 to 3, so the face 4, 5, 6 misses entirely and nothing is left to
        // draw.
        QVERIFY(write_file(dir.filePath(QStringLiteral("bad_faces.3ds")), model_file(mesh_object("o", QUAD, {{4, 5, 6}}))));
        const QString good = model(QStringLiteral("good.3ds"), coloured_model());

        auto w = make_viewer();
        // A good model goes in first, so that a failed load has a mesh, a scene entry and a
        // remembered path to take away. On an empty widget the checks below would pass without
        // proving that.
        load(*w, good);
        QVERIFY(w->mesh_item());
        const auto colours_before = w->face_colors();
        load(*w, name.isEmpty() ? QString() : dir.filePath(name));
        const QString expected = text.contains(QStringLiteral("%1")) ? text.arg(QDir::cleanPath(dir.path())) : text;
        if (expected.endsWith(QLatin1Char(' ')))
            QVERIFY2(w->info_label()->text().startsWith(expected), qPrintable(w->info_label()->text()));
        else
            QCOMPARE(w->info_label()->text(), expected);
        QVERIFY(!w->mesh_item());
        QCOMPARE(w->view()->scene().items().size(), size_t(3));   // the axes alone
        QVERIFY(w->last_path().isEmpty());
        // Where the path is refused or the read fails, the colours of the previous model stay. The
        // bad_faces file is well formed and fails only at its faces, so nothing is claimed about
        // its colours.
        if (!name.startsWith(QStringLiteral("bad_faces")))
            QCOMPARE(w->face_colors(), colours_before);
    }

    void coloured_model_is_drawn_per_face() {
        const QString path = model(QStringLiteral("coloured.3ds"), coloured_model());
        auto w = make_viewer();
        const QStringList lines = load(*w, path);
        QCOMPARE(w->info_label()->text(), QStringLiteral("coloured.3ds"));
        QCOMPARE(w->last_path(), path);
        const MeshItem& m = *w->mesh_item();
        QCOMPARE(m.shading(), Shading::Flat);
        QVERIFY(!m.color());
        QCOMPARE(m.shader(), BRIGHT_SHADER);
        QCOMPARE(m.preset(), GlPreset::Opaque);
        // The two faces share vertices 0 and 2 but differ in colour, so every face gets three
        // vertices of its own: 2 * 3 = 6. Entry 0 starts the red face and entry 3 the grey one.
        QCOMPARE(m.data().vertices.size(), size_t(6));
        QCOMPARE(m.data().vertex_colors[0], (Rgba4f{1, 0, 0, 1}));
        QCOMPARE(m.data().vertex_colors[3], (Rgba4f{0.5f, 0.5f, 0.55f, 1}));
        QVERIFY(w->view()->scene().contains(&m));
        QVERIFY(lines.contains(QStringLiteral("[3D Viewer] Загружена геометрия: vertices=4, faces=2 (coloured.3ds)")));
        QVERIFY(lines.contains(QStringLiteral("[3D Viewer] Кастомный шейдер 'brightShaded' зарегистрирован")));
        QVERIFY(lines.contains(QStringLiteral("[3D Viewer] Используются per-face colors (expanded): 2 граней -> 6 вершин")));
        // The line ends in the mesh's address as a decimal number, so it also proves that the
        // reported item is the one the widget holds.
        QVERIFY(lines.contains(QStringLiteral("[3D Viewer] Mesh добавлен в view: ") + QString::number(quintptr(&m))));
        QVERIFY(!lines.contains(QStringLiteral("[3D Viewer] Отрисовано точек подключения: 1")));   // switched off
    }

    void faces_past_the_vertices_take_one_colour() {
        // Two faces with colours, one of them indexing vertex 4 of four: dropped, one colour.
        const QString path = model(QStringLiteral("dropped.3ds"),
                                   model_file(mesh_object("o", QUAD, {{0, 1, 2}, {0, 2, 4}}, face_material("Red", {0}))
                                              + material("Red", 255, 0, 0)));
        auto w = make_viewer();
        const QStringList lines = load(*w, path);
        QVERIFY(lines.contains(
            QStringLiteral("[3D Viewer] ОШИБКА: грани ссылаются на несуществующие вершины (max=4, vertices=4)")));
        QVERIFY(lines.contains(QStringLiteral("[3D Viewer] После фильтрации: 1 граней")));
        QVERIFY(lines.contains(QStringLiteral("[3D Viewer] Используется единый цвет: (0.5, 0.5, 0.55, 1.0)")));
        // Per-face colours are given up once a face is dropped. The remaining face is the red one,
        // yet the mesh is smooth and wholly in the default grey, with its vertices left shared.
        QCOMPARE(w->mesh_item()->shading(), Shading::Smooth);
        QCOMPARE(w->mesh_item()->color(), (std::optional<Rgba4f>{{0.5f, 0.5f, 0.55f, 1.0f}}));
        QCOMPARE(w->mesh_item()->data().faces, (std::vector<FaceU32>{{0, 1, 2}}));
    }

    void the_shown_path_is_not_read_again() {
        const QString path = model(QStringLiteral("shown.3ds"), coloured_model());
        auto w = make_viewer();
        load(*w, path);
        // Holding the pointer keeps the old mesh alive, so a new one cannot be allocated at the
        // same address and pass for it in the comparisons below.
        const std::shared_ptr<MeshItem> first = w->mesh_item();
        // A value no fit would give for this model: a second load would move the camera back and
        // reveal itself.
        w->view()->camera().distance = 123;
        // The same file spelled another way. The folder x does not exist, so the match has to come
        // from normalising the path; no console lines means no load took place.
        QVERIFY(load(*w, QDir(dir.path()).filePath(QStringLiteral("./x/../shown.3ds"))).isEmpty());
        QCOMPARE(w->mesh_item(), first);
        QCOMPARE(w->view()->camera().distance, 123.0);

        w->forget_last_path();
        QVERIFY(!load(*w, path).isEmpty());
        QVERIFY(w->mesh_item() != first);
        const std::shared_ptr<MeshItem> second = w->mesh_item();
        // Clearing the view also forgets the path; otherwise the next load would be skipped and
        // the view would stay empty.
        w->clear_view(QStringLiteral("пусто"));
        QVERIFY(!load(*w, path).isEmpty());
        QVERIFY(w->mesh_item() && w->mesh_item() != second);
        QCOMPARE(w->view()->scene().items().size(), size_t(4));   // one mesh and the axes
    }

    // The extent is the longest side of the box and the rest follows from it. Rows without a local
    // axis expect the drawn axes at the origin, while the insertion-point rows expect them moved.
    void fit_to_the_model_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ortho");
        QTest::addColumn<double>("extent");
        QTest::addColumn<QVector3D>("center");
        QTest::addColumn<QVector3D>("axes_at");
        const QByteArray plain = model_file(mesh_object("o", QUAD, TWO));
        QTest::newRow("orthographic look") << plain << true << 4.0 << QVector3D(1, 2, 0.5f) << QVector3D();
        QTest::newRow("perspective") << plain << false << 4.0 << QVector3D(1, 2, 0.5f) << QVector3D();
        // Three equal points make a box of size 0, for which the extent falls back to 1. Without
        // that the camera distance and the axes would both shrink to nothing.
        QTest::newRow("one point") << model_file(mesh_object("o", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, {{0, 1, 2}}))
                                   << true << 1.0 << QVector3D(3, 3, 3) << QVector3D();
        QTest::newRow("flat model") << model_file(mesh_object("o", {{0, 0, 5}, {3, 0, 5}, {0, 2, 5}}, {{0, 1, 2}}))
                                    << true << 3.0 << QVector3D(1.5f, 1, 5) << QVector3D();
        // Mirrored: the stored z of the body is negated (0 and -1), the axes go to the lowest z.
        QTest::newRow("insertion point, mirrored") << coloured_model() << true << 4.0 << QVector3D(1, 2, -0.5f)
                                                   << QVector3D(1, 2, -1);
        // With a right-handed axis z is not negated, and the drawn axes go to the origin stored in
        // the local axis, (1, 2, 3), even though the model itself ends at z 1.
        QTest::newRow("insertion point")
            << model_file(object("o", trimesh(vertices(QUAD) + faces(TWO)
                                              + local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}))))
            << true << 4.0 << QVector3D(1, 2, 0.5f) << QVector3D(1, 2, 3);
    }
    void fit_to_the_model() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ortho);
        QFETCH(double, extent);
        QFETCH(QVector3D, center);
        QFETCH(QVector3D, axes_at);
        auto w = make_viewer();
        // A new preview starts in the orthographic look, so one toggle before the load gives the
        // perspective one, and the fit then has to respect it.
        if (!ortho)
            w->_toggle_projection_mode();
        load(*w, model(QStringLiteral("fit.3ds"), bytes));
        QVERIFY(w->mesh_item());
        const OrbitCamera& c = w->view()->camera();
        QCOMPARE(w->model_extent(), extent);
        QCOMPARE(w->default_distance(), extent * 2.5);
        // For the quad, 4 * 2.5 gives a default distance of 10. Perspective uses it as it is; the
        // narrow 1 degree look stands 32 times farther away, at 320.
        QCOMPARE(c.distance, extent * 2.5 * (ortho ? 32 : 1));
        QCOMPARE(c.fov, ortho ? 1.0 : 60.0);
        QCOMPARE(c.elevation, 25.0);
        QCOMPARE(c.azimuth, 45.0);
        QCOMPARE(c.center, center);
        QCOMPARE(w->axis_size(), extent * 0.4);
        QCOMPARE(w->axis_items().size(), 3);
        QCOMPARE(w->axis_items()[0]->start(), axes_at);
        // Compared with a tolerance because extent * 0.4 is computed in double and narrowed to
        // float, which can leave the last digit different.
        QVERIFY(qFuzzyCompare(w->axis_items()[2]->end(), axes_at + QVector3D(0, 0, float(extent * 0.4))));
    }

    void presets_reset_and_the_two_looks() {
        auto w = make_viewer();
        load(*w, model(QStringLiteral("m.3ds"), model_file(mesh_object("o", QUAD, TWO))));   // default distance 10
        OrbitCamera& c = w->view()->camera();
        w->_toggle_projection_mode();
        QCOMPARE(c.fov, 60.0);
        QCOMPARE(c.distance, 10.0);
        QVERIFY(w->hint_label()->text().endsWith(QStringLiteral("ПКМ — орто/перспектива")));
        // Stands for a user who has zoomed in; choosing a preset has to bring the distance back to
        // 10 while the field of view stays at 60.
        c.distance = 3;
        w->view_combo()->setCurrentIndex(1);   // "Спереди"
        QCOMPARE(c.elevation, 0.0);
        QCOMPARE(c.azimuth, 0.0);
        // A preset looks at the origin, not at the middle of the model, which for this quad is (1,
        // 2, 0.5).
        QCOMPARE(c.center, QVector3D(0, 0, 0));
        QCOMPARE(c.distance, 10.0);
        QCOMPARE(c.fov, 60.0);
        w->view_combo()->setCurrentIndex(6);   // "Снизу"
        QCOMPARE(c.elevation, -90.0);
        c.elevation = 7;
        // The slot is called directly, so the combo box itself stays on entry 6, which the
        // middle-click checks below rely on.
        w->_on_view_combo_changed(0);   // "Вид…" does nothing
        QCOMPARE(c.elevation, 7.0);

        // Middle click: press and release less than 5 px apart resets; exactly 5 does not.
        mouse(*w, QEvent::MouseButtonPress, Qt::MiddleButton, {100, 100});
        // Moves by 3 and 4 pixels, a distance of exactly 5, which already counts as a drag. The
        // press is used up here, so the next release alone must not reset either.
        mouse(*w, QEvent::MouseButtonRelease, Qt::MiddleButton, {103, 104});
        QCOMPARE(c.elevation, 7.0);
        QCOMPARE(w->view_combo()->currentIndex(), 6);
        mouse(*w, QEvent::MouseButtonRelease, Qt::MiddleButton, {100, 100});   // no press remembered
        QCOMPARE(c.elevation, 7.0);
        mouse(*w, QEvent::MouseButtonPress, Qt::MiddleButton, {100, 100});
        // 3 and 3 pixels are about 4.24 apart, below 5, so this is a click: it restores the angles
        // and the distance and returns the combo box to its first entry.
        mouse(*w, QEvent::MouseButtonRelease, Qt::MiddleButton, {103, 103});
        QCOMPARE(c.elevation, 25.0);
        QCOMPARE(c.azimuth, 45.0);
        QCOMPARE(c.distance, 10.0);
        QCOMPARE(w->view_combo()->currentIndex(), 0);

        // A right release switches the look back, whatever came before it.
        mouse(*w, QEvent::MouseButtonRelease, Qt::RightButton, {5, 5});
        QVERIFY(w->ortho_mode());
        QCOMPARE(c.fov, 1.0);
        // The default distance of 10 times the orthographic factor of 32.
        QCOMPARE(c.distance, 320.0);
        QVERIFY(w->hint_label()->text().endsWith(QStringLiteral("[ОРТО]")));
    }

    // A pan is counted in screen pixels and grows with the distance: 0.015 pixels per unit of
    // distance and notch. That gives 320 * 0.015 = 4.8 for one notch and 10 * 0.015 * -2 = -0.3
    // for two notches back.
    void wheel_zooms_down_to_a_floor_and_pans_data() {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("pan_pixels");   // up the screen; NaN: a zoom
        const double zoom = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("shift notch at 320") << QPoint(0, 120) << true << 320.0 << 4.8;
        QTest::newRow("shift two notches back at 10") << QPoint(0, -240) << true << 10.0 << -0.3;
        QTest::newRow("horizontal wheel pans") << QPoint(120, 0) << false << 320.0 << 4.8;
        // A shifted wheel event without movement is still a pan, of zero length, and must not fall
        // through to the zoom.
        QTest::newRow("shift, no movement") << QPoint(0, 0) << true << 320.0 << 0.0;
        QTest::newRow("plain notch zooms") << QPoint(0, 120) << false << 320.0 << zoom;
        // 12000 is a hundred notches at once, enough to run into the floor of 0.05 * 10 = 0.5.
        QTest::newRow("zoom stops at 0.05 x the distance") << QPoint(0, 12000) << false << 10.0 << zoom;
    }
    void wheel_zooms_down_to_a_floor_and_pans() {
        QFETCH(QPoint, angle);
        QFETCH(bool, shift);
        QFETCH(double, distance);
        QFETCH(double, pan_pixels);
        auto w = make_viewer();
        // The size of a pixel depends on the view's width, so the width is fixed before pixel() is
        // called.
        w->view()->resize(400, 300);
        OrbitCamera& c = w->view()->camera();
        c.distance = distance;
        c.center = QVector3D();
        const double px = pixel(*w);
        // The second row of the view matrix is the camera's up direction in world coordinates. It
        // is read before the event, and the shift of the centre is projected on it afterwards to
        // get the movement up the screen.
        const QVector3D up_before = QVector3D(c.view_matrix()(1, 0), c.view_matrix()(1, 1), c.view_matrix()(1, 2));
        // The shifted rows hold Control as well, so the handler must test for Shift among the
        // modifiers and not for Shift alone.
        wheel(*w, angle, shift ? Qt::ShiftModifier | Qt::ControlModifier : Qt::NoModifier);
        if (std::isnan(pan_pixels)) {
            QCOMPARE(c.center, QVector3D());
            QVERIFY(c.distance < distance);
            QVERIFY(c.distance >= 0.5);   // 0.05 × the default distance of 10
            if (angle.y() > 1000)
                QCOMPARE(c.distance, 0.5);
            return;
        }
        QCOMPARE(c.distance, distance);
        const double moved = QVector3D::dotProduct(c.center, up_before) / px;
        QVERIFY2(fuzzy(moved, pan_pixels), qPrintable(QString::number(moved)));
    }

    void axes_move_restyle_and_themes() {
        auto w = make_viewer();
        w->_create_colored_axes(0.5);
        // The second call has to replace the first three axes; adding to them would leave six in
        // the scene.
        w->_create_colored_axes(0.5);
        QCOMPARE(w->axis_items().size(), 3);
        QCOMPARE(w->view()->scene().items().size(), size_t(3));
        // Moving keeps the length: from x = 1 with size 0.5 the X axis ends at 1.5, and each of
        // the others grows along its own direction from the same start.
        w->move_axes_to(1, 2, 3);
        QCOMPARE(w->axis_items()[0]->end(), QVector3D(1.5f, 2, 3));
        QCOMPARE(w->axis_items()[1]->end(), QVector3D(1, 2.5f, 3));
        QCOMPARE(w->axis_items()[2]->start(), QVector3D(1, 2, 3));
        QCOMPARE(w->axis_items()[2]->end(), QVector3D(1, 2, 3.5f));
        QCOMPARE(w->axis_size(), 0.5);

        // UI theme "dark" with a light 3D background: grey labels, light view and axes.
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QStringLiteral("LIGHT"));
        // The argument colours the labels alone, while the view and the axes follow the background
        // property, whose upper-case value is accepted here.
        w->apply_theme(QStringLiteral("dark"));
        QCOMPARE(w->info_label()->styleSheet(), QStringLiteral("color: #999999;"));
        QCOMPARE(w->hint_label()->styleSheet(), QStringLiteral("color: #999999; font-size: 10px;"));
        QCOMPARE(w->view()->scene().background, QColor(245, 245, 245));
        QCOMPARE(w->axis_items()[0]->color(), (Rgba4f{0.88f, 0, 0, 1}));
        QCOMPARE(w->axis_items()[2]->color(), (Rgba4f{0, 0.22f, 0.92f, 1}));
        QCOMPARE(w->axis_items()[1]->width(), 5.0f);
        QVERIFY(!w->axis_items()[1]->antialias());
        QCOMPARE(w->axis_items()[0]->end(), QVector3D(1.5f, 2, 3));   // points kept

        // Back to dark through the saved setting when the property is empty; " light" is dark.
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QString());
        _app_settings()->setValue(BACKGROUND_3D_KEY, QStringLiteral(" light"));
        w->apply_theme(QStringLiteral("Light"));
        QCOMPARE(w->info_label()->styleSheet(), QStringLiteral("color: #666666;"));
        QCOMPARE(w->view()->scene().background, QColor(30, 30, 30));
        QCOMPARE(w->axis_items()[1]->color(), (Rgba4f{0, 0.8f, 0, 1}));
        QCOMPARE(w->axis_items()[1]->width(), 3.0f);
        QVERIFY(w->axis_items()[1]->antialias());

        // The background switch itself stores nothing: new axes follow the property again.
        w->apply_background_theme(QStringLiteral("light"));
        // The view is now light, but the property is empty and the saved " light" still counts as
        // dark, so the axes made next come out in the dark style, 3 wide.
        QCOMPARE(w->background_theme(), QStringLiteral("light"));
        w->_create_colored_axes(1);
        QCOMPARE(w->axis_items()[0]->width(), 3.0f);
    }

    void connection_point_spheres() {
        QByteArray objects = mesh_object("o", QUAD, TWO);
        for (int i = 0; i < 9; ++i)
            objects += object(QByteArray("-p") + QByteArray::number(i), trimesh(vertices({{float(i), 0, 0}})));
        const QString path = model(QStringLiteral("points.3ds"), model_file(objects));
        auto w = make_viewer();
        load(*w, path);
        QVERIFY(w->connection_items().isEmpty());
        {
            StdoutCapture capture;
            QVERIFY(w->set_connection_points_visible(true));
            // Turning the points on twice draws them again and prints the line again, but the nine
            // spheres are replaced and not doubled.
            QVERIFY(w->set_connection_points_visible(true));
            QCOMPARE(capture.finish(), QStringList(2, QStringLiteral("[3D Viewer] Отрисовано точек подключения: 9")));
        }
        QCOMPARE(w->connection_items().size(), 9);
        // Three axes, one mesh and nine spheres.
        QCOMPARE(w->view()->scene().items().size(), size_t(3 + 1 + 9));
        const MeshItem& ninth = *w->connection_items()[8];
        QCOMPARE(ninth.color(), (std::optional<Rgba4f>{{1.0f, 0.2f, 0.2f, 1.0f}}));
        QCOMPARE(w->connection_items()[7]->color(), (std::optional<Rgba4f>{{0.5f, 1.0f, 0.5f, 1.0f}}));
        // The sphere's vertices lie around the origin and the point's position is kept as the
        // item's translation. That is why the length of the first vertex below can be read as the
        // radius: 4 * 0.02 = 0.08.
        QCOMPARE(ninth.translation, QVector3D(8, 0, 0));
        QCOMPARE(ninth.preset(), GlPreset::Translucent);
        QCOMPARE(ninth.shader(), SHADED_SHADER);
        const Vertex3f& pole = ninth.data().vertices.front();
        QVERIFY(fuzzy(QVector3D(pole[0], pole[1], pole[2]).length(), 4.0 * 0.02));   // extent 4

        // A small model gets the radius floor; clearing keeps the points for later.
        load(*w, model(QStringLiteral("small.3ds"),
                       model_file(mesh_object("o", {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}}, {{0, 1, 2}})
                                  + object("-a", trimesh(vertices({{0, 0, 0}}))))));
        // Visibility outlives a load, so the new model's point is drawn without another call.
        QCOMPARE(w->connection_items().size(), 1);
        const Vertex3f& small_pole = w->connection_items()[0]->data().vertices.front();
        // The extent of 0.1 would give a radius of 0.002, too little to see, so the floor of 0.01
        // applies.
        QVERIFY(fuzzy(QVector3D(small_pole[0], small_pole[1], small_pole[2]).length(), 0.01));
        w->clear_view(QString());
        QVERIFY(w->connection_items().isEmpty());
        w->set_connection_points_visible(true);
        // Clearing removed the sphere but not the stored point, so switching the points on draws
        // it again even though no mesh is shown.
        QCOMPARE(w->connection_items().size(), 1);
        w->set_connection_points_visible(false);
        QVERIFY(w->connection_items().isEmpty());
        QCOMPARE(w->view()->scene().items().size(), size_t(3));
    }

    void keep_camera_reload() {
        const QString shown = model(QStringLiteral("shown.3ds"), coloured_model());
        // The middle face points at vertex 4 of four, so the filter has to drop it and keep the
        // order of the two around it.
        const QString rotated = model(QStringLiteral("rotated.3ds"),
                                      model_file(mesh_object("r", QUAD, {{0, 1, 2}, {1, 2, 4}, {0, 2, 3}})));
        const QString broken = model(QStringLiteral("broken.3ds"), model_file(mesh_object("b", QUAD, {{4, 5, 6}})));
        auto w = make_viewer();
        load(*w, shown);
        w->set_connection_points_visible(true);
        w->view()->camera().elevation = 12;
        // A centre and elevation that no fit would choose, so any refit during the reload shows.
        w->view()->camera().center = QVector3D(7, 7, 7);
        // A copy and not a reference: a reference would follow the camera and the later
        // comparisons would always hold.
        const OrbitCamera before = w->view()->camera();
        const QVector3D axis_start = w->axis_items()[0]->start();
        const QString text = w->info_label()->text();

        // This capture covers all the keep-camera reloads below, up to finish(), and must not
        // overlap the capture inside load().
        StdoutCapture capture;
        // The folder sub does not exist, so the path has to be normalised before the file is
        // opened.
        w->load_model_keep_camera(QDir(dir.path()).filePath(QStringLiteral("sub/../rotated.3ds")));
        const std::shared_ptr<MeshItem> reloaded = w->mesh_item();
        QVERIFY(reloaded);
        QCOMPARE(reloaded->data().faces, (std::vector<FaceU32>{{0, 1, 2}, {0, 2, 3}}));   // the bad face dropped
        QCOMPARE(reloaded->shading(), Shading::Smooth);
        QCOMPARE(reloaded->color(), (std::optional<Rgba4f>{{0.5f, 0.5f, 0.55f, 1.0f}}));
        // The remembered path is emptied because the scene no longer shows that file. If it
        // stayed, a full load of the earlier model would be taken for a repeat and skipped.
        QVERIFY(w->last_path().isEmpty());
        // The spheres belonged to the earlier model and go with it, although the points were
        // switched on; the label, camera and axes stay.
        QVERIFY(w->connection_items().isEmpty());
        QCOMPARE(w->info_label()->text(), text);
        QCOMPARE(w->view()->camera().elevation, before.elevation);
        QCOMPARE(w->view()->camera().center, before.center);
        QCOMPARE(w->view()->camera().distance, before.distance);
        QCOMPARE(w->axis_items()[0]->start(), axis_start);

        // Same path again rebuilds; a file whose faces all miss, a missing or empty path: nothing.
        w->load_model_keep_camera(rotated);
        QVERIFY(w->mesh_item() != reloaded);
        const std::shared_ptr<MeshItem> kept = w->mesh_item();
        // None of these three may disturb what is on screen: the mesh stays the very same object,
        // so a file has to prove usable before the old mesh is removed.
        for (const QString& p : {broken, dir.filePath(QStringLiteral("gone.3ds")), QString()})
            w->load_model_keep_camera(p);
        QCOMPARE(w->mesh_item(), kept);
        const QStringList lines = capture.finish();
        QVERIFY(lines.filter(QStringLiteral("Загружена геометрия")).isEmpty());   // none of its own
        QCOMPARE(w->view()->scene().items().size(), size_t(4));

        // The next full load of the path shown before reads it again.
        QVERIFY(!load(*w, shown).isEmpty());
    }

    void a_failing_paint_costs_a_line_each_time() {
        // Never shown, the view has no context: its paint routine fails, and the guard says so.
        auto w = make_viewer();
        StdoutCapture capture;
        w->safe_paintGL();
        // The second call shows that the failure neither escapes as an exception nor is silenced
        // after the first time: two paints, two lines.
        w->safe_paintGL();
        QCOMPARE(capture.finish(),
                 QStringList(2, QStringLiteral("[3D Viewer] paintGL error (ignored): нет функций OpenGL 2.1 в этом контексте")));
    }

    void unavailable_preview_does_nothing() {
        HAS_MODEL_VIEWER = false;
        // Built directly, because make_viewer would switch the flag back on. The calls that follow
        // must cope with the view being null.
        ModelViewerWidget w;
        QVERIFY(!w.view() && !w.hint_label() && !w.view_combo());
        w.load_model(model(QStringLiteral("u.3ds"), coloured_model()));
        w.load_model_keep_camera(dir.filePath(QStringLiteral("u.3ds")));
        w._create_colored_axes(3);
        w.move_axes_to(1, 1, 1);
        QVERIFY(w.axis_items().isEmpty());
        // The call still reports success without a view to draw in.
        QVERIFY(w.set_connection_points_visible(true));
        w.clear_view(QStringLiteral("текст"));
        // The info label exists without the 3D view, so messages and the label colours of the
        // theme keep working.
        QCOMPARE(w.info_label()->text(), QStringLiteral("текст"));
        w.apply_theme(QStringLiteral("light"));
        QCOMPARE(w.info_label()->styleSheet(), QStringLiteral("color: #666666;"));
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(ModelViewerPreviewTest)
#include "test_model_viewer_preview.moc"
