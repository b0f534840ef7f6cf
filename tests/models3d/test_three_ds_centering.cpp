// The vertex-run walk on sound and damaged trees, and centring a 3DS file on its bounding box.
#include "app/error.h"
#include "files/editor_temp_folder.h"
#include "models3d/three_ds_centering.h"
#include "models3d/three_ds_vertex_runs.h"
#include "support/file_bytes.h"
#include "support/three_ds_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace kolmo;
using namespace kolmo::test::three_ds;

namespace {

// Gives the message of an Error thrown by f, and an empty string when nothing is thrown, so the
// tables use an empty text for success. Exceptions of other types pass through.
QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

QList<Vec3> points_at(const QByteArray& data, const VertexRun& run) {
    QList<Vec3> out;
    // A point takes twelve bytes, three little-endian floats, and run.offset is where the first
    // one begins, past the count. The run has to come from a scan of this same data, which is what
    // keeps the reads inside it.
    for (int i = 0; i < run.count; ++i) {
        const char* at = data.constData() + run.offset + 12 * i;
        out.append({qFromLittleEndian<float>(at), qFromLittleEndian<float>(at + 4), qFromLittleEndian<float>(at + 8)});
    }
    return out;
}

} // namespace

class TestThreeDsCentering : public QObject {
    Q_OBJECT

    QTemporaryDir temp_;   // the system temporary folder of this test alone

private slots:
    // On Unix, Qt takes its temporary path from TMPDIR. QtTest runs this slot before the others,
    // so the path is in place before a test asks for a temporary folder.
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(temp_.path())); }
    void runs_in_file_order_with_coordinates() {
        const QByteArray a = mesh_object("a", {{0, 0, 0}, {2, 4, 6}}, {{0, 1, 1}});
        const QByteArray data = model_file(material("M", 1, 2, 3) + a + mesh_object("", {{10, 0, 0}}, {}));
        const VertexScan scan = scan_vertex_runs(data, ScanCoordinates::Read);
        QCOMPARE(scan.vert_chunks.size(), 2);
        QCOMPARE(points_at(data, scan.vert_chunks[0]), (QList<Vec3>{{0, 0, 0}, {2, 4, 6}}));
        QCOMPARE(points_at(data, scan.vert_chunks[1]), (QList<Vec3>{{10, 0, 0}}));
        QCOMPARE(scan.all_xs, (std::vector<double>{0, 2, 10}));
        QCOMPARE(scan.all_zs, (std::vector<double>{0, 6, 0}));
        // Counting has to find the same runs as reading does, while leaving the coordinate lists
        // empty.
        const VertexScan counted = scan_vertex_runs(data, ScanCoordinates::CountOnly);
        QCOMPARE(counted.vert_chunks, scan.vert_chunks);
        QVERIFY(counted.all_xs.empty());
    }

    void walk_shapes_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("error");
        const QByteArray v = vertices({{1, 1, 1}});
        QTest::newRow("placeholder model") << main_chunk(editor({})) << 0 << QString();
        QTest::newRow("vertex list at the top") << v << 1 << QString();
        QTest::newRow("mesh in the main chunk") << main_chunk(trimesh(v)) << 1 << QString();
        // The walk does not descend into a face list, so the vertex list nested there goes unseen.
        QTest::newRow("inside a face list: not found") << model_file(object("a", trimesh(faces({}, v)))) << 0 << QString();
        QTest::newRow("empty list") << model_file(object("a", trimesh(vertices({})))) << 1 << QString();
        // The zero length ends the walk of the first mesh and hides the vertex list behind it.
        // Object b is still walked, hence one run.
        QTest::newRow("length 0 ends the mesh") << model_file(object("a", trimesh(chunk_declared(0x1234, 0, {}) + v)) + object("b", trimesh(v)))
                                               << 1 << QString();
        // Length 6 is a bare header, so the editor chunk lies beside the main chunk and not inside
        // it, and its vertex list is still found.
        QTest::newRow("main of length 6 still walked on") << chunk_declared(0x4D4D, 6, {}) + editor(object("a", trimesh(v))) << 1 << QString();
        QTest::newRow("other chunk past the end passes") << model_file(object("a", trimesh(v))) + chunk_declared(0xAFFF, 500, "x") << 1 << QString();
        // Five points need 60 bytes and the chunk holds 12. The 60 bytes behind it keep the data
        // long enough, so the count has to be held against the chunk's end, not the end of the
        // data.
        QTest::newRow("count beyond its chunk") << model_file(object("a", trimesh(chunk(0x4110, u16(5) + QByteArray(12, 0)) + QByteArray(60, 0))))
                                               << 0 << "Повреждённая структура 3DS";
        // The reverse case: the declared length has room for three points, but the data ends after
        // one.
        QTest::newRow("count past the data") << chunk_declared(0x4110, 8 + 12 * 3, u16(3) + QByteArray(12, 0)) << 0
                                            << "Повреждённая структура 3DS";
        QTest::newRow("name without end") << chunk_declared(0x4000, 100, "abc") << 0 << "Повреждённый 3DS: имя объекта не завершено";
        QTest::newRow("container past the data") << chunk_declared(0x4D4D, 200, v + QByteArray(2, 1)) << 0
                                                << "Файл 3DS повреждён: данные обрываются внутри чанка 0x4D4D";
        // Eighty meshes nested around one vertex list. Such depth is refused with an error and not
        // followed down to the list inside.
        QByteArray deep = v;
        for (int i = 0; i < 80; ++i)
            deep = trimesh(deep);
        QTest::newRow("too deep") << deep << 0 << "Повреждённая структура 3DS";
    }
    void walk_shapes() {
        QFETCH(QByteArray, data);
        QFETCH(int, runs);
        QFETCH(QString, error);
        for (const ScanCoordinates c : {ScanCoordinates::Read, ScanCoordinates::CountOnly}) {
            VertexScan scan;
            // Both modes have to accept and refuse alike. When the scan throws, the assignment
            // does not take place and scan stays empty, which is why the error rows expect 0 runs.
            QCOMPARE(failure([&] { scan = scan_vertex_runs(data, c); }), error);
            QCOMPARE(scan.vert_chunks.size(), runs);
        }
    }

    void a_run_met_twice_is_recorded_once() {
        // The first object's mesh claims the next object too: its walk meets that object's vertex
        // list, and the editor's walk meets it again.
        const QByteArray second = object("b", trimesh(vertices({{5, 5, 5}})));
        const QByteArray first = object("a", trimesh(vertices({{1, 1, 1}})));
        QByteArray data = editor(first + second);
        const qsizetype mesh_at = 6 + 8;   // editor header, object header, "a" and its zero
        // Skips the 2-byte id and rewrites the mesh's length. Each object is 34 bytes, 8 of them
        // before its mesh, so the length goes from 26 to 26 + 34 = 60 and ends where the second
        // object ends.
        qToLittleEndian<std::uint32_t>(std::uint32_t(first.size() - 8 + second.size()), data.data() + mesh_at + 2);
        const VertexScan scan = scan_vertex_runs(data, ScanCoordinates::Read);
        // Recording the second list on both walks would give three runs, and its points would
        // count twice.
        QCOMPARE(scan.vert_chunks.size(), 2);
        QCOMPARE(scan.all_xs, (std::vector<double>{1, 5}));
    }

    void centring_moves_only_vertex_records() {
        const QByteArray axis = local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {7, 7, 7});
        const QByteArray data = model_file(object("a", trimesh(vertices({{0, 0, 0}, {2, 4, 6}}) + axis)) +
                                           material("M", 1, 2, 3) + mesh_object("b", {{10, 0, 0}, {12, 0, 0}}, {{0, 1, 1}}));
        const QByteArray out = _center_3ds_bytes(data);
        QCOMPARE(out.size(), data.size());
        // One box spans both meshes: x 0 to 12, y 0 to 4, z 0 to 6. Its centre (6, 2, 3) is
        // subtracted from each vertex, while the axis keeps its origin (7, 7, 7).
        const QByteArray expected = model_file(object("a", trimesh(vertices({{-6, -2, -3}, {-4, 2, 3}}) + axis)) +
                                               material("M", 1, 2, 3) + mesh_object("b", {{4, -2, -3}, {6, -2, -3}}, {{0, 1, 1}}));
        QCOMPARE(out, expected);
        const QByteArray centred = model_file(mesh_object("c", {{-1, -1, -1}, {1, 1, 1}}, {}));
        // The box is already centred on the origin, so the bytes come back as they were.
        QCOMPARE(_center_3ds_bytes(centred), centred);
    }

    void centring_refusals_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << "3DS файл не содержит вершин";
        QTest::newRow("short") << QByteArray("abc") << "3DS файл не содержит вершин";
        QTest::newRow("no vertex list") << model_file(material("M", 1, 2, 3)) << "3DS файл не содержит вершин";
        // A run is found here, but it holds no point to build a box from, so it is refused like a
        // file without a vertex list.
        QTest::newRow("only empty lists") << model_file(object("a", trimesh(vertices({})))) << "3DS файл не содержит вершин";
        QTest::newRow("not finite") << model_file(mesh_object("a", {{0, 0, 0}, {INFINITY, 0, 0}}, {}))
                                    << "Модель содержит нечисловые координаты (inf или nan) и не может быть центрирована";
        QTest::newRow("nan") << model_file(mesh_object("a", {{NAN, 0, 0}}, {}))
                             << "Модель содержит нечисловые координаты (inf или nan) и не может быть центрирована";
    }
    void centring_refusals() {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("in.3ds");
        QVERIFY(test::write_file(path, data));
        const QDir models(_get_model_temp_dir());
        const QStringList before = models.entryList({"kolmo_model_*.3ds"});
        QCOMPARE(failure([&] { _center_3ds_file(path); }), error);
        // A refusal must not leave an output file behind. Comparing with the earlier listing
        // allows for files that were in the folder already.
        QCOMPARE(models.entryList({"kolmo_model_*.3ds"}), before);
    }

    void centred_file_is_new_and_the_source_unchanged() {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.3ds");
        const QByteArray data = model_file(mesh_object("a", {{0, 0, 0}, {2, 4, 6}}, {{0, 1, 1}}));
        QVERIFY(test::write_file(path, data));
        const QString out = _center_3ds_file(path);
        QVERIFY(out.endsWith(".3ds"));
        QCOMPARE(QFileInfo(out).absolutePath(), _get_model_temp_dir());   // goes with it after a killed run
        QCOMPARE(test::read_file(path), data);
        // The box from (0, 0, 0) to (2, 4, 6) has its centre at (1, 2, 3), which is subtracted
        // from both points.
        QCOMPARE(test::read_file(out), model_file(mesh_object("a", {{-1, -2, -3}, {1, 2, 3}}, {{0, 1, 1}})));
        QVERIFY(QFile::remove(out));
    }
};

QTEST_APPLESS_MAIN(TestThreeDsCentering)
#include "test_three_ds_centering.moc"
