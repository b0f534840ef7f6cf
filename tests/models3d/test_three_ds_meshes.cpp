// The 3DS reader's meshes: last-wins sub-chunks, local axes (determinant, mirroring, origins),
// index offsets, face-material maps and connection points.
#include "models3d/three_ds_reader.h"
#include "support/three_ds_builder.h"
#include "support/three_ds_read.h"

#include <QtTest>

#include <limits>

using namespace kolmo;
using namespace kolmo::test;
using namespace kolmo::test::three_ds;

namespace {

// The z values are all different and none is zero, so a mirrored vertex, or one out of order,
// shows up.
const QList<Vec3> QUAD{{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}};
const QList<Tri> TWO{{0, 1, 2}, {0, 2, 3}};

// The axis lines come first and the correction lines after them, whatever their order on the
// console. The expected lists in the tables are written in this order.
QStringList axis_lines(const QStringList& lines) {
    QStringList out = lines_starting(lines, QStringLiteral("[3D Viewer] LOCAL_AXIS"));
    out += lines_starting(lines, QStringLiteral("[3D Viewer] Коррекция"));
    return out;
}

ThreeDsRead read_objects(const QByteArray& objects) { return read_3ds_capturing(model_file(objects)); }

} // namespace

class ThreeDsMeshesTest : public QObject {
    Q_OBJECT

private slots:
    void local_axis_decides_mirroring_data() {
        QTest::addColumn<Vec3>("x");
        QTest::addColumn<Vec3>("y");
        QTest::addColumn<Vec3>("z");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QStringList>("lines");
        const QString origin_plain = QStringLiteral("[3D Viewer] LOCAL_AXIS origin: [1.0 2.0 3.0]");
        const QString origin_mirrored = QStringLiteral("[3D Viewer] LOCAL_AXIS origin: [1.0 2.0 -3.0]");
        const QString right_one = QStringLiteral("[3D Viewer] LOCAL_AXIS det=1.0000 (правая СК, OK)");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("identity") << Vec3{1, 0, 0} << Vec3{0, 1, 0} << Vec3{0, 0, 1} << false
                                  << QStringList{right_one, origin_plain};
        // The determinant's sign decides: at -1 the z of the vertices and of the origin is
        // negated. The correction line then takes the place of the "OK" line.
        QTest::newRow("left-handed") << Vec3{1, 0, 0} << Vec3{0, 1, 0} << Vec3{0, 0, -1} << true
                                     << QStringList{origin_mirrored,
                                                    QStringLiteral("[3D Viewer] Коррекция Z-flip: det=-1.0000 (левая СК)")};
        // The raw determinant would be 2 × 3 × 4 = 24. The printed 1.0000 shows that the rows are
        // brought to length 1 first, so scale does not matter.
        QTest::newRow("rows of lengths 2, 3, 4 are normalised") << Vec3{2, 0, 0} << Vec3{0, 3, 0} << Vec3{0, 0, 4}
                                                                << false << QStringList{right_one, origin_plain};
        // The first two rows are swapped axes, which makes the determinant negative: -7.5 as
        // stored, -1 after normalising.
        QTest::newRow("rotated and scaled, left-handed")
            << Vec3{0, 5, 0} << Vec3{3, 0, 0} << Vec3{0, 0, 0.5f} << true
            << QStringList{origin_mirrored, QStringLiteral("[3D Viewer] Коррекция Z-flip: det=-1.0000 (левая СК)")};
        // The second row becomes (0.7071, 0.7071, 0), which gives 0.7071. The value need not be 1,
        // its sign alone counts.
        QTest::newRow("skewed rows") << Vec3{1, 0, 0} << Vec3{1, 1, 0} << Vec3{0, 0, 1} << false
                                     << QStringList{QStringLiteral("[3D Viewer] LOCAL_AXIS det=0.7071 (правая СК, OK)"),
                                                    origin_plain};
        // The third row repeats the first, so the rows lie in one plane. Zero is not negative, so
        // nothing is mirrored.
        QTest::newRow("flat: determinant 0 is right-handed")
            << Vec3{1, 0, 0} << Vec3{0, 1, 0} << Vec3{1, 0, 0} << false
            << QStringList{QStringLiteral("[3D Viewer] LOCAL_AXIS det=0.0000 (правая СК, OK)"), origin_plain};
        // A row without length has no direction to normalise. The handedness check is left out,
        // but the origin is still read and printed.
        QTest::newRow("zero row: no check") << Vec3{1, 0, 0} << Vec3{0, 0, 0} << Vec3{0, 0, -1} << false
                                            << QStringList{origin_plain};
        // Normalised, this row would be (0, 1, 0) and the determinant -1. A row this short counts
        // as zero instead, so the mesh is not mirrored.
        QTest::newRow("tiny row: no check") << Vec3{1, 0, 0} << Vec3{0, 1e-7f, 0} << Vec3{0, 0, -1} << false
                                            << QStringList{origin_plain};
        QTest::newRow("NaN row: no check") << Vec3{1, 0, 0} << Vec3{nan, 1, 0} << Vec3{0, 0, -1} << false
                                           << QStringList{origin_plain};
    }
    void local_axis_decides_mirroring() {
        QFETCH(Vec3, x);
        QFETCH(Vec3, y);
        QFETCH(Vec3, z);
        QFETCH(bool, mirrored);
        const QByteArray mesh = trimesh(vertices(QUAD) + faces(TWO) + local_axis(x, y, z, {1, 2, 3}));
        const ThreeDsRead r = read_objects(object("o", mesh));
        QVERIFY2(r.model, qPrintable(r.error));
        QTEST(axis_lines(r.lines), "lines");
        QCOMPARE(r.model->z_flipped, mirrored);
        // The origin has to be mirrored together with the vertices, or the insertion point would
        // end up on the other side of the model.
        QCOMPARE(r.model->model_origin, (std::optional<Point3d>{{1, 2, mirrored ? -3.0 : 3.0}}));
        for (qsizetype i = 0; i < QUAD.size(); ++i) {
            const Vec3& stored = QUAD[i];
            QCOMPARE(r.model->mesh.vertices[size_t(i)], (Vertex3f{stored[0], stored[1], mirrored ? -stored[2] : stored[2]}));
        }
    }

    void origins_and_the_mirror_flag_over_several_meshes() {
        const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1}, NZ{0, 0, -1};
        // A: mirrored but without faces (dropped, yet it sets the flag and gives the first origin);
        // B: faces without vertices and an axis (origin kept unmirrored); C: plain, no axis;
        // D: right-handed with an origin of its own.
        const QByteArray a = object("A", trimesh(vertices(QUAD) + local_axis(X, Y, NZ, {7, 8, 9})));
        const QByteArray b = object("B", trimesh(faces(TWO) + local_axis(X, Y, NZ, {4, 5, 6})));
        const QByteArray c = mesh_object("C", QUAD, TWO);
        const QByteArray d = object("D", trimesh(vertices(QUAD) + faces(TWO) + local_axis(X, Y, Z, {1, 1, 1})));
        const ThreeDsRead r = read_objects(a + b + c + d);
        QVERIFY2(r.model, qPrintable(r.error));
        // The first origin read wins, here from a mesh that was dropped: (7, 8, 9) with its z
        // negated. Those of B and D are printed but not used.
        QCOMPARE(r.model->model_origin, (std::optional<Point3d>{{7, 8, -9}}));
        QVERIFY(r.model->z_flipped);
        // Four vertices each from C and D; A and B leave none behind.
        QCOMPARE(r.model->mesh.vertices.size(), size_t(8));
        QCOMPARE(r.model->mesh.vertices.front(), (Vertex3f{0, 0, 1}));   // C is not mirrored by A's flag
        QCOMPARE(lines_starting(r.lines, QStringLiteral("[3D Viewer] LOCAL_AXIS origin: ")),
                 (QStringList{QStringLiteral("[3D Viewer] LOCAL_AXIS origin: [7.0 8.0 -9.0]"),
                              QStringLiteral("[3D Viewer] LOCAL_AXIS origin: [4.0 5.0 6.0]"),
                              QStringLiteral("[3D Viewer] LOCAL_AXIS origin: [1.0 1.0 1.0]")}));
        QCOMPARE(r.lines.last(), QStringLiteral("[3D Viewer] Точка вставки (origin): [7.0 8.0 -9.0]"));
    }

    void later_sub_chunks_replace_earlier_ones() {
        const QList<Vec3> other{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}};
        // An axis takes 48 bytes, four rows of three floats, so 40 are too few for one.
        const QByteArray short_axis = chunk(0x4160, QByteArray(40, '\0'));
        // The order matters: vertices, faces with a map, and a left-handed axis come first, then a
        // second chunk of each kind, which has to replace the first completely.
        const QByteArray mesh = trimesh(vertices(QUAD) + faces({{0, 1, 2}}, face_material("A", {0}))
                                        + local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 2, 3}) + vertices(other)
                                        + faces({{2, 1, 0}}) + short_axis);
        const ThreeDsRead r = read_objects(object("o", mesh) + material("A", 255, 0, 0));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->mesh.vertices, (std::vector<Vertex3f>{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}));
        QCOMPARE(r.model->mesh.faces, (std::vector<Face3i>{{2, 1, 0}}));
        // The face list's map went with its faces, and the short axis left no axis at all.
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{{0.5f, 0.5f, 0.55f, 1}}));
        QVERIFY(!r.model->model_origin);
        // Mirroring is decided by what is left after the whole mesh has been walked. Acting on the
        // first axis at once would have set the flag and printed its lines.
        QVERIFY(!r.model->z_flipped);
        QVERIFY(axis_lines(r.lines).isEmpty());
    }

    void indices_shift_per_mesh_and_maps_follow() {
        // A: 4 vertices, 2 faces, map entries for faces 0 and 1 (B overwrites A on face 1);
        // B: 3 vertices, one face, an entry for face 0 and one for face 7, past its faces.
        const QByteArray a = mesh_object("A", QUAD, TWO, face_material("Red", {0, 1}) + face_material("Blue", {1}));
        const QByteArray b = mesh_object("B", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}},
                                         face_material("Green", {0, 7}));
        // The materials stand after the objects, so names can be turned into colours only once the
        // whole file has been walked.
        const ThreeDsRead r = read_objects(a + b + material("Red", 255, 0, 0) + material("Blue", 0, 0, 255)
                                           + material("Green", 0, 255, 0));
        QVERIFY2(r.model, qPrintable(r.error));
        // B's indices move up by A's 4 vertices, {0, 1, 2} to {4, 5, 6}. Its map moves by A's 2
        // faces, so its face 0 is face 2 of the model.
        QCOMPARE(r.model->mesh.faces, (std::vector<Face3i>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}));
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}}));
        // Five entries were listed, but face 1 of A counts once, which leaves 4. B's entry for
        // face 7 is counted although no such face exists, so the number can exceed the 3 faces.
        QVERIFY(r.lines.contains(QStringLiteral("[3D Viewer] Привязок face->material: 4, всего граней: 3")));
    }

    void face_material_lists_read_within_their_own_ends() {
        // Claims 10 entries with room for 4; then a list ending one byte past its name (no
        // entries); then one of another id, passed over; then a list with a zero length.
        QByteArray claims_ten = name_bytes("Red") + u16(10) + u16(0) + u16(1) + u16(2) + u16(3);
        // One byte after the name is too short for the two-byte count, so this list yields
        // nothing. The zero length further on ends the walk, which keeps the last list from
        // turning face 0 blue.
        const QByteArray lists = chunk(0x4130, claims_ten) + chunk(0x4130, name_bytes("Blue") + QByteArray(1, '\1'))
                                 + chunk(0x4131, u16(1) + u16(4)) + chunk_declared(0x4130, 0, {})
                                 + face_material("Blue", {0});
        const QList<Tri> five{{0, 1, 2}, {0, 2, 3}, {1, 2, 3}, {0, 1, 3}, {3, 2, 1}};
        const ThreeDsRead r = read_objects(mesh_object("o", QUAD, five, lists) + material("Red", 255, 0, 0)
                                           + material("Blue", 0, 0, 255));
        QVERIFY2(r.model, qPrintable(r.error));
        const Rgba4f red{1, 0, 0, 1}, grey{0.5f, 0.5f, 0.55f, 1};
        // Face 4 is in no list that was read, so it gets the default grey.
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{red, red, red, red, grey}));
    }

    void face_material_list_past_the_face_list_and_without_a_name_end() {
        // The list's declared end reaches past the face list's end; it is read to its own end.
        QByteArray entries = u16(2) + u16(0);
        const QByteArray list_tail = u16(1);   // lies after the face list, inside the list's length
        // Declared as 6 + 4 + 4 + 2 = 16 bytes while 14 are present. The missing two are the tail,
        // which the mesh places right after the face list.
        const QByteArray list = chunk_declared(0x4130, quint32(6 + 4 + entries.size() + list_tail.size()),
                                               name_bytes("Red") + entries);
        const QByteArray face_chunk = faces(TWO, list);
        const QByteArray mesh = trimesh(vertices(QUAD) + face_chunk + list_tail);
        const ThreeDsRead r = read_objects(object("o", mesh) + material("Red", 255, 0, 0));
        QVERIFY2(r.model, qPrintable(r.error));
        // Face 1 is red only if the entry behind the face list was read; stopping at the face
        // list's end would leave it grey.
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{{1, 0, 0, 1}, {1, 0, 0, 1}}));
    }

    void connection_points_data() {
        QTest::addColumn<QByteArray>("objects");
        QTest::addColumn<QList<ConnectionPoint>>("points");
        const QList<Vec3> three{{0, 0, 0}, {3, 0, 0}, {0, 3, 6}};
        const QByteArray mesh3 = trimesh(vertices(three));
        const QByteArray mesh1 = trimesh(vertices({{4, 4, 2}}));
        // The mean is taken over all vertices, not over the means of the meshes: x is (0 + 3 + 0 +
        // 4) / 4 = 1.75, where averaging 1 and 4 would give 2.5.
        QTest::newRow("two meshes: mean of all four vertices")
            << object("-pin", mesh3 + mesh1) << QList<ConnectionPoint>{{QStringLiteral("-pin"), 7 / 4.0, 7 / 4.0, 2}};
        // The opposite of ordinary geometry, where a later vertex chunk replaces the earlier one.
        QTest::newRow("first vertex chunk of a mesh counts")
            << object("-a", trimesh(vertices(three) + vertices({{100, 100, 100}})))
            << QList<ConnectionPoint>{{QStringLiteral("-a"), 1, 1, 2}};
        // Mirroring does not reach connection points: z stays (0 + 0 + 6) / 3 = 2 and is not
        // negated.
        QTest::newRow("stored coordinates despite a left-handed axis")
            << object("-m", trimesh(faces({{0, 1, 2}}) + local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 1, 1})
                                   + vertices(three)))
            << QList<ConnectionPoint>{{QStringLiteral("-m"), 1, 1, 2}};
        QTest::newRow("a single hyphen") << object("-", mesh1)
                                         << QList<ConnectionPoint>{{QStringLiteral("-"), 4, 4, 2}};
        // The hyphen has to be the very first character of the name. The literal is split before
        // "b" because that letter would otherwise be read as another digit of the hex escape.
        QTest::newRow("blank before the hyphen, or another dash: ordinary")
            << object(" -a", mesh1) + object("\xE2\x80\x93" "b", mesh1) << QList<ConnectionPoint>{};
        // Without a vertex there is no mean to take, so such a marker is left out instead of being
        // placed at the origin.
        QTest::newRow("no mesh, or meshes without vertices: no entry")
            << object("-none", {}) + object("-empty", trimesh(vertices({})) + trimesh(faces({{0, 1, 2}})))
            << QList<ConnectionPoint>{};
        // The name is no key: both markers are kept, each with its own position.
        QTest::newRow("same name twice, in file order")
            << object("-p", mesh1) + object("-p", mesh3)
            << QList<ConnectionPoint>{{QStringLiteral("-p"), 4, 4, 2}, {QStringLiteral("-p"), 1, 1, 2}};
        // In 32-bit floats 1e8 + 1 is 1e8, so the row-by-row sum is 0, not 1.
        QTest::newRow("summed in 32-bit floats, row by row")
            << object("-f", trimesh(vertices({{1e8f, 0, 0}, {1, 0, 0}, {-1e8f, 0, 0}})))
            << QList<ConnectionPoint>{{QStringLiteral("-f"), 0, 0, 0}};
        // The mean is narrowed to a float before it is stored as a double, so the value is about
        // 0.33333334, not the nearest double to 1/3.
        QTest::newRow("mean rounded to a 32-bit float")
            << object("-t", trimesh(vertices({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}})))
            << QList<ConnectionPoint>{{QStringLiteral("-t"), double(1.0f / 3.0f), 0, 0}};
    }
    void connection_points() {
        QFETCH(QByteArray, objects);
        // The triangle object gives the model ordinary geometry to load, since the markers add
        // none of their own.
        const ThreeDsRead r = read_objects(objects + triangle_object("body"));
        QVERIFY2(r.model, qPrintable(r.error));
        QTEST(r.model->connection_points, "points");
        QCOMPARE(r.model->mesh.faces.size(), size_t(1));   // markers add no geometry
        // The "-m" row has a left-handed axis with an origin. On a marker it must neither set the
        // flag nor become the model's insertion point.
        QVERIFY(!r.model->z_flipped);
        QVERIFY(!r.model->model_origin);
    }

    void connection_point_console_lines() {
        // The line for an object goes by its name alone, so "-none" is announced as a connection
        // point without having a mesh. The total below counts just "-p", the one marker with
        // vertices.
        const ThreeDsRead r = read_objects(object("-none", {}) + object(" -x", trimesh(vertices({{1, 1, 1}})))
                                           + triangle_object("body") + object("-p", trimesh(vertices({{1, 2, 3}}))));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(lines_starting(r.lines, QStringLiteral("[3D Viewer] Объект")),
                 (QStringList{QStringLiteral("[3D Viewer] Объект в 3DS: '-none' (точка подключения: True)"),
                              QStringLiteral("[3D Viewer] Объект в 3DS: ' -x' (точка подключения: False)"),
                              QStringLiteral("[3D Viewer] Объект в 3DS: 'body' (точка подключения: False)"),
                              QStringLiteral("[3D Viewer] Объект в 3DS: '-p' (точка подключения: True)")}));
        QCOMPARE(lines_starting(r.lines, QStringLiteral("[3D Viewer] Найдено")),
                 QStringList{QStringLiteral("[3D Viewer] Найдено точек подключения: 1")});
    }

    void object_name_without_a_zero_byte() {
        // The last object's payload holds no zero byte up to the end of the data: its name is
        // empty and its children are walked from just after its header (one of id 0x0101 there).
        const QByteArray bytes = model_file(triangle_object() + chunk(0x4000, QByteArray(6, '\x01')));
        const ThreeDsRead r = read_3ds_capturing(bytes);
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(lines_starting(r.lines, QStringLiteral("[3D Viewer] Объект")),
                 (QStringList{QStringLiteral("[3D Viewer] Объект в 3DS: 'tri' (точка подключения: False)"),
                              QStringLiteral("[3D Viewer] Объект в 3DS: '' (точка подключения: False)")}));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc include below belongs
// to it, because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ThreeDsMeshesTest)
#include "test_three_ds_meshes.moc"
