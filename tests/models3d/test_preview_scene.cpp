// The preview's plain scene: the orbit camera's maths, mesh normals and spheres, the scene's
// add and remove, and how a model's arrays become the mesh it is shown with.
#include "models3d/orbit_camera.h"
#include "models3d/preview_model_mesh.h"
#include "models3d/preview_scene.h"
#include "support/stdout_capture.h"

#include <QtTest>

#include <cmath>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The bound is absolute, so eps has to suit the size of the vectors. A NaN in either one makes the
// comparison false and fails the check.
bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-4f) { return (a - b).length() < eps; }

// Where a point lands in normalised device coordinates.
QVector3D ndc(const OrbitCamera& cam, const QVector3D& p, int w = 600, int h = 500) {
    // The matrices apply right to left: world to view, then to clip space. QMatrix4x4::map also
    // divides by w, which gives normalised coordinates.
    return (cam.projection_matrix(w, h) * cam.view_matrix()).map(p);
}

} // namespace

class PreviewSceneTest : public QObject {
    Q_OBJECT

private slots:
    // Offsets from the centre at a distance of 10: azimuth turns from +X towards +Y, elevation
    // rises towards +Z. The default row comes to about (6.41, 6.41, 4.23), where 6.41 is 10 ×
    // 0.906 × 0.707.
    void camera_eye_and_view_agree_data() {
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<QVector3D>("eye_offset");
        QTest::newRow("front") << 0.0 << 0.0 << QVector3D(10, 0, 0);
        QTest::newRow("left") << 0.0 << 90.0 << QVector3D(0, 10, 0);
        // At ±90° the line of sight is parallel to Z, where a view built with Z as its up vector
        // has no sideways direction. These two rows require a usable view matrix there as well.
        QTest::newRow("top") << 90.0 << 0.0 << QVector3D(0, 0, 10);
        QTest::newRow("bottom") << -90.0 << 0.0 << QVector3D(0, 0, -10);
        QTest::newRow("default") << 25.0 << 45.0
                                 << QVector3D(float(10 * std::cos(qDegreesToRadians(25.0)) * std::cos(M_PI / 4)),
                                              float(10 * std::cos(qDegreesToRadians(25.0)) * std::sin(M_PI / 4)),
                                              float(10 * std::sin(qDegreesToRadians(25.0))));
    }
    void camera_eye_and_view_agree() {
        QFETCH(double, elevation);
        QFETCH(double, azimuth);
        QFETCH(QVector3D, eye_offset);
        OrbitCamera cam;
        cam.center = QVector3D(1, 2, 3);
        cam.fov = 47;
        cam.set_camera_position(10, elevation, azimuth);
        QCOMPARE(cam.fov, 47.0);
        QCOMPARE(cam.center, QVector3D(1, 2, 3));
        QVERIFY(near(cam.eye(), cam.center + eye_offset));
        // The view matrix puts the eye at the origin and the centre straight ahead at -distance.
        QVERIFY(near(cam.view_matrix().map(cam.eye()), QVector3D(0, 0, 0), 1e-3f));
        QVERIFY(near(cam.view_matrix().map(cam.center), QVector3D(0, 0, -10), 1e-3f));
    }

    void far_narrow_look_keeps_the_model_inside_the_depth_range() {
        // The orthographic look: 32 × the fitted distance, 1°. A model of extent 4 around the
        // centre lies well inside the near and far planes, and not squeezed against either.
        OrbitCamera cam;
        // At a distance of 320 the half-width seen is 320 × tan 0.5° = 2.79, and the half-height
        // 2.33 at 600 × 500. The corner (2, 2, 2) has no sideways offset at azimuth 45 and appears
        // about 0.62 above the centre, so it fits.
        cam.fov = 1;
        cam.set_camera_position(32 * 10, 25, 45);
        for (const QVector3D& p : {QVector3D(2, 2, 2), QVector3D(-2, -2, -2), QVector3D(0, 0, 0)}) {
            const QVector3D d = ndc(cam, p);
            QVERIFY2(d.z() > -1 && d.z() < 1, qPrintable(QString::number(d.z())));
            QVERIFY(std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1);
        }
        // The corners lie about 6.8 units apart along the line of sight. Equal depths would mean
        // the range between the planes is too wide for floats to tell front from back.
        QVERIFY(ndc(cam, QVector3D(2, 2, 2)).z() != ndc(cam, QVector3D(-2, -2, -2)).z());
        QCOMPARE(cam.near_plane(), 3.2);
        QCOMPARE(cam.far_plane(), 32000.0);
    }

    void pan_moves_the_centre_in_the_plane_of_the_view() {
        OrbitCamera cam;
        cam.set_camera_position(10, 0, 0);   // looking along -X; screen right is +Y, up is +Z
        const int width = 600;
        // World size of one pixel at the centre: the visible width 2 × 10 × tan 30° = 11.55,
        // divided by 600, is about 0.0192. The 60° is the field of view a new camera starts with,
        // measured across the width.
        const double pixel = 10 * 2 * std::tan(qDegreesToRadians(60.0) / 2) / width;
        cam.pan_view_relative(0, 5, 0, width);
        QVERIFY(near(cam.center, QVector3D(0, 0, float(5 * pixel))));
        cam.center = QVector3D();
        cam.pan_view_relative(3, 0, 0, width);
        QVERIFY(near(cam.center, QVector3D(0, float(3 * pixel), 0)));
        cam.center = QVector3D();
        // The third argument moves along the line of sight. A positive value carries the centre
        // away from the eye, which is on the +X side, hence the minus.
        cam.pan_view_relative(0, 0, 2, width);
        QVERIFY(near(cam.center, QVector3D(float(-2 * pixel), 0, 0)));
        // A pan of one unit moves a point at the centre by about one pixel on screen.
        OrbitCamera moved = cam;
        moved.center = QVector3D();
        moved.pan_view_relative(1, 0, 0, width);
        // Normalised coordinates span 2 across the width, hence × width / 2. The check drops the
        // sign because moving the centre right shifts a fixed point left.
        const double shift_px = (ndc(moved, QVector3D()).x() - ndc(cam, cam.center).x()) * width / 2;
        QVERIFY2(std::abs(std::abs(shift_px) - 1.0) < 0.01, qPrintable(QString::number(shift_px)));
    }

    void standard_mouse_handling() {
        OrbitCamera cam;
        cam.set_camera_position(10, 25, 45);
        // Horizontal movement is subtracted from the azimuth (45 - 10), vertical movement is added
        // to the elevation (25 + 20). Another 100 would make 145, but the elevation stops at 90,
        // over the pole.
        cam.orbit(10, 20);
        QCOMPARE(cam.azimuth, 35.0);
        QCOMPARE(cam.elevation, 45.0);
        cam.orbit(0, 100);
        QCOMPARE(cam.elevation, 90.0);
        cam.wheel_zoom(120);
        QVERIFY(cam.distance < 10 && cam.distance > 8);
        // An equal turn back has to undo the first one to within 1e-9, so zooming in and out does
        // not drift.
        cam.wheel_zoom(-120);
        QVERIFY(std::abs(cam.distance - 10) < 1e-9);
    }

    void normals_flat_and_smooth() {
        // Two faces folded along the X axis: the flat normals are the faces' own; the shared
        // corners get the normalised sum, weighted by the faces' areas.
        MeshData d;
        // The edge cross products are (0, 0, 1) for face 0 and (0, 2, 0) for face 1, which is
        // twice as long because its area is double. Vertex 0 is in both and sums to (0, 2, 1);
        // vertices 2 and 3 are in one face each.
        d.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}};
        d.faces = {{0, 1, 2}, {0, 3, 1}};
        const MeshItem flat(d, Shading::Flat, std::nullopt, BRIGHT_SHADER, GlPreset::Opaque);
        QCOMPARE(flat.normals().size(), size_t(2));
        QVERIFY(near(flat.normals()[0], QVector3D(0, 0, 1)));
        QVERIFY(near(flat.normals()[1], QVector3D(0, 1, 0)));
        const MeshItem smooth(d, Shading::Smooth, Rgba4f{1, 1, 1, 1}, BRIGHT_SHADER, GlPreset::Opaque);
        QCOMPARE(smooth.normals().size(), size_t(4));
        QVERIFY(near(smooth.normals()[0], QVector3D(0, 2, 1).normalized()));
        QVERIFY(near(smooth.normals()[2], QVector3D(0, 0, 1)));
        QVERIFY(near(smooth.normals()[3], QVector3D(0, 1, 0)));
        // A degenerate face has no direction.
        d.faces = {{0, 0, 1}};
        // Two equal corners make the cross product zero. The result has to be the zero vector, not
        // the NaN that dividing by its length would give.
        QCOMPARE(MeshItem(d, Shading::Flat, std::nullopt, BRIGHT_SHADER, GlPreset::Opaque).normals()[0], QVector3D());
    }

    void sphere_of_rows_and_columns() {
        const MeshData s = sphere_mesh_data(8, 8, 0.5f);
        // Nine rings of 8 points bound the 8 rows, 72 vertices in all. Two triangles per cell
        // would make 128 faces; 8 fewer at each pole, where a cell shrinks to one triangle, leave
        // 112.
        QCOMPARE(s.vertices.size(), size_t(9 * 8));
        QCOMPARE(s.faces.size(), size_t(8 * 8 * 2 - 2 * 8));
        for (const Vertex3f& v : s.vertices)
            QVERIFY(std::abs(QVector3D(v[0], v[1], v[2]).length() - 0.5f) < 1e-5f);
        // Normals point outward everywhere.
        const MeshItem item(s, Shading::Smooth, Rgba4f{1, 0.2f, 0.2f, 1}, SHADED_SHADER, GlPreset::Translucent);
        for (size_t i = 0; i < s.vertices.size(); ++i) {
            const QVector3D p(s.vertices[i][0], s.vertices[i][1], s.vertices[i][2]);
            // The sphere is centred on the origin, so each point is its own outward direction. A
            // face wound the wrong way would turn the normal inward and make the product negative.
            QVERIFY(QVector3D::dotProduct(item.normals()[i], p) > 0);
        }
    }

    void scene_add_and_remove() {
        PreviewScene scene;
        auto a = std::make_shared<LineItem>(QVector3D(), QVector3D(1, 0, 0), Rgba4f{1, 0, 0, 1}, 3, true);
        auto b = std::make_shared<LineItem>(QVector3D(), QVector3D(0, 1, 0), Rgba4f{0, 1, 0, 1}, 3, true);
        const quint64 r0 = scene.revision();
        scene.add(a);
        scene.add(b);
        QVERIFY(scene.remove(a).has_value());
        QVERIFY(!scene.remove(a).has_value());   // no longer there
        QCOMPARE(scene.items().size(), size_t(1));
        QVERIFY(scene.contains(b.get()) && !scene.contains(a.get()));
        // Two adds and one successful removal make three steps; the removal that found nothing
        // leaves the revision alone.
        QCOMPARE(scene.revision(), r0 + 3);
    }

    // colour_rows is the length of the colour array, or -1 for no array at all. A faces_drawn of 0
    // means that no mesh comes back.
    void model_mesh_paths_data() {
        QTest::addColumn<std::vector<Face3i>>("faces");
        QTest::addColumn<int>("colour_rows");
        QTest::addColumn<bool>("per_face");
        QTest::addColumn<int>("faces_drawn");
        QTest::addColumn<QStringList>("lines");
        const std::vector<Face3i> two{{0, 1, 2}, {0, 2, 3}};
        const QString single = QStringLiteral("[3D Viewer] Используется единый цвет: (0.5, 0.5, 0.55, 1.0)");
        QTest::newRow("a colour per face")
            << two << 2 << true << 2
            << QStringList{QStringLiteral("[3D Viewer] Используются per-face colors (expanded): 2 граней -> 6 вершин")};
        QTest::newRow("no colours") << two << -1 << false << 2 << QStringList{single};
        QTest::newRow("colour rows do not match") << two << 3 << false << 2 << QStringList{single};
        // Valid indices are 0 to 3, so the face with a 4 is dropped and two stay. Three colours
        // fitted the three faces given but not the two left, so the single colour is used and no
        // colour lands on the wrong face.
        QTest::newRow("index equal to the vertex count: dropped, one colour")
            << std::vector<Face3i>{{0, 1, 2}, {1, 2, 4}, {0, 2, 3}} << 3 << false << 2
            << QStringList{QStringLiteral("[3D Viewer] ОШИБКА: грани ссылаются на несуществующие вершины (max=4, vertices=4)"),
                           QStringLiteral("[3D Viewer] После фильтрации: 2 граней"), single};
        // With no face left there is no mesh, and no line about colours is printed either.
        QTest::newRow("every face points past the vertices")
            << std::vector<Face3i>{{4, 5, 6}} << 1 << false << 0
            << QStringList{QStringLiteral("[3D Viewer] ОШИБКА: грани ссылаются на несуществующие вершины (max=6, vertices=4)"),
                           QStringLiteral("[3D Viewer] После фильтрации: 0 граней")};
    }
    void model_mesh_paths() {
        QFETCH(std::vector<Face3i>, faces);
        QFETCH(int, colour_rows);
        QFETCH(bool, per_face);
        QFETCH(int, faces_drawn);
        MeshArrays mesh{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, faces};
        std::optional<std::vector<Rgba4f>> colours;
        if (colour_rows >= 0) {
            colours.emplace();
            for (int i = 0; i < colour_rows; ++i)
                colours->push_back({float(i) / 4, 0, 1, 1});
        }
        StdoutCapture capture;
        const auto prepared = prepare_model_mesh(mesh, colours, Rgba4f{0.5f, 0.5f, 0.55f, 1.0f});
        // Compared before the early return, so the row that yields no mesh has its console lines
        // checked too.
        QTEST(capture.finish(), "lines");
        if (faces_drawn == 0) {
            QVERIFY(!prepared);
            return;
        }
        QVERIFY(prepared);
        QCOMPARE(int(prepared->data.faces.size()), faces_drawn);
        if (per_face) {
            QCOMPARE(prepared->shading, Shading::Flat);
            QVERIFY(!prepared->color);
            // Corners are copied out per face so that each copy can carry its face's colour. Face
            // 1 was {0, 2, 3} and becomes {3, 4, 5}, so the old vertices 0 and 2 occur twice.
            QCOMPARE(prepared->data.faces, (std::vector<FaceU32>{{0, 1, 2}, {3, 4, 5}}));
            QCOMPARE(prepared->data.vertices,
                     (std::vector<Vertex3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
            QCOMPARE(prepared->data.vertex_colors, (std::vector<Rgba4f>{{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1},
                                                                        {0.25f, 0, 1, 1}, {0.25f, 0, 1, 1}, {0.25f, 0, 1, 1}}));
        } else {
            QCOMPARE(prepared->shading, Shading::Smooth);
            QCOMPARE(prepared->color, (std::optional<Rgba4f>{{0.5f, 0.5f, 0.55f, 1.0f}}));
            QCOMPARE(prepared->data.vertices.size(), size_t(4));   // shared, unused ones kept
            QVERIFY(prepared->data.vertex_colors.empty());
        }
    }

    void shortest_floats() {
        // Widened to a double, 0.55f is about 0.550000012; the text has just the digits needed to
        // read back as the same float. A whole number gets ".0", the exponent form does not.
        QCOMPARE(shortest_float(0.55f), QStringLiteral("0.55"));
        QCOMPARE(shortest_float(1.0f), QStringLiteral("1.0"));
        QCOMPARE(shortest_float(0.1f), QStringLiteral("0.1"));
        QCOMPARE(shortest_float(1e20f), QStringLiteral("1e+20"));
    }
};

QTEST_GUILESS_MAIN(PreviewSceneTest)
#include "test_preview_scene.moc"
