// STL and OBJ files into meshes: sniffing, merging, numbering, fans, dropped corners, compaction.
#include "app/error.h"
#include "models3d/mesh_import.h"
#include "support/file_bytes.h"
#include "support/test_locale.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace kolmo;
using kolmo::test::use_locale;

namespace {

using Vertices = std::vector<MeshVertex>;
using Faces = std::vector<MeshTriangle>;

// Numbering follows first use: the table first names its corners in the order 0, 1, 2 … 7, so a
// reader that numbers merged vertices as they appear gives back these same indices. Reordering the
// table breaks the exact checks on `vertices[1]` and `faces[1]`.
QByteArray cube_text_stl(const QByteArray& line_end = "\n", const QByteArray& lead = {}) {
    // 12 facets over the 8 corners of the unit cube.
    static const int tris[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                    {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 3, 7}, {0, 7, 4}};
    // Bit 0 of the corner number is x, bit 1 is y and bit 2 is z, so corner 5 becomes (1, 0, 1).
    auto corner = [](int i) { return MeshVertex{double(i & 1 ? 1 : 0), double(i & 2 ? 1 : 0), double(i & 4 ? 1 : 0)}; };
    QByteArray s = lead + "solid cube" + line_end;
    for (const auto& t : tris) {
        s += "  facet normal 0 0 0" + line_end + "    outer loop" + line_end;
        for (int c : t) {
            const MeshVertex v = corner(c);
            // Two blanks and a tab separate the numbers, so a reader must split on runs of mixed
            // white space.
            s += QByteArray("      vertex ") + QByteArray::number(v[0]) + "  " + QByteArray::number(v[1]) + "\t" +
                 QByteArray::number(v[2]) + line_end;
        }
        s += "    endloop" + line_end + "  endfacet" + line_end;
    }
    return s + "endsolid cube" + line_end;
}

// Layout is an 80-byte header, a 4-byte little-endian count, then 50 bytes per triangle. A
// negative `declared` writes the true count, while any other value lets the count disagree with
// the records. `cut` removes bytes from the very end.
QByteArray binary_stl(const std::vector<std::array<MeshVertex, 3>>& tris, QByteArray header = {}, int declared = -1,
                      int cut = 0) {
    // Pads a short header with blanks and truncates a long one, since the count must start at byte
    // 80.
    header.resize(80, ' ');
    QByteArray s = header;
    char n[4];
    qToLittleEndian<std::uint32_t>(std::uint32_t(declared < 0 ? int(tris.size()) : declared), n);
    s.append(n, 4);
    for (const auto& t : tris) {
        // The 12 zero bytes of the normal come first, then nine floats, then a zero 2-byte
        // attribute. Corner 2, axis 2 lands at 12 + 24 + 8 = 44 and ends at 48.
        QByteArray rec(50, '\0');
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                qToLittleEndian<float>(float(t[c][a]), rec.data() + 12 + 12 * c + 4 * a);
        s += rec;
    }
    s.chop(cut);
    return s;
}

// Turns a thrown `Error` into its message, and no throw into an empty string, so tests can check
// both outcomes with one value. Other exception types pass through.
QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Qt Test runs each slot whose name has a `_data` partner once per row of that partner, and QFETCH
// picks the columns by name and type. Slots without a partner run once.
class TestMeshImport : public QObject {
    Q_OBJECT

private slots:
    void text_stl_merges_equal_vertices_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("LF") << cube_text_stl();
        QTest::newRow("CR LF") << cube_text_stl("\r\n");
        QTest::newRow("CR") << cube_text_stl("\r");
        // The lead ends in a tab, so `solid` is neither on the first line nor at the start of its
        // own.
        QTest::newRow("blank lines first") << cube_text_stl("\n", "\n  \n\t");
    }
    void text_stl_merges_equal_vertices() {
        QFETCH(QByteArray, data);
        const ImportedMesh mesh = _read_stl_mesh(data);
        QCOMPARE(mesh.vertices.size(), size_t(8));
        QCOMPARE(mesh.faces.size(), size_t(12));
        QCOMPARE(mesh.vertices[0], (MeshVertex{0, 0, 0}));
        QCOMPARE(mesh.vertices[1], (MeshVertex{1, 0, 0}));
        QCOMPARE(mesh.faces[1], (MeshTriangle{0, 2, 3}));
    }

    // Rebuilds the triangles from the text mesh and sends them through the binary layout. Exact
    // equality survives the narrowing to float because the coordinates are only 0 and 1.
    void binary_stl_gives_the_same_cube() {
        const ImportedMesh text = _read_stl_mesh(cube_text_stl());
        std::vector<std::array<MeshVertex, 3>> tris;
        for (const MeshTriangle& f : text.faces)
            tris.push_back({text.vertices[size_t(f[0])], text.vertices[size_t(f[1])], text.vertices[size_t(f[2])]});
        const ImportedMesh binary = _read_stl_mesh(binary_stl(tris));
        QCOMPARE(binary.vertices, text.vertices);
        QCOMPARE(binary.faces, text.faces);
        // Records past the count are not read; the last attribute word may be missing.
        QCOMPARE(_read_stl_mesh(binary_stl(tris, {}, 2)).faces.size(), size_t(2));
        // Cutting 2 bytes loses just the last attribute word. Cutting 3 also loses a byte of the
        // last z coordinate, which has to fail.
        QCOMPARE(_read_stl_mesh(binary_stl(tris, {}, -1, 2)).faces.size(), size_t(12));
        QVERIFY(!failure([&] { _read_stl_mesh(binary_stl(tris, {}, -1, 3)); }).isEmpty());
        // A count of 13 over 12 records promises 50 bytes that are not there.
        QVERIFY(!failure([&] { _read_stl_mesh(binary_stl(tris, {}, 13)); }).isEmpty());
        // 83 bytes is one short of the header and count together.
        QVERIFY(!failure([&] { _read_stl_mesh(QByteArray(83, 'x')); }).isEmpty());
    }

    void stl_reader_choice_data() {
        QTest::addColumn<QByteArray>("data");
        // A positive value is the expected face count, 0 expects the "no geometry" message, and -1
        // expects an error of whatever wording.
        QTest::addColumn<int>("faces");
        const std::vector<std::array<MeshVertex, 3>> one{{MeshVertex{0, 0, 0}, MeshVertex{1, 0, 0}, MeshVertex{0, 1, 0}}};
        // The explicit length 9 is needed because a plain C string would stop at the zero byte.
        QTest::newRow("binary with a solid header and a zero byte") << binary_stl(one, QByteArray("solid x\0y", 9)) << 1;
        QTest::newRow("binary whose solid header is all blanks") << binary_stl(one, "solid exported") << 1;
        QTest::newRow("capital SOLID is binary") << binary_stl(one, "SOLID") << 1;
        QTest::newRow("byte-order mark: binary") << QByteArray("\xEF\xBB\xBF") + cube_text_stl() << -1;
        // Here bytes 80 to 83 are the letters "soli", which as a little-endian count is about 1.77
        // billion triangles, far beyond the file's size.
        QTest::newRow("solid past 80 bytes: binary") << QByteArray(80, ' ') + cube_text_stl() << -1;
        // Vertex lines are taken in threes without any facet or loop lines around them: seven give
        // two triangles and the seventh is dropped.
        QTest::newRow("seven vertex lines") << QByteArray("solid\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                                          "vertex 1 1 0\nvertex 1 2 0\nvertex 2 2 0\nvertex 9 9 9\n") << 2;
        QTest::newRow("tab after the word is no vertex line") << QByteArray("solid\nvertex\t0 0 0\nvertex 0 0 0\n") << 0;
        QTest::newRow("no triangle") << QByteArray("solid\nvertex 1 2 3\n") << 0;
    }
    void stl_reader_choice() {
        QFETCH(QByteArray, data);
        QFETCH(int, faces);
        QString error;
        ImportedMesh mesh;
        // If the reader throws, `mesh` stays empty, so a row that expects faces fails on its
        // count.
        error = failure([&] { mesh = _read_stl_mesh(data); });
        if (faces > 0)
            QCOMPARE(int(mesh.faces.size()), faces);
        else if (faces == 0)
            QCOMPARE(error, QString::fromUtf8("STL файл не содержит геометрии"));
        else
            QVERIFY(!error.isEmpty());   // read as binary: the header's count does not fit
    }

    // Each row holds three vertex lines, hence one triangle. The second column is how many
    // distinct vertices remain after merging.
    void stl_numbers_data() {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("vertices");
        QTest::newRow("1, 1.0 and 1e0 are one") << QByteArray("vertex 1 0 0\nvertex 1.0 0 0\nvertex 1e0 0 0\n") << 1;
        QTest::newRow("0 and -0 are one") << QByteArray("vertex 0 0 0\nvertex -0 0 0\nvertex 0 -0.0 0\n") << 1;
        // NaN is unequal even to itself, so both NaN lines keep their own vertex.
        QTest::newRow("nan never merges") << QByteArray("vertex nan 0 0\nvertex nan 0 0\nvertex 0 0 0\n") << 3;
        // As floats both values would be 1, so two vertices show that merging compares at double
        // precision.
        QTest::newRow("beyond float precision: two") << QByteArray("vertex 1 0 0\nvertex 1.00000000001 0 0\nvertex 1 0 0\n") << 2;
        QTest::newRow("fourth number ignored") << QByteArray("vertex 1 2 3 4\nvertex 1 2 3\nvertex 1 2 3\n") << 1;
        // Lines beyond ASCII are read as text with the same rules.
        QTest::newRow("no-break space separates fields") << QByteArray("vertex 1 0 0\nvertex 1\xC2\xA0" "0 0\nvertex 1 0 0\n") << 1;
        // The literal is split because a hex escape swallows following hex digits: `\x1F0` would
        // be read as one character.
        QTest::newRow("U+001F separates fields") << QByteArray("vertex 1 0 0\nvertex 1\x1F" "0 0\nvertex 1 0 0\n") << 1;
        QTest::newRow("U+2028 and NEL end lines") << QByteArray("vertex 1 0 0\xE2\x80\xA8vertex 1 0 0\xC2\x85vertex 1 0 0") << 1;
        QTest::newRow("U+001D ends a line") << QByteArray("vertex 1 0 0\x1Dvertex 1 0 0\x1D  vertex 1 0 0\x1D") << 1;
        QTest::newRow("Cyrillic names around the vertices") << QByteArray("outer loop \xD0\xA8\xD0\xBA\xD0\xB0\xD1\x84\nvertex 1 0 0\n"
                                                                          "vertex 1 0 0 \xD0\xB2\nvertex 1 0 0\nendloop\n") << 1;
        QTest::newRow("signs and words") << QByteArray("vertex +1 -0 INF\nvertex 1 0 inf\nvertex 1 +0 Infinity\n") << 1;
    }
    // Parses under a locale whose decimal separator is a comma, where a locale-dependent number
    // parser would stop at the point in `1.0`.
    void stl_numbers() {
        QFETCH(QByteArray, lines);
        QFETCH(int, vertices);
        QVERIFY2(use_locale("ru_RU.UTF-8"), "no ru_RU.UTF-8 locale");   // a decimal comma locale changes nothing
        const ImportedMesh mesh = _read_stl_mesh("solid s\n" + lines);
        // The locale goes back before the comparisons, because a failing QCOMPARE returns at once
        // and would leave it set for later rows.
        QVERIFY(use_locale("C"));
        QCOMPARE(int(mesh.vertices.size()), vertices);
        QCOMPARE(mesh.faces.size(), size_t(1));
        // Negative zero compares equal to zero, so only the sign bit can reveal it in the stored
        // coordinate.
        QVERIFY(!std::signbit(mesh.vertices[0][0]));
    }

    // `shown` is the offending line with its outer white space removed, no-break space included,
    // and everything inside it unchanged.
    void stl_bad_vertex_lines_fail_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal comma") << QByteArray("  vertex 1,5 0 0\t") << QStringLiteral("vertex 1,5 0 0");
        QTest::newRow("two numbers") << QByteArray("vertex 1 0") << QStringLiteral("vertex 1 0");
        QTest::newRow("doubled sign") << QByteArray("vertex ++1 0 0") << QStringLiteral("vertex ++1 0 0");
        QTest::newRow("Arabic-Indic digit") << QByteArray("vertex 1 0 \xD9\xA3") << QString::fromUtf8("vertex 1 0 \xD9\xA3");
        QTest::newRow("no-break space kept out") << QByteArray("\xC2\xA0vertex 1 x 0") << QStringLiteral("vertex 1 x 0");
    }
    // Two good vertex lines follow the bad one, so the reader must reject the file instead of
    // skipping the line.
    void stl_bad_vertex_lines_fail() {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        const QString error = failure([&] { _read_stl_mesh("solid\n" + line + "\nvertex 0 0 0\nvertex 1 1 1\n"); });
        QCOMPARE(error, QStringLiteral("Некорректная вершина STL: ") + shown);
    }

    void obj_faces_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Vertices>("vertices");
        QTest::addColumn<Faces>("faces");
        const QByteArray four = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
        const Vertices square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        // A fan joins the first corner to each following pair: 1 2 3 4 gives (1, 2, 3) and (1, 3,
        // 4), stored from zero.
        QTest::newRow("quad fans") << four + "f 1 2 3 4\n" << square << Faces{{0, 1, 2}, {0, 2, 3}};
        QTest::newRow("texture and normal numbers") << four + "f 1/1/1 2/x/2 3//3 4/\n" << square << Faces{{0, 1, 2}, {0, 2, 3}};
        // Negative numbers count back from the latest vertex: with four read, -3 is vertex 2.
        // Vertex 1 is then unused and dropped, which shifts the rest down to 0, 1, 2.
        QTest::newRow("negative numbers") << four + "f -3 -2 -1\n" << Vertices{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}} << Faces{{0, 1, 2}};
        // Vertices 3, 4 and 5 survive as 0, 1 and 2 in file order, not in order of use, so `f 5 3
        // 4` becomes {2, 0, 1}.
        QTest::newRow("compaction keeps file order") << QByteArray("v 1 1 1\nv 2 2 2\nv 3 3 3\nv 4 4 4\nv 5 5 5\nf 5 3 4\n")
                                                     << Vertices{{3, 3, 3}, {4, 4, 4}, {5, 5, 5}} << Faces{{2, 0, 1}};
        // The bad corner keeps its place in the fan: (1, 2, 3) stays, while (1, 3, 99) and (1, 99,
        // 4) go. Number 0 is out of range too, as numbering starts at 1.
        QTest::newRow("out of range drops its triangles only") << four + "f 1 2 3 99 4\nf 0 1 2\n"
                                                               << Vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}} << Faces{{0, 1, 2}};
        QTest::newRow("huge number is out of range") << four + "f 1 2 3 99999999999999999999999\n"
                                                     << Vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}} << Faces{{0, 1, 2}};
        // Unlike an out-of-range number, `2.0` leaves the corner list before the fan is built, so
        // 1 3 4 still make a triangle.
        QTest::newRow("a non-integer corner is skipped") << four + "f 2.0 1 3 4\n" << Vertices{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}
                                                         << Faces{{0, 1, 2}};
        // Numbers are checked against the vertices read so far, so the first face finds none and
        // is dropped.
        QTest::newRow("faces before their vertices") << "f 1 2 3\n" + four + "f 4 3 2\n"
                                                     << Vertices{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}} << Faces{{2, 1, 0}};
        QTest::newRow("hash after fields is a skipped corner") << four + "f 1 2 # 3\n" << Vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}
                                                               << Faces{{0, 1, 2}};
        // The two unreadable vertices take no number, so `f 1 2 3` means the first, fourth and
        // fifth `v` lines.
        QTest::newRow("bad vertex shifts numbering") << QByteArray("v 0 0 0\nv 1,5 0 0\nv 1 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n")
                                                     << Vertices{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}} << Faces{{0, 1, 2}};
        // Record words are case-sensitive, so `V` and `F` are ignored. The degenerate face 1 1 1
        // and the repeated face are both kept.
        QTest::newRow("other records, CR and CR LF") << QByteArray("# c\r\n  # indented\rvt 1 1 1\rvn 0 0 1\rV 9 9 9\rv 0 0 0 1\r\nv 1 0 0 r g b\rv 0 1 0\r\nF 1 2 3\rf 1 1 1\nf 1 2 3\nf 1 2 3\n")
                                                     << Vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}} << Faces{{0, 0, 0}, {0, 1, 2}, {0, 1, 2}};
        // The mark sticks to the first `v`, so that line is no vertex record and (9, 9, 9) does
        // not take number 1.
        QTest::newRow("byte-order mark hides the first record") << "\xEF\xBB\xBFv 9 9 9\n" + four + "f 1 2 3\n"
                                                                << Vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}} << Faces{{0, 1, 2}};
        QTest::newRow("backslash continuation not joined") << four + "f 1 2 3 \\\n 4\n" << Vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}
                                                           << Faces{{0, 1, 2}};
    }
    void obj_faces() {
        QFETCH(QByteArray, data);
        QFETCH(Vertices, vertices);
        QFETCH(Faces, faces);
        const ImportedMesh mesh = _read_obj_mesh(data);
        QCOMPARE(mesh.vertices, vertices);
        QCOMPARE(mesh.faces, faces);
    }

    // A file with no usable triangle gives the same error whether it lacks vertices, faces, valid
    // numbers or a third corner.
    void obj_without_geometry_fails_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("vertices only") << QByteArray("v 0 0 0\nv 1 1 1\n");
        QTest::newRow("faces out of range") << QByteArray("v 0 0 0\nf 1 2 3\n");
        QTest::newRow("two corners") << QByteArray("v 0 0 0\nv 1 0 0\nf 1 2\n");
    }
    void obj_without_geometry_fails() {
        QFETCH(QByteArray, data);
        QCOMPARE(failure([&] { _read_obj_mesh(data); }),
                 QString::fromUtf8("OBJ файл не содержит геометрии (вершин или граней)"));
    }

    // Checks the output by size alone: 50 fixed bytes, 12 per vertex (three floats) and 8 per
    // face. The cube gives 50 + 96 + 96 = 242.
    void converters_write_a_temporary_3ds() {
        QTemporaryDir dir;
        const QString stl = dir.filePath("Part.STL");
        QVERIFY(test::write_file(stl, cube_text_stl()));
        const QString out = _convert_stl_to_3ds(stl, true);
        QCOMPARE(QFile(out).size(), 50 + 12 * 8 + 8 * 12);
        // The converted file outlives the call, so the caller has to delete it.
        QVERIFY(QFile::remove(out));
        const QString obj = dir.filePath("m.obj");
        QVERIFY(test::write_file(obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 7 7 7\nf 1 2 3\n"));
        const QString out2 = _convert_obj_to_3ds(obj, false);
        // Only three of the four vertices count, as the unused (7, 7, 7) is dropped before
        // writing: 50 + 36 + 8 = 94.
        QCOMPARE(QFile(out2).size(), 50 + 12 * 3 + 8);
        QVERIFY(QFile::remove(out2));
        QVERIFY(!failure([&] { _convert_obj_to_3ds(dir.filePath("none.obj"), false); }).isEmpty());
    }
};

// This main creates no application object, so tests added here cannot rely on one, for example for
// widgets.
QTEST_APPLESS_MAIN(TestMeshImport)
#include "test_mesh_import.moc"
