// The preview's model reading over real files: what a read leaves on the widget, what a failed
// read keeps, and the failures of a file that cannot be read or a preview without OpenGL.
#include "app/error.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/file_bytes.h"
#include "support/hostile_files.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;
using namespace kolmo::test::three_ds;

namespace {

// Runs a read and gives its failure's text, empty on success.
template <class Read>
QString failure_of(Read&& read) {
    // Held for the whole call, so what the reader prints is captured on both the normal and the
    // throwing path. Only Error is turned into text; an exception of another type passes through
    // and fails the test.
    StdoutCapture quiet;
    try {
        read();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

// Builds a model in which each stored result differs from its default: one red face, one
// connection point, an origin and a mirrored axis. The axes (1,0,0), (0,1,0), (0,0,-1) form a
// left-handed basis with determinant -1, which is what makes the read report a flipped z. Change a
// number here and the expected values in the tests must follow.
QByteArray marked_model() {
    const QByteArray body = object(
        "body", trimesh(vertices({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}) + faces({{0, 1, 2}}, face_material("Red", {0}))
                        + local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {2, 3, 4})));
    // The "-pin" object has one vertex and no faces, and comes back as a connection point instead
    // of geometry. It must stay last, because a test damages the model by cutting bytes off the
    // end.
    return model_file(body + material("Red", 255, 0, 0) + object("-pin", trimesh(vertices({{1, 2, 3}}))));
}

} // namespace

// The slots share one temporary directory, and HAS_MODEL_VIEWER is a global that outlives a slot.
// Each slot therefore sets the flag itself before it builds a widget and does not rely on the
// order of the tests.
class ModelViewerReadingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // An empty path means the write failed, so a caller can check it before reading.
    QString write_model(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        return write_file(path, bytes) ? path : QString();
    }

private slots:
    void nothing_read_yet() {
        HAS_MODEL_VIEWER = false;
        ModelViewerWidget viewer;
        // The colours and the origin are optionals: unset means no model has supplied them, which
        // is different from an empty list.
        QVERIFY(!viewer.face_colors());
        QVERIFY(viewer.connection_points().isEmpty());
        QVERIFY(!viewer.model_origin());
        QVERIFY(!viewer.model_z_flipped());
        QCOMPARE(viewer.default_color(), (Rgba4f{0.5f, 0.5f, 0.55f, 1.0f}));
    }

    void a_read_leaves_its_results_and_a_failed_one_keeps_them() {
        const QString good = write_model(QStringLiteral("модель.3ds"), marked_model());
        const QString no_geometry = write_model(QStringLiteral("empty.3ds"), model_file({}));
        // The same model loses its last 2 bytes, so the body is still whole and the fault only
        // appears near the end of the file.
        QByteArray cut = marked_model();
        cut.chop(2);   // inside the connection point's last vertex
        const QString damaged = write_model(QStringLiteral("cut.3ds"), cut);
        QVERIFY(!good.isEmpty() && !no_geometry.isEmpty() && !damaged.isEmpty());

        // The widget is built with the flag down, so it has no 3D view. The flag then goes up just
        // for _load_mesh_data, which refuses to run without it; _parse_3ds_file below works with
        // it down.
        HAS_MODEL_VIEWER = false;
        ModelViewerWidget viewer;
        HAS_MODEL_VIEWER = true;
        MeshArrays mesh;
        {
            StdoutCapture capture;
            mesh = viewer._load_mesh_data(good);
            QVERIFY(capture.finish().contains(QStringLiteral("[3D Viewer] Найдено точек подключения: 1")));
        }
        HAS_MODEL_VIEWER = false;
        // The mirrored axis negates z in the mesh: the body's vertices were written with z = 1 and
        // come back with z = -1, while x, y and the face indices stay as written.
        QCOMPARE(mesh.vertices, (std::vector<Vertex3f>{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}}));
        QCOMPARE(mesh.faces, (std::vector<Face3i>{{0, 1, 2}}));
        // QCOMPARE returns from the lambda alone, so a mismatch marks the test failed but does not
        // stop the loop that calls this.
        const auto expect_first_model = [&] {
            QCOMPARE(viewer.face_colors(), (std::optional<std::vector<Rgba4f>>{{{1, 0, 0, 1}}}));
            // The point keeps the z = 3 it was written with, unlike the origin, whose z goes from
            // 4 to -4 along with the mesh.
            QCOMPARE(viewer.connection_points(), (QList<ConnectionPoint>{{QStringLiteral("-pin"), 1, 2, 3}}));
            QCOMPARE(viewer.model_origin(), (std::optional<Point3d>{{2, 3, -4}}));
            QVERIFY(viewer.model_z_flipped());
        };
        expect_first_model();

        // The three paths fail at different points: a well-formed file without geometry, a file
        // cut short, and a file that does not exist. The first model must survive each of them.
        for (const QString& path : {no_geometry, damaged, dir.filePath(QStringLiteral("missing.3ds"))}) {
            QVERIFY(!failure_of([&] { viewer._parse_3ds_file(path); }).isEmpty());
            expect_first_model();
        }

        // A later good read replaces every result, the mirror flag and the origin included.
        const QString plain = write_model(QStringLiteral("plain.3ds"), model_file(triangle_object()));
        QVERIFY(failure_of([&] { viewer._parse_3ds_file(plain); }).isEmpty());
        // The triangle names no material, so its single face gets the viewer's default colour.
        QCOMPARE(viewer.face_colors(), (std::optional<std::vector<Rgba4f>>{{{0.5f, 0.5f, 0.55f, 1}}}));
        QVERIFY(viewer.connection_points().isEmpty());
        QVERIFY(!viewer.model_origin());
        QVERIFY(!viewer.model_z_flipped());
    }

    void failures_carry_their_text_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error_start");
        // The trailing space matters: it tells the test to compare only the start of the message,
        // since the system's reason follows.
        QTest::newRow("missing file") << QStringLiteral("missing.3ds")
                                      << QStringLiteral("Не удалось прочитать файл модели: ");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("Не удалось прочитать файл модели: ");
        QTest::newRow("no 3DS") << QStringLiteral("text.3ds") << QStringLiteral("Неверный формат файла 3DS");
        QTest::newRow("no geometry") << QStringLiteral("empty.3ds")
                                     << QStringLiteral("В файле нет геометрии для отображения.");
    }
    void failures_carry_their_text() {
        QFETCH(QString, name);
        QFETCH(QString, error_start);
        // The slot runs once per row, so these entries are made again each time; mkpath also
        // succeeds when the folder already exists.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        QVERIFY(write_file(dir.filePath(QStringLiteral("text.3ds")), "not a model at all"));
        QVERIFY(write_file(dir.filePath(QStringLiteral("empty.3ds")), model_file({})));
        HAS_MODEL_VIEWER = false;
        ModelViewerWidget viewer;
        const QString error = failure_of([&] { viewer._parse_3ds_file(dir.filePath(name)); });
        // A file that cannot be read gives the prefix and the system's reason; the others are exact.
        if (error_start.endsWith(QLatin1Char(' '))) {
            QVERIFY2(error.startsWith(error_start) && error.size() > error_start.size(), qPrintable(error));
        } else {
            QCOMPARE(error, error_start);
        }
    }

    // What a library may name instead of a model: refused at once, the GUI thread never held.
    void hostile_files_are_not_read_data() {
        add_hostile_file_rows();
    }
    void hostile_files_are_not_read() {
        QFETCH(QString, kind);
        const QString path = make_hostile_file(kind, dir.filePath(QStringLiteral("hostile/") + kind + QStringLiteral(".3ds")));
        QVERIFY(!path.isEmpty());
        HAS_MODEL_VIEWER = false;
        ModelViewerWidget viewer;
        // Lives until the slot returns, so it covers the read below.
        const Watchdog watchdog("the preview reading a hostile model");
        // An oversized file and a path that is no regular file get different reasons, each placed
        // between the common prefix and the path.
        const QString expected = hostile_is_oversized(kind) ? QStringLiteral("Файл модели слишком велик: ")
                                                            : QStringLiteral("Это не файл: ");
        QCOMPARE(failure_of([&] { viewer._parse_3ds_file(path); }),
                 QStringLiteral("Не удалось прочитать файл модели: ") + expected + path);
        QVERIFY(viewer.connection_points().isEmpty());
    }

    void without_opengl_nothing_is_read() {
        const QString good = write_model(QStringLiteral("good.3ds"), marked_model());
        HAS_MODEL_VIEWER = false;
        ModelViewerWidget viewer;
        QCOMPARE(failure_of([&] { viewer._load_mesh_data(good); }), QStringLiteral("Не установлена зависимость OpenGL."));
        // A missing file gives the same text as a good one, which shows that the OpenGL check
        // comes before the file is touched.
        QCOMPARE(failure_of([&] { viewer._load_mesh_data(dir.filePath(QStringLiteral("missing.3ds"))); }),
                 QStringLiteral("Не установлена зависимость OpenGL."));
        QVERIFY(!viewer.face_colors());
        QVERIFY(viewer.connection_points().isEmpty());
    }
};

// Q_OBJECT is used inside a .cpp, so the generated .moc has to be included after the class.
QTEST_MAIN(ModelViewerReadingTest)
#include "test_model_viewer_reading.moc"
