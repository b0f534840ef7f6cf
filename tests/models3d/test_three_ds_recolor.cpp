// One colour for a whole 3DS model: the bytes written, what passes through, every refusal.
#include "app/error.h"
#include "models3d/three_ds_recolor.h"
#include "support/three_ds_builder.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::test::three_ds;

namespace {

// The colour is the last thing in this entry, so its three bytes end it. The full size is 50: 6
// for the entry header, 6 + 23 for the name with its NUL, 6 + 6 for two nested headers and 3 for
// the colour.
QByteArray new_material(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return material("_libxEditorKolmo_Color", r, g, b);
}

// Lists every face from 0 to n - 1 under the reserved material name. With n = 5 that gives 6
// header bytes, 23 name bytes, a 2-byte count and 10 index bytes, 41 in all.
QByteArray assignment(int n) {
    QList<std::uint16_t> indices;
    for (int i = 0; i < n; ++i)
        indices.append(std::uint16_t(i));
    return face_material("_libxEditorKolmo_Color", indices);
}

const QList<Vec3> POINTS{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// The same triangle repeated n times. Duplicates do no harm here because the tests depend on the
// number of faces, not on their shape.
QList<Tri> tris(int n) { return QList<Tri>(n, Tri{0, 1, 2}); }

// Turns a refusal into its message and success into an empty string. Only Error is caught, so
// another exception type would escape and fail the test. The default colour is valid, leaving the
// data as the one thing to refuse.
QString failure(const QByteArray& data, const QList<int>& rgb = {1, 2, 3}) {
    try {
        _recolor_3ds_bytes(data, rgb);
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Most tests build an input and the full expected file with the same builder and compare whole
// byte arrays, so a wrong length in a parent chunk shows up as surely as a wrong colour.
class TestThreeDsRecolor : public QObject {
    Q_OBJECT

private slots:
    // Object "b" starts with a list naming only face 4 and must end with one naming faces 0 to 4.
    // The unrelated 0x4150 sub-chunk and the "Red" material stay, although no face refers to "Red"
    // afterwards.
    void every_face_list_gets_the_one_material() {
        const QByteArray other = material("Red", 255, 0, 0);
        const QByteArray input = model_file(
            other + mesh_object("a", POINTS, tris(3), face_material("Red", {0, 1, 2})) +
            mesh_object("b", POINTS, tris(5), chunk(0x4150, u32(7)) + face_material("Red", {4})));
        const RecolorResult out = _recolor_3ds_bytes(input, {0x12, 0x34, 0x56});
        QCOMPARE(out.total_faces, 8);
        // Byte for byte: the builder writes a face material list after the other sub-chunks, as we do.
        const QByteArray expected = model_file(
            other + mesh_object("a", POINTS, tris(3), assignment(3)) +
            mesh_object("b", POINTS, tris(5), chunk(0x4150, u32(7)) + assignment(5)) + new_material(0x12, 0x34, 0x56));
        QCOMPARE(out.recolored, expected);
        QCOMPARE(new_material(0x12, 0x34, 0x56).size(), 50);
        QCOMPARE(assignment(5).size(), 31 + 2 * 5);
    }

    // A second pass must find the entry and lists of the first one and replace them instead of
    // adding more, otherwise the file would grow with each recolouring.
    void recolouring_again_replaces_only_the_colour() {
        const QByteArray input = model_file(mesh_object("a", POINTS, tris(2)));
        const QByteArray once = _recolor_3ds_bytes(input, {10, 20, 30}).recolored;
        QCOMPARE(_recolor_3ds_bytes(once, {10, 20, 30}).recolored, once);
        // Each component differs from the first colour (10 to 0, 20 to 255, 30 to 0). A shared
        // component would lower the count of differing bytes below 3.
        const QByteArray other = _recolor_3ds_bytes(once, {0, 255, 0}).recolored;
        // The sizes must match before the loop, which indexes both arrays by the length of the
        // first; QCOMPARE leaves the function on a mismatch.
        QCOMPARE(other.size(), once.size());
        qsizetype differing = 0;
        for (qsizetype i = 0; i < once.size(); ++i)
            differing += once[i] != other[i];
        QCOMPARE(differing, 3);
        // The length is passed explicitly because the expected bytes begin with a NUL, which would
        // otherwise end the string at once.
        QCOMPARE(other.right(3), QByteArray("\x00\xFF\x00", 3));
    }

    void what_is_not_ours_passes_through() {
        // Another letter case of our name, our name outside an editor chunk, a face material list
        // outside a face list, and trailing bytes: all kept as they are.
        const QByteArray look_alike = material("_LIBXEDITORKOLMO_COLOR", 1, 1, 1);
        const QByteArray stray_list = face_material("x", {0});
        // A complete entry under the reserved name, but placed directly in the main chunk. It must
        // keep its colour 9, 9, 9 while the editor chunk gains a new entry.
        const QByteArray ours_elsewhere = new_material(9, 9, 9);
        const QByteArray input =
            main_chunk(editor(look_alike + mesh_object("a", POINTS, tris(1)) + stray_list + QByteArray("\x01\x02", 2)) +
                       ours_elsewhere) +
            QByteArray("\x07\x07\x07", 3);
        // The new entry goes after the two loose bytes at the end of the editor chunk. The editor
        // and main lengths both grow by 83: 33 for the one-face list and 50 for the material.
        const QByteArray expected =
            main_chunk(editor(look_alike + mesh_object("a", POINTS, tris(1), assignment(1)) + stray_list +
                              QByteArray("\x01\x02", 2) + new_material(4, 5, 6)) +
                       ours_elsewhere) +
            QByteArray("\x07\x07\x07", 3);
        QCOMPARE(_recolor_3ds_bytes(input, {4, 5, 6}).recolored, expected);
    }

    // Faces are summed over both editor chunks, 1 + 2 = 3, and each chunk receives its own copy of
    // the material entry.
    void every_editor_chunk_gets_its_entry() {
        const QByteArray input = main_chunk(editor(mesh_object("a", POINTS, tris(1))) + editor(mesh_object("b", POINTS, tris(2))));
        const RecolorResult out = _recolor_3ds_bytes(input, {1, 2, 3});
        QCOMPARE(out.total_faces, 3);
        QCOMPARE(out.recolored.count(new_material(1, 2, 3)), 2);
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("rgb");
        QTest::addColumn<QString>("message");
        // Both ends of the accepted range are included, so rows using this colour are refused for
        // their data alone.
        const QList<int> ok{0, 128, 255};
        // The colour is wrong too, yet the message is about the empty file: emptiness is checked
        // before the colour.
        QTest::newRow("empty") << QByteArray() << QList<int>{1} << QString::fromUtf8("Файл модели пуст");
        const QByteArray model = model_file(mesh_object("a", POINTS, tris(1)));
        QTest::newRow("two values") << model << QList<int>{1, 2} << QString::fromUtf8("Некорректный цвет RGB");
        QTest::newRow("four values") << model << QList<int>{1, 2, 3, 4} << QString::fromUtf8("Некорректный цвет RGB");
        QTest::newRow("below 0") << model << QList<int>{-1, 2, 3} << QString::fromUtf8("Некорректный цвет RGB");
        QTest::newRow("above 255") << model << QList<int>{1, 256, 3} << QString::fromUtf8("Некорректный цвет RGB");
        // Three bytes cannot hold a 6-byte chunk header. They count as trailing bytes, so the
        // complaint is about missing geometry and not about a damaged chunk.
        QTest::newRow("no chunk") << QByteArray("abc") << ok << QString::fromUtf8("В 3DS не найден раздел геометрии");
        // The header declares 100 bytes while only 10 are present, 6 of header and 4 of payload.
        QTest::newRow("main past the end") << chunk_declared(0x4D4D, 100, QByteArray(4, 0)) << ok
                                           << QString::fromUtf8("Повреждённая структура 3DS: чанк 0x4D4D");
        // A length counts its own 6-byte header, so 3 is impossible. The id is printed with four
        // hex digits, zeros included.
        QTest::newRow("length below 6") << main_chunk(chunk_declared(0x0002, 3, {})) << ok
                                        << QString::fromUtf8("Повреждённая структура 3DS: чанк 0x0002");
        QTest::newRow("hex in capitals") << main_chunk(editor(chunk_declared(0xABCD, 1, {}))) << ok
                                         << QString::fromUtf8("Повреждённая структура 3DS: чанк 0xABCD");
        QTest::newRow("object name unended") << model_file(chunk(0x4000, "abc")) << ok
                                             << QString::fromUtf8("Повреждённый 3DS: имя объекта не завершено");
        QTest::newRow("face list of 1 byte") << model_file(object("a", trimesh(chunk(0x4120, "x")))) << ok
                                             << QString::fromUtf8("Повреждённый 3DS: отсутствует список граней");
        // Ten faces of 8 bytes need 80 bytes after the count; 79 are given, one short of the
        // boundary.
        QTest::newRow("face list cut short") << model_file(object("a", trimesh(chunk(0x4120, u16(10) + QByteArray(79, 0)))))
                                             << ok << QString::fromUtf8("Повреждённый 3DS: неполный список граней");
        QTest::newRow("no editor") << main_chunk(mesh_object("a", POINTS, tris(1))) << ok
                                   << QString::fromUtf8("В 3DS не найден раздел геометрии");
        // Refused because the total over the whole model is zero. A single empty list beside a
        // filled one is accepted.
        QTest::newRow("no faces") << model_file(mesh_object("a", POINTS, {})) << ok
                                  << QString::fromUtf8("Модель не содержит полигональных граней для покраски");
        QByteArray deep = mesh_object("a", POINTS, tris(1));
        // Each wrapper is well formed with correct lengths, so only the depth of nesting can cause
        // the refusal.
        for (int i = 0; i < 70; ++i)
            deep = trimesh(deep);
        QTest::newRow("nested too deep") << model_file(deep) << ok
                                         << QString::fromUtf8("Повреждённая структура 3DS: слишком глубокая вложенность");
    }
    void refusals() {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, rgb);
        QFETCH(QString, message);
        // An accepted input would yield an empty string here, so the comparison also fails when
        // nothing is refused.
        QCOMPARE(failure(data, rgb), message);
    }

    // An empty face list drops its old "Red" list and gets no empty replacement, while the other
    // object is assigned as usual.
    void a_face_list_of_no_faces_loses_its_lists() {
        const QByteArray input = model_file(mesh_object("a", POINTS, {}, face_material("Red", {})) + mesh_object("b", POINTS, tris(1)));
        const QByteArray expected =
            model_file(mesh_object("a", POINTS, {}) + mesh_object("b", POINTS, tris(1), assignment(1)) + new_material(1, 2, 3));
        QCOMPARE(_recolor_3ds_bytes(input, {1, 2, 3}).recolored, expected);
    }
};

QTEST_APPLESS_MAIN(TestThreeDsRecolor)
#include "test_three_ds_recolor.moc"
