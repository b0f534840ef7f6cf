// Shift and rotation of a 3DS model's vertices against exact single-precision figures, every other
// byte untouched, and the insertion-point dialog's box and slider numbers.
#include "app/error.h"
#include "models3d/model_transforms.h"
#include "models3d/three_ds_vertex_runs.h"
#include "support/three_ds_builder.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace kolmo;
using namespace kolmo::test::three_ds;

namespace {

// A model with two meshes, a local axis, materials and a connection-point object.
QByteArray model_of(const QList<Vec3>& points) {
    const QByteArray axis = local_axis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 3, 3});
    // The vertices of "a" come first in the file and the single vertex of "-pin" last, so with two
    // points given the pin is entry 2 of vertices_of.
    return model_file(material("M", 1, 2, 3) + object("a", trimesh(vertices(points) + faces({{0, 0, 0}}) + axis)) +
                      object("-pin", trimesh(vertices({{9, 9, 9}}))));
}

// Reads 12 bytes per vertex, three little-endian floats, at the offsets of the scan. A scan of the
// input also serves for the output, because shift and rotation keep the file's length and layout.
QList<Vec3> vertices_of(const QByteArray& data, const VertexScan& scan) {
    QList<Vec3> out;
    for (const VertexRun& run : scan.vert_chunks)
        for (int i = 0; i < run.count; ++i) {
            const char* at = data.constData() + run.offset + 12 * i;
            out.append({qFromLittleEndian<float>(at), qFromLittleEndian<float>(at + 4), qFromLittleEndian<float>(at + 8)});
        }
    return out;
}

// The bytes outside the vertex records are the input's.
bool same_outside_runs(const QByteArray& a, const QByteArray& b, const VertexScan& scan) {
    // Sizes are compared first, since the offsets of one scan are then applied to both copies.
    // Blanking the same runs with zeros in each leaves a difference only where a byte outside the
    // runs changed.
    if (a.size() != b.size())
        return false;
    QByteArray x = a, y = b;
    for (const VertexRun& run : scan.vert_chunks) {
        x.replace(run.offset, 12 * run.count, QByteArray(12 * run.count, 0));
        y.replace(run.offset, 12 * run.count, QByteArray(12 * run.count, 0));
    }
    return x == y;
}

} // namespace

class TestModelTransforms : public QObject {
    Q_OBJECT

private slots:
    void shift_subtracts_in_double() {
        const QByteArray raw = model_of({{1.5f, 2, 3}, {0.1f, 0, 0}});
        const VertexScan scan = scan_vertex_runs(raw, ScanCoordinates::Read);
        const QByteArray out = apply_shift_to_data(raw, scan.vert_chunks, 1, 0, 0);
        QCOMPARE(vertices_of(out, scan)[0], (Vec3{0.5f, 2, 3}));
        QCOMPARE(vertices_of(apply_shift_to_data(raw, scan.vert_chunks, 0, 0, -2), scan)[0], (Vec3{1.5f, 2, 5}));
        // 0.1f widened to double is about 0.1000000015, so taking the double 0.1 from it leaves
        // roughly 1.5e-9. Subtracting in single precision would give exactly 0, which the check
        // for a nonzero residue rules out.
        const float residue = vertices_of(apply_shift_to_data(raw, scan.vert_chunks, 0.1, 0, 0), scan)[1][0];
        QCOMPARE(residue, float(double(0.1f) - 0.1));
        QVERIFY(residue != 0.0f);
        QVERIFY(same_outside_runs(raw, out, scan));
        // The connection point moves with the rest; nothing accumulates between calls.
        QCOMPARE(vertices_of(out, scan)[2], (Vec3{8, 9, 9}));
        QCOMPARE(apply_shift_to_data(raw, scan.vert_chunks, 0, 0, 0), raw);
        QCOMPARE(apply_shift_to_data(raw, scan.vert_chunks, 1, 0, 0), out);
        QVERIFY(!QTest::currentTestFailed());
        // Subtracting -1e300 gives about 1e300, far past the largest float of about 3.4e38, so the
        // call has to throw instead of writing an infinity.
        QVERIFY_THROWS_EXCEPTION(Error, apply_shift_to_data(raw, scan.vert_chunks, -1e300, 0, 0));
    }

    void rotation_exact_figures_data() {
        QTest::addColumn<Vec3>("angles");
        QTest::addColumn<Vec3>("in");
        QTest::addColumn<Vec3>("expected");
        // The double cosine of 90 degrees is this small residue and not 0, because pi/2 has no
        // exact double. The quarter-turn rows expect it to survive unrounded.
        const float r = float(6.123233995736766e-17);
        QTest::newRow("Z 90") << Vec3{0, 0, 90} << Vec3{1, 0, 0} << Vec3{r, 1, 0};
        QTest::newRow("X 90") << Vec3{90, 0, 0} << Vec3{0, 1, 0} << Vec3{0, r, 1};
        QTest::newRow("X -90") << Vec3{-90, 0, 0} << Vec3{0, 1, 0} << Vec3{0, r, -1};
        QTest::newRow("Y 90") << Vec3{0, 90, 0} << Vec3{1, 0, 0} << Vec3{r, 0, -1};
        // Fixes the order of the turns. X first takes (1, 2, 3) to (1, -3, 2), then Y gives (2,
        // -3, -1); Y before X would end at (3, 1, 2).
        QTest::newRow("X then Y") << Vec3{90, 90, 0} << Vec3{1, 2, 3} << Vec3{2, -3, -1};
        QTest::newRow("Z 180") << Vec3{0, 0, 180} << Vec3{1, 2, 3} << Vec3{-1, -2, 3};
        QTest::newRow("X 30") << Vec3{30, 0, 0} << Vec3{0, 1, 0} << Vec3{0, 0.86602539f, 0.5f};
        // A full turn is not reduced to 0 degrees: the sine of 2 pi in double is about -2.4e-16,
        // and that residue lands in z.
        QTest::newRow("360 is not 0") << Vec3{360, 0, 0} << Vec3{0, 1, 0} << Vec3{0, 1, float(-2.4492935982947064e-16)};
        QTest::newRow("zero keeps, but not -0") << Vec3{0, 0, 0} << Vec3{-0.0f, 2, 3} << Vec3{0, 2, 3};
    }
    void rotation_exact_figures() {
        QFETCH(Vec3, angles);
        QFETCH(Vec3, in);
        QFETCH(Vec3, expected);
        const QByteArray raw = model_of({in});
        const VertexScan scan = scan_vertex_runs(raw, ScanCoordinates::CountOnly);
        const QByteArray out = apply_rotation(raw, scan.vert_chunks, angles[0], angles[1], angles[2]);
        const Vec3 got = vertices_of(out, scan)[0];
        for (int a = 0; a < 3; ++a) {
            // QCOMPARE on floats is relative, so an expected 0 matches nothing but a zero, and a
            // residue near 6e-17 cannot pass for one.
            QCOMPARE(got[a], expected[a]);
            // -0 and 0 compare equal, so the sign bit is checked apart: it may be set only where a
            // negative figure is expected.
            QVERIFY(!std::signbit(got[a]) || expected[a] < 0);
        }
        QVERIFY(same_outside_runs(raw, out, scan));
    }

    void rotation_to_seven_digits_and_nan() {
        const QByteArray raw = model_of({{1, 2, 3}, {NAN, 0, 0}});
        const VertexScan scan = scan_vertex_runs(raw, ScanCoordinates::CountOnly);
        const QList<Vec3> got = vertices_of(apply_rotation(raw, scan.vert_chunks, 10, 20, 30), scan);
        // The turns go X, Y, Z: (1, 2, 3) becomes about (1, 1.4487, 3.3017), then (2.0689, 1.4487,
        // 2.7606), then the figures here. The tolerance leaves room for a few float steps at this
        // size.
        QVERIFY(std::fabs(got[0][0] - 1.067425f) < 1e-6f);
        QVERIFY(std::fabs(got[0][1] - 2.289059f) < 1e-6f);
        QVERIFY(std::fabs(got[0][2] - 2.760581f) < 1e-6f);
        // Each output coordinate is a sum with a term from x, so one NaN on input spreads to all
        // three.
        QVERIFY(std::isnan(got[1][0]) && std::isnan(got[1][1]) && std::isnan(got[1][2]));
        // Every call starts from the bytes it is given.
        QCOMPARE(apply_rotation(raw, scan.vert_chunks, 45, 0, 0), apply_rotation(raw, scan.vert_chunks, 45, 0, 0));
    }

    void rotation_refuses_a_run_past_the_end() {
        const QByteArray raw = model_of({{1, 2, 3}});
        // The run starts 6 bytes before the end while one vertex needs 12, so the bounds check has
        // to throw before anything past the buffer is touched. An empty run list is no error and
        // returns the input.
        QVERIFY_THROWS_EXCEPTION(Error, apply_rotation(raw, {{raw.size() - 6, 1}}, 10, 0, 0));
        QCOMPARE(apply_rotation(raw, {}, 10, 0, 0), raw);
    }

    void matrices_sum_in_order() {
        const Mat3 a{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
        const Mat3 id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        QCOMPARE(mat_mul(a, id), a);
        QCOMPARE(mat_vec(a, {1, 0, -1}), (Vec3d{-2, -2, -2}));
        // -0 terms give +0: the sum starts from positive zero.
        QVERIFY(!std::signbit(mat_vec(id, {-0.0, 0, 0})[0]));
    }

    void box_and_slider_numbers_data() {
        QTest::addColumn<QList<Vec3>>("points");
        QTest::addColumn<double>("limit");
        // The limits in these rows equal the larger of the widest side and the coordinate farthest
        // from zero. Here the Z side of 4 wins; for 100..102 the side is 2 but the far coordinate
        // gives 102; for -5..10 the side of 15 beats 10.
        QTest::newRow("box 0..2, -1..1, 0..4") << QList<Vec3>{{0, -1, 0}, {2, 1, 4}} << 4.0;
        QTest::newRow("inside half") << QList<Vec3>{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}} << 1.0;
        QTest::newRow("extent 2 on X") << QList<Vec3>{{-1, 0, 0}, {1, 0.5f, 0.5f}} << 2.0;
        QTest::newRow("far along X") << QList<Vec3>{{100, 0, 0}, {102, 1, 1}} << 102.0;
        QTest::newRow("-5 to 10") << QList<Vec3>{{-5, 0, 0}, {10, 1, 1}} << 15.0;
    }
    void box_and_slider_numbers() {
        QFETCH(QList<Vec3>, points);
        QFETCH(double, limit);
        const QByteArray raw = model_file(mesh_object("a", points, {}));
        QCOMPARE(_model_box(scan_vertex_runs(raw, ScanCoordinates::Read)).slider_limit, limit);
    }

    void slider_positions_round_half_to_even() {
        QCOMPARE(_model_box(scan_vertex_runs(model_file(mesh_object("a", {{0, -1, 0}, {2, 1, 4}}, {})), ScanCoordinates::Read)).centre,
                 (Vec3d{1, 0, 2}));
        QCOMPARE(shift_slider_position(100, 250), 400);
        // 300 of 250 would be step 1200, so the position is held at the slider's end of 1000.
        QCOMPARE(shift_slider_position(300, 250), 1000);
        // These values fall exactly between two steps: 0.125 / 250 * 1000 is 0.5 and goes to 0,
        // 1.5 goes to 2, 2.5 goes to 2 and -2.5 to -2. Rounding halves away from zero would give
        // 1, 2, 3 and -3.
        QCOMPARE(shift_slider_position(0.125, 250), 0);
        QCOMPARE(shift_slider_position(0.375, 250), 2);
        QCOMPARE(shift_slider_position(0.625, 250), 2);
        QCOMPARE(shift_slider_position(-0.625, 250), -2);
        QCOMPARE(shift_slider_offset(1, 123.45678), 1 / 1000.0 * 123.45678);
    }
};

QTEST_APPLESS_MAIN(TestModelTransforms)
#include "test_model_transforms.moc"
