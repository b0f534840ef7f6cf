// The 3DS reader over whole files made by the test builder: the chunk walk and its damaged lengths,
// the damaged-file failures, the merge, the face colours and the console lines of a read.
#include "models3d/three_ds_reader.h"
#include "support/three_ds_builder.h"
#include "support/three_ds_read.h"

#include <QtTest>

#include <algorithm>
#include <ranges>

using namespace kolmo;
using namespace kolmo::test;
using namespace kolmo::test::three_ds;

namespace {

// Builds whole 3DS files in memory, reads them through read_3ds_capturing and checks the model,
// the error text and the console lines that come back. Files are nested from the inside out:
// vertices and faces go into a mesh, the mesh into a named object, objects and materials into an
// editor chunk, and that into the main chunk. Damaged files are made by declaring a wrong length
// or by cutting bytes off a finished file. A read yields either a model or an error, so tests
// check the model before they look inside it.
const QString NO_GEOMETRY = QStringLiteral("В файле нет геометрии для отображения.");
const QString BAD_FORMAT = QStringLiteral("Неверный формат файла 3DS");

// The ID is passed as four hex digits, just as the message prints it, so a row also pins which
// chunk gets the blame.
QString truncated(const char* id) {
    return QStringLiteral("Файл 3DS повреждён: данные обрываются внутри чанка 0x") + QLatin1String(id);
}

QStringList object_lines(const QStringList& lines) {
    return lines_starting(lines, QStringLiteral("[3D Viewer] Объект в 3DS: "));
}

// Both values go into one arg call, which fills the places in a single pass, so a "%2" inside an
// object name would stay as it is.
QString object_line(const char* name, bool connection_point = false) {
    return QStringLiteral("[3D Viewer] Объект в 3DS: '%1' (точка подключения: %2)")
        .arg(QString::fromUtf8(name), connection_point ? QStringLiteral("True") : QStringLiteral("False"));
}

// Four corners of a unit square at z = 0. Faces {0, 1, 2} and {0, 2, 3} cover it, and any mesh
// using it adds four vertices to the merged model.
const QList<Vec3> QUAD{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

} // namespace

// QVERIFY2 and QCOMPARE leave the slot on failure, so a check of r.model guards the lines below it
// that dereference it.
class ThreeDsReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Two errors are told apart here: a file that does not begin with a readable main chunk header
    // has a bad format, while one that does but yields no complete mesh has no geometry.
    void files_that_are_no_model_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << BAD_FORMAT;
        // One byte short of a chunk header, so even the right leading ID 4D 4D does not help.
        QTest::newRow("five bytes") << QByteArray::fromHex("4d4d0b0000") << BAD_FORMAT;
        // Only the first chunk decides the format; the valid main chunk behind it is not searched
        // for.
        QTest::newRow("editor chunk first, main after it")
            << editor(triangle_object()) + main_chunk(editor(triangle_object())) << BAD_FORMAT;
        QTest::newRow("main holding an empty editor (12 bytes)") << main_chunk(editor({})) << NO_GEOMETRY;
        // The ID is right, so the format is accepted, but a length of 0 leaves no room for
        // children. The editor bytes that follow do not count as content.
        QTest::newRow("main of declared length 0")
            << chunk_declared(0x4D4D, 0, editor(triangle_object())) << NO_GEOMETRY;
        // A declared length includes the six header bytes, so 6 means an empty chunk.
        QTest::newRow("main of declared length 6")
            << chunk_declared(0x4D4D, 6, editor(triangle_object())) << NO_GEOMETRY;
        QTest::newRow("model only after the main chunk's end")
            << main_chunk(editor({})) + main_chunk(editor(triangle_object())) << NO_GEOMETRY;
        // A leading "-" in the name makes an object a connection point, and its triangle does not
        // join the mesh.
        QTest::newRow("only connection points") << model_file(triangle_object("-a") + triangle_object("-b"))
                                                << NO_GEOMETRY;
        QTest::newRow("vertices without faces")
            << model_file(object("v", trimesh(vertices(QUAD)))) << NO_GEOMETRY;
        QTest::newRow("faces without vertices")
            << model_file(object("f", trimesh(faces({{0, 1, 2}})))) << NO_GEOMETRY;
    }
    void files_that_are_no_model() {
        QFETCH(QByteArray, bytes);
        const ThreeDsRead r = read_3ds_capturing(bytes);
        QVERIFY(!r.model);
        QTEST(r.error, "error");
    }

    // In each row a complete triangle comes before the damaged record, so the failure must reject
    // the whole file even though usable geometry has already been read.
    void records_cut_off_by_the_end_of_the_data_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray tri = triangle_object();
        // Each file ends inside a record that its declared lengths still cover.
        QTest::newRow("vertex record") << [&] {
            // Faces come first so that the vertices end the file. Cutting 5 bytes leaves 7 of the
            // last vertex's 12.
            QByteArray b = model_file(tri + object("v", trimesh(faces({{0, 1, 2}}) + vertices(QUAD))));
            b.chop(5);
            return b;
        }() << truncated("4110");
        QTest::newRow("vertex count") << [&] {
            // The chunk declares 20 bytes, but after its header only the one appended byte exists,
            // half of the two-byte count.
            QByteArray b = model_file(tri + object("v", trimesh(chunk_declared(0x4110, 20, {}))));
            b.append(char(1));
            return b;
        }() << truncated("4110");
        QTest::newRow("face record") << [&] {
            // A face record is four 16-bit values, three indices and one more, so cutting 3 bytes
            // leaves 5 of the last record's 8.
            QByteArray b = model_file(tri + object("f", trimesh(vertices(QUAD) + faces({{0, 1, 2}, {0, 2, 3}}))));
            b.chop(3);
            return b;
        }() << truncated("4120");
        QTest::newRow("face-material entry") << [&] {
            // Each entry is a 16-bit face index, and the last one loses its second byte.
            QByteArray b = model_file(tri + mesh_object("m", QUAD, {{0, 1, 2}}, face_material("A", {0, 1, 2})));
            b.chop(1);
            return b;
        }() << truncated("4130");
        QTest::newRow("local axis") << [&] {
            QByteArray b = model_file(tri + object("a", trimesh(local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {}))));
            b.chop(4);
            return b;
        }() << truncated("4160");
        QTest::newRow("24-bit colour") << [&] {
            // The error must name the colour chunk 0x0011 and not the diffuse or material chunk
            // around it.
            QByteArray b = model_file(tri + material(material_name("A") + diffuse(color_24(1, 2, 3))));
            b.chop(1);
            return b;
        }() << truncated("0011");
        QTest::newRow("float colour") << [&] {
            QByteArray b = model_file(tri + material(material_name("A") + diffuse(lin_color_f(1, 2, 3))));
            b.chop(2);
            return b;
        }() << truncated("0013");
    }
    void records_cut_off_by_the_end_of_the_data() {
        QFETCH(QByteArray, bytes);
        const ThreeDsRead r = read_3ds_capturing(bytes);
        QVERIFY(!r.model);
        QTEST(r.error, "error");
    }

    // Here the chunk's declared end cuts the records while the file itself goes on. That is no
    // error, unlike a record cut by the end of the data: the complete records are kept and the
    // claimed count is ignored.
    void counts_beyond_the_declared_end_stop_quietly() {
        // 5 vertices claimed, room for 3 and part of a fourth; 4 faces claimed, room for 2. The
        // bytes of the cut record are then walked as a sub-chunk header of length below 6.
        QByteArray v = u16(5);
        for (const Vec3& p : QUAD)
            v += f32(p[0]) + f32(p[1]) + f32(p[2]);
        // 2 bytes of count, 36 for three vertices and 5 of the fourth vertex's 12 make a payload
        // of 43 bytes.
        const QByteArray verts = chunk(0x4110, v.left(2 + 3 * 12 + 5));
        // After the count come two full face records of 8 bytes and then 4 loose bytes, too few
        // for a third.
        const QByteArray f = u16(4) + u16(0) + u16(1) + u16(2) + u16(0) + u16(0) + u16(2) + u16(1) + u16(0)
                             + QByteArray::fromHex("30410000");
        const ThreeDsRead r = read_3ds_capturing(model_file(object("o", trimesh(verts + chunk(0x4120, f)))));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->mesh.vertices.size(), size_t(3));
        QCOMPARE(r.model->mesh.faces, (std::vector<Face3i>{{0, 1, 2}, {0, 2, 1}}));
    }

    // A length below 6 does not even cover its own header, so the walk has no next position to go
    // to and must stop at that level. The lengths 0, 3 and 5 try this in an editor, a mesh and an
    // object.
    void short_lengths_end_only_their_level() {
        // A zero length inside the first editor ends that editor; the main walk goes on to the
        // second editor. Inside an object it ends the object; the next object is still read.
        const QByteArray first_editor = editor(triangle_object("a") + chunk_declared(0x4000, 0, {}) + triangle_object("lost"));
        const QByteArray second_editor =
            editor(object("b", trimesh(vertices(QUAD) + chunk_declared(0x4120, 3, {}) + faces({{0, 1, 2}})))
                   + object("c", chunk_declared(0x4100, 5, {}) + trimesh(vertices(QUAD) + faces({{1, 2, 3}})))
                   + triangle_object("d"));
        const ThreeDsRead r = read_3ds_capturing(main_chunk(first_editor + second_editor));
        QVERIFY2(r.model, qPrintable(r.error));
        // Objects b and c are still announced although their meshes stay incomplete; "lost" is
        // absent because its editor ended before it.
        QCOMPARE(object_lines(r.lines), (QStringList{object_line("a"), object_line("b"), object_line("c"), object_line("d")}));
        // Only a and d joined: b's faces come after the short chunk, c's mesh after its short child.
        QCOMPARE(r.model->mesh.faces, (std::vector<Face3i>{{0, 1, 2}, {3, 4, 5}}));
    }

    void declared_ends_past_the_parent_are_walked_to_their_own_end() {
        // The first editor ends inside object "wide", whose declared end reaches over the object
        // "inside" after it. "wide" is walked to its own end (skipping "inside" as a child it has no
        // row for), and the editor's walk then ends. The main walk goes on at the editor's declared
        // end, skips "inside" there too, and reads the second editor.
        const QByteArray inside = triangle_object("inside");
        const QByteArray wide_payload = name_bytes("wide") + trimesh(vertices(QUAD) + faces({{0, 1, 2}}));
        // The length is the header, its own payload and all of "inside", though only the payload
        // is written here; "inside" follows when the pieces are joined.
        const QByteArray wide = chunk_declared(0x4000, quint32(6 + wide_payload.size() + inside.size()), wide_payload);
        // The editor's length covers its own header, the header of "wide" and the payload of
        // "wide", so its end falls exactly on the first byte of "inside".
        const QByteArray first_editor = chunk_declared(0x3D3D, quint32(6 + wide_payload.size() + 6), {}) + wide + inside;
        const ThreeDsRead r = read_3ds_capturing(main_chunk(first_editor + editor(triangle_object("second"))));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(object_lines(r.lines), (QStringList{object_line("wide"), object_line("second")}));
        // Four vertices from "wide" and three from "second". Reading "inside" as well would give
        // 10.
        QCOMPARE(r.model->mesh.vertices.size(), size_t(7));
    }

    void main_longer_than_the_file_reads_what_is_there() {
        // The three trailing bytes lie within the declared length but are too few for a header, so
        // the walk must end there without an error.
        QByteArray bytes = main_chunk(editor(triangle_object()) + QByteArray::fromHex("0000ff"));
        // The length field follows the two-byte ID, so four bytes at offset 2 are overwritten and
        // the file keeps its size.
        bytes.replace(2, 4, u32(1'000'000));
        const ThreeDsRead r = read_3ds_capturing(bytes);
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->mesh.faces.size(), size_t(1));
    }

    void chunks_without_a_row_are_skipped_by_their_length() {
        // The keyframe chunk wraps a complete object. If the walk stepped into unknown chunks
        // instead of over them, "ghost" would appear among the object lines.
        const QByteArray keyframes = chunk(0xB000, chunk(0x4000, name_bytes("ghost") + trimesh(vertices(QUAD))));
        const QByteArray light = chunk(0x4600, QByteArray(12, '\0'));
        // Unknown chunks stand before the mesh and between its parts, so a wrong skip would lose
        // the vertices or the faces that follow.
        const QByteArray obj = object("o", light + trimesh(chunk(0x4111, QByteArray(7, 'x')) + vertices(QUAD)
                                                          + chunk(0x4150, QByteArray(4, 'y')) + faces({{0, 1, 2}})));
        const ThreeDsRead r = read_3ds_capturing(main_chunk(keyframes + editor(chunk(0x0100, u32(0)) + obj) + keyframes));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(object_lines(r.lines), QStringList{object_line("o")});
        QCOMPARE(r.model->mesh.vertices.size(), size_t(4));
    }

    // Each material is defined after the mesh that names it, so colours can be settled only once
    // the whole file has been walked.
    void merge_colours_and_console_lines() {
        // Two meshes of 2 and 1 faces; face 1 of the first names Red, face 0 of the second Blue.
        const QByteArray first = mesh_object("first", QUAD, {{0, 1, 2}, {0, 2, 3}}, face_material("Red", {1}));
        // Face 0 here is local to the mesh. The first mesh has two faces, so Blue must land on
        // face 2 of the merged model.
        const QByteArray second = mesh_object("second", {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{0, 1, 2}},
                                              face_material("Blue", {0}));
        // Vertices and an axis but no faces: the mesh does not join, its origin still counts.
        const QByteArray axis =
            object("axis", trimesh(vertices(QUAD) + local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1.5f, 2, 3})));
        const ThreeDsRead r = read_3ds_capturing(model_file(first + material("Red", 255, 0, 0) + second + axis
                                                            + triangle_object("-pin") + material("Blue", 0, 0, 255)
                                                            + material("Unused", 1, 2, 3)));
        QVERIFY2(r.model, qPrintable(r.error));
        const ThreeDsModel& m = *r.model;
        QCOMPARE(m.mesh.vertices, (std::vector<Vertex3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}}));
        // The second mesh's {0, 1, 2} moves up by the first mesh's four vertices to {4, 5, 6}.
        QCOMPARE(m.mesh.faces, (std::vector<Face3i>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}));
        // Face 0 is named by no material and keeps the default grey.
        QCOMPARE(m.face_colors, (std::vector<Rgba4f>{{0.5f, 0.5f, 0.55f, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}));
        QCOMPARE(m.model_origin, (std::optional<Point3d>{{1.5, 2, 3}}));
        // The three axes are the unit vectors, whose determinant is 1, so nothing is mirrored.
        QVERIFY(!m.z_flipped);
        // One third rounded to float and then widened is 0.3333333432674408, which is not the
        // double 1.0 / 3.0.
        const double third = double(1.0f / 3.0f);
        QCOMPARE(m.connection_points, (QList<ConnectionPoint>{{QStringLiteral("-pin"), third, third, 0}}));
        // The full list pins the order too: object and material lines follow the file, totals come
        // last. Two of the three defined materials coloured a face. The "axis" object adds no
        // faces to the total of 3. For Unused, 1/255, 2/255 and 3/255 print as 0.00, 0.01 and
        // 0.01.
        QCOMPARE(r.lines, (QStringList{
                              object_line("first"),
                              QStringLiteral("[3D Viewer] Материал: 'Red'"),
                              QStringLiteral("[3D Viewer] Diffuse 'Red': RGB(1.00, 0.00, 0.00)"),
                              object_line("second"),
                              object_line("axis"),
                              QStringLiteral("[3D Viewer] LOCAL_AXIS det=1.0000 (правая СК, OK)"),
                              QStringLiteral("[3D Viewer] LOCAL_AXIS origin: [1.5 2.0 3.0]"),
                              object_line("-pin", true),
                              QStringLiteral("[3D Viewer] Материал: 'Blue'"),
                              QStringLiteral("[3D Viewer] Diffuse 'Blue': RGB(0.00, 0.00, 1.00)"),
                              QStringLiteral("[3D Viewer] Материал: 'Unused'"),
                              QStringLiteral("[3D Viewer] Diffuse 'Unused': RGB(0.00, 0.01, 0.01)"),
                              QStringLiteral("[3D Viewer] Применено материалов: 2 из 3"),
                              QStringLiteral("[3D Viewer] Привязок face->material: 2, всего граней: 3"),
                              QStringLiteral("[3D Viewer] Найдено точек подключения: 1"),
                              QStringLiteral("[3D Viewer] Точка вставки (origin): [1.5 2.0 3.0]"),
                          }));
    }

    void face_material_pairs_that_colour_nothing() {
        // The first mesh names a material without a diffuse entry, one spelt in another case, face 2
        // (the second mesh's face) and face 9 (past every face). The second mesh names its face 0,
        // global face 2, again: the later pair decides, and both materials count as used.
        const QByteArray first_lists = face_material("Missing", {0}) + face_material("red", {1})
                                       + face_material("Green", {2}) + face_material("Red", {9});
        // This mesh has only faces 0 and 1, and its indices are not limited to them: with an
        // offset of 0, its face 2 is global face 2, which belongs to the second mesh.
        const QByteArray first = mesh_object("first", QUAD, {{0, 1, 2}, {0, 2, 3}}, first_lists);
        const QByteArray second = mesh_object("second", QUAD, {{0, 1, 2}}, face_material("Red", {0}));
        const ThreeDsRead r = read_3ds_capturing(
            model_file(first + second + material("Red", 255, 0, 0) + material("Green", 0, 255, 0)));
        QVERIFY2(r.model, qPrintable(r.error));
        const Rgba4f grey{0.5f, 0.5f, 0.55f, 1};
        // Face 0 stays grey because "Missing" is not defined, and face 1 because names are matched
        // by case. Face 2 is first Green and then Red.
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{grey, grey, {1, 0, 0, 1}}));
        // Green counts as used although Red later replaced it on its only face.
        QCOMPARE(lines_starting(r.lines, QStringLiteral("[3D Viewer] Применено")),
                 QStringList{QStringLiteral("[3D Viewer] Применено материалов: 2 из 2")});
        // The pairs are counted as read, four from the first mesh and one from the second,
        // including those that coloured nothing.
        QCOMPARE(lines_starting(r.lines, QStringLiteral("[3D Viewer] Привязок")),
                 QStringList{QStringLiteral("[3D Viewer] Привязок face->material: 5, всего граней: 3")});
    }

    void model_without_face_lists_or_axes() {
        const ThreeDsRead r = read_3ds_capturing(model_file(material("Red", 255, 0, 0) + triangle_object()));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{{0.5f, 0.5f, 0.55f, 1.0f}}));
        QVERIFY(!r.model->model_origin);
        QVERIFY(r.model->connection_points.isEmpty());
        // These two totals must be the very last lines, which shows that no connection point or
        // origin line follows when the file has neither.
        QCOMPARE(r.lines.mid(r.lines.size() - 2),
                 (QStringList{QStringLiteral("[3D Viewer] Применено материалов: 0 из 1"),
                              QStringLiteral("[3D Viewer] Привязок face->material: 0, всего граней: 1")}));
    }

    // The second file names Red without defining it. Grey shows that the earlier definition is
    // gone, and unshifted face indices show that the vertex offset started again from 0.
    void reads_start_afresh() {
        // Materials and counters of one read do not reach the next.
        const QByteArray with_red = model_file(material("Red", 255, 0, 0) + triangle_object());
        const QByteArray naming_red = model_file(mesh_object("o", QUAD, {{0, 1, 2}}, face_material("Red", {0})));
        QVERIFY(read_3ds_capturing(with_red).model);
        const ThreeDsRead r = read_3ds_capturing(naming_red);
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{{0.5f, 0.5f, 0.55f, 1.0f}}));
        QCOMPARE(r.model->mesh.faces, (std::vector<Face3i>{{0, 1, 2}}));
    }

    void synthetic_model_reads_whole() {
        SyntheticModelOptions o;
        o.triangles = 2'000;
        o.meshes = 3;
        o.materials = 5;
        const ThreeDsRead r = read_3ds_capturing(synthetic_model(o));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->mesh.faces.size(), size_t(2'000));
        // The generated file assigns a material to every face, so a face left in the default grey
        // would mean a lost pair or a wrong face offset.
        for (const Rgba4f& c : r.model->face_colors)
            QVERIFY(c != (Rgba4f{0.5f, 0.5f, 0.55f, 1.0f}));
        QVERIFY(r.lines.contains(QStringLiteral("[3D Viewer] Привязок face->material: 2000, всего граней: 2000")));
        QVERIFY(r.lines.contains(QStringLiteral("[3D Viewer] Применено материалов: 5 из 5")));
        // join flattens the faces into one run of vertex indices. minmax needs at least one
        // element, which the face count check above ensures. The bounds catch an index offset that
        // is wrong for a later mesh.
        const auto [lowest, highest] = std::ranges::minmax(r.model->mesh.faces | std::views::join);
        QCOMPARE(lowest, 0);
        QVERIFY(size_t(highest) < r.model->mesh.vertices.size());
    }
};

// The tests need no window system, so a core application is enough. The moc include below must
// stay, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ThreeDsReaderTest)
#include "test_three_ds_reader.moc"
