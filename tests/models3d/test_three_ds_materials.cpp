// The 3DS reader's materials: the four diffuse colour forms, which colour wins, names, and the
// console lines of a material.
#include "models3d/three_ds_reader.h"
#include "support/three_ds_builder.h"
#include "support/three_ds_read.h"

#include <QtTest>

#include <limits>

using namespace kolmo;
using namespace kolmo::test;
using namespace kolmo::test::three_ds;

namespace {

// A one-triangle model whose face names material "M" (unless told otherwise), after the entries given.
ThreeDsRead read_with_materials(const QByteArray& entries, QByteArrayView face_name = "M") {
    // The material entries come before the object, and the face list assigns face 0 to face_name.
    // The model's one face colour therefore tells which material was stored under that name.
    const QByteArray body = mesh_object("o", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, face_material(face_name, {0}));
    return read_3ds_capturing(model_file(entries + body));
}

// Keeps the name and diffuse lines in the order they were printed and drops the rest, such as the
// lines about objects.
QStringList material_lines(const QStringList& lines) {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(QStringLiteral("[3D Viewer] Материал")) || l.startsWith(QStringLiteral("[3D Viewer] Diffuse")))
            out.append(l);
    return out;
}

// The colour a face gets when no stored colour matches its material's name.
const Rgba4f GREY{0.5f, 0.5f, 0.55f, 1.0f};

} // namespace

class ThreeDsMaterialsTest : public QObject {
    Q_OBJECT

private slots:
    void diffuse_colour_forms_data() {
        QTest::addColumn<QByteArray>("colours");
        QTest::addColumn<Rgba4f>("face");
        QTest::addColumn<QString>("diffuse_line");
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Bytes are divided by 255: 200 / 255 = 0.784, which the console line shows as 0.78.
        QTest::newRow("24-bit") << color_24(200, 100, 0) << Rgba4f{float(200 / 255.0), float(100 / 255.0), 0, 1}
                                << QStringLiteral("RGB(0.78, 0.39, 0.00)");
        // The linear form is scaled in the same way, with no gamma conversion: 51 / 255 = 0.2.
        QTest::newRow("linear 24-bit") << lin_color_24(255, 0, 51) << Rgba4f{1, 0, 0.2f, 1}
                                       << QStringLiteral("RGB(1.00, 0.00, 0.20)");
        // Float colours are not clamped to the range 0 to 1, neither in the model nor in the
        // console line.
        QTest::newRow("float, as read") << color_f(1.5f, -0.25f, 0.1f) << Rgba4f{1.5f, -0.25f, 0.1f, 1}
                                        << QStringLiteral("RGB(1.50, -0.25, 0.10)");
        // 0.125 and 0.375 are exact in binary, so two decimals are a true tie, and ties go to the
        // even digit: 0.12 and 0.38. The negative zero keeps its sign in the text.
        QTest::newRow("linear float") << lin_color_f(0.125f, 0.375f, -0.0f) << Rgba4f{0.125f, 0.375f, -0.0f, 1}
                                      << QStringLiteral("RGB(0.12, 0.38, -0.00)");
        // All zeros must not be taken for a missing colour, which would turn the face grey.
        QTest::newRow("black is a colour") << color_24(0, 0, 0) << Rgba4f{0, 0, 0, 1}
                                           << QStringLiteral("RGB(0.00, 0.00, 0.00)");
        // The sign of an infinity is printed, the sign of a NaN is not.
        QTest::newRow("infinities and NaN") << color_f(inf, -inf, -nan) << Rgba4f{inf, -inf, nan, 1}
                                            << QStringLiteral("RGB(inf, -inf, nan)");
        QTest::newRow("24-bit then linear 24-bit: linear") << color_24(255, 0, 0) + lin_color_24(0, 255, 0)
                                                           << Rgba4f{0, 1, 0, 1} << QStringLiteral("RGB(0.00, 1.00, 0.00)");
        // The scale belongs to the chunk that is used: the later bytes are divided by 255 even
        // though a float colour came first.
        QTest::newRow("float then 24-bit: 24-bit, scaled") << color_f(0.5f, 0.5f, 0.5f) + color_24(0, 0, 255)
                                                           << Rgba4f{0, 0, 1, 1} << QStringLiteral("RGB(0.00, 0.00, 1.00)");
        // A byte colour needs 3 bytes and a float colour 12. With 2 and 11 these chunks are passed
        // over, and the red read before them stays.
        QTest::newRow("short chunks after a usable one are skipped")
            << color_24(255, 0, 0) + chunk(0x0011, QByteArray(2, '\x7f')) + chunk(0x0010, QByteArray(11, '\x7f'))
            << Rgba4f{1, 0, 0, 1} << QStringLiteral("RGB(1.00, 0.00, 0.00)");
        QTest::newRow("bytes past the payload are ignored")
            << chunk(0x0011, QByteArray::fromHex("ff0000ffff")) << Rgba4f{1, 0, 0, 1}
            << QStringLiteral("RGB(1.00, 0.00, 0.00)");
        // The walk of the diffuse chunk stops at the zero length, so the green behind it is not
        // reached.
        QTest::newRow("a zero length ends the colour walk")
            << color_24(255, 0, 0) + chunk_declared(0x0011, 0, {}) + color_24(0, 255, 0) << Rgba4f{1, 0, 0, 1}
            << QStringLiteral("RGB(1.00, 0.00, 0.00)");
        QTest::newRow("other ids change nothing") << color_24(0, 0, 255) + chunk(0x0030, u16(100)) << Rgba4f{0, 0, 1, 1}
                                                  << QStringLiteral("RGB(0.00, 0.00, 1.00)");
    }
    void diffuse_colour_forms() {
        QFETCH(QByteArray, colours);
        QFETCH(Rgba4f, face);
        QFETCH(QString, diffuse_line);
        const ThreeDsRead r = read_with_materials(material(material_name("M") + diffuse(colours)));
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->face_colors.size(), size_t(1));
        const Rgba4f& got = r.model->face_colors.front();
        for (int c = 0; c < 4; ++c) {
            // A NaN is unequal to itself under ==, so it gets a check of its own; its sign is not
            // looked at.
            if (std::isnan(face[size_t(c)]))
                QVERIFY(std::isnan(got[size_t(c)]));
            else
                QCOMPARE(got[size_t(c)], face[size_t(c)]);
        }
        // One diffuse line is expected even where the chunk holds several colours, so the line is
        // about the colour that was kept, not about each one read.
        QCOMPARE(material_lines(r.lines), (QStringList{QStringLiteral("[3D Viewer] Материал: 'M'"),
                                                      QStringLiteral("[3D Viewer] Diffuse 'M': ") + diffuse_line}));
    }

    void which_entry_is_stored_data() {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<Rgba4f>("face");
        QTest::addColumn<QStringList>("lines");
        const QString named_m = QStringLiteral("[3D Viewer] Материал: 'M'");
        const QString red_m = QStringLiteral("[3D Viewer] Diffuse 'M': RGB(1.00, 0.00, 0.00)");
        // The name line still comes first and the diffuse line knows the name, so the printing
        // cannot follow the order of the chunks.
        QTest::newRow("diffuse before the name") << material(diffuse(color_24(255, 0, 0)) + material_name("M"))
                                                 << Rgba4f{1, 0, 0, 1} << QStringList{named_m, red_m};
        // A diffuse chunk without a usable colour does not clear the one found before it.
        QTest::newRow("second diffuse unusable: first stays")
            << material(material_name("M") + diffuse(color_24(255, 0, 0)) + diffuse(chunk(0x0011, QByteArray(2, '\1'))))
            << Rgba4f{1, 0, 0, 1} << QStringList{named_m, red_m};
        QTest::newRow("last usable across two diffuse chunks")
            << material(material_name("M") + diffuse(color_24(0, 255, 0)) + diffuse(color_24(255, 0, 0)))
            << Rgba4f{1, 0, 0, 1} << QStringList{named_m, red_m};
        QTest::newRow("name only") << material(material_name("M")) << GREY << QStringList{named_m};
        QTest::newRow("only a byte colour of length 8")
            << material(material_name("M") + diffuse(chunk(0x0011, QByteArray(2, '\1')))) << GREY << QStringList{named_m};
        QTest::newRow("only a float colour of length 17")
            << material(material_name("M") + diffuse(chunk(0x0013, QByteArray(11, '\1')))) << GREY << QStringList{named_m};
        // Without a name there is nothing to store the colour under: no line is printed, and the
        // face stays grey.
        QTest::newRow("colour without a name") << material(diffuse(color_24(255, 0, 0))) << GREY << QStringList{};
        QTest::newRow("empty name") << material(material_name("") + diffuse(color_24(255, 0, 0))) << GREY
                                    << QStringList{QStringLiteral("[3D Viewer] Материал: ''")};
        // Each name is printed as it is met, but the colour is stored under the last one, N. The
        // face asks for M and finds nothing.
        QTest::newRow("two names: the second")
            << material(material_name("M") + material_name("N") + diffuse(color_24(255, 0, 0))) << GREY
            << QStringList{named_m, QStringLiteral("[3D Viewer] Материал: 'N'"),
                           QStringLiteral("[3D Viewer] Diffuse 'N': RGB(1.00, 0.00, 0.00)")};
        QTest::newRow("same name twice: the later")
            << material("M", 0, 255, 0) + material("M", 255, 0, 0) << Rgba4f{1, 0, 0, 1}
            << QStringList{named_m, QStringLiteral("[3D Viewer] Diffuse 'M': RGB(0.00, 1.00, 0.00)"), named_m, red_m};
        // An entry without a colour prints its name but does not erase the colour stored earlier
        // under that name.
        QTest::newRow("same name twice, the later without colour")
            << material("M", 255, 0, 0) + material(material_name("M")) << Rgba4f{1, 0, 0, 1}
            << QStringList{named_m, red_m, named_m};
        QTest::newRow("entry of length 6") << material({}) << GREY << QStringList{};
        // The zero length ends the walk of the entry, yet what was read before it is still stored.
        // The name behind it would otherwise have replaced M.
        QTest::newRow("zero length inside the entry, after name and colour")
            << material(material_name("M") + diffuse(color_24(255, 0, 0)) + chunk_declared(0xA000, 0, {})
                        + material_name("lost"))
            << Rgba4f{1, 0, 0, 1} << QStringList{named_m, red_m};
        // Here the zero length ends the colour walk alone. Blue is lost, while the entry goes on
        // to the name and to the second diffuse chunk.
        QTest::newRow("zero length in the diffuse chunk: the entry goes on")
            << material(diffuse(chunk_declared(0x0011, 0, {}) + color_24(0, 0, 255)) + material_name("M")
                        + diffuse(color_24(255, 0, 0)))
            << Rgba4f{1, 0, 0, 1} << QStringList{named_m, red_m};
        // Their colour chunks have the same form as the diffuse one. The blue comes last and would
        // win if the reader did not look at the id of the chunk around it.
        QTest::newRow("ambient and specular pass over")
            << material(material_name("M") + chunk(0xA010, color_24(0, 255, 0)) + diffuse(color_24(255, 0, 0))
                        + chunk(0xA030, color_24(0, 0, 255)))
            << Rgba4f{1, 0, 0, 1} << QStringList{named_m, red_m};
        QTest::newRow("case counts when matching") << material("m", 255, 0, 0) << GREY
                                                   << QStringList{QStringLiteral("[3D Viewer] Материал: 'm'"),
                                                                  QStringLiteral("[3D Viewer] Diffuse 'm': RGB(1.00, 0.00, 0.00)")};
    }
    void which_entry_is_stored() {
        QFETCH(QByteArray, entries);
        QFETCH(Rgba4f, face);
        const ThreeDsRead r = read_with_materials(entries);
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->face_colors, std::vector<Rgba4f>{face});
        QTEST(material_lines(r.lines), "lines");
    }

    void names_match_by_their_decoded_text() {
        // The same Windows-1251 bytes in the entry and the face list give the same text.
        const QByteArray cyrillic = QByteArray::fromHex("cac8d0cfc8d7");   // "КИРПИЧ"
        // Red in the result shows that the lookup matched; a name decoded differently on either
        // side would give grey.
        const ThreeDsRead r = read_with_materials(material(cyrillic, 255, 0, 0), cyrillic);
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{{1, 0, 0, 1}}));
        QVERIFY(r.lines.contains(QStringLiteral("[3D Viewer] Материал: 'КИРПИЧ'")));
    }

    void colour_walk_is_bounded_by_the_diffuse_chunk() {
        // The diffuse chunk's declared end reaches past the material entry's end, over a colour
        // chunk that follows the entry: the colour walk reads it, then the entry's walk ends.
        const QByteArray outside = color_24(0, 0, 255);
        const QByteArray inside = color_24(255, 0, 0);
        // The declared length is 6 + 9 + 9 = 24, but the chunk carries just the 9 bytes of the
        // red. The entry built around it measures the real bytes and so ends before the blue.
        const QByteArray wide_diffuse = chunk_declared(0xA020, quint32(6 + inside.size() + outside.size()), inside);
        const QByteArray entry = chunk(0xAFFF, material_name("M") + wide_diffuse);
        // The blue chunk has to follow the entry directly, since that is where the diffuse chunk's
        // declared length runs on to.
        const ThreeDsRead r = read_with_materials(entry + outside);
        QVERIFY2(r.model, qPrintable(r.error));
        QCOMPARE(r.model->face_colors, (std::vector<Rgba4f>{{0, 0, 1, 1}}));
    }
};

QTEST_GUILESS_MAIN(ThreeDsMaterialsTest)
#include "test_three_ds_materials.moc"
