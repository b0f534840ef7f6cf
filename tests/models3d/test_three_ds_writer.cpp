// The minimal 3DS file: its exact layout, its limits, centring and the checked float conversion.
#include "app/error.h"
#include "models3d/three_ds_writer.h"
#include "support/three_ds_builder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace kolmo;
namespace b = kolmo::test::three_ds;

namespace {

// Takes any callable, so conversions, in-memory builds and file writes share one check. An empty
// result means that no Error was thrown.
QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Layout is checked in memory through _minimal_3ds_bytes; only the tests of _write_minimal_3ds can
// touch the disk.
class TestThreeDsWriter : public QObject {
    Q_OBJECT

    QTemporaryDir temp_;   // the system temporary folder of this test alone

private slots:
    // QTest runs this before the first test function, so the variable is set before any file is
    // written. On Unix, Qt takes its temporary folder from TMPDIR.
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(temp_.path())); }
    void one_triangle_byte_for_byte() {
        // 0.1 and 1e-3 have no exact binary form, so comparing them with float literals also
        // checks the rounding from double.
        const QByteArray out = _minimal_3ds_bytes({{0, 0, 0}, {1.5, -2, 3}, {0.1, 0, 1e-3}}, {{2, 0, 1}}, false);
        QCOMPARE(out.size(), 94);
        // Our builder spells the same layout chunk by chunk.
        const QByteArray expected = b::main_chunk(b::editor(b::mesh_object(
            "Object001", {{0, 0, 0}, {1.5f, -2, 3}, {0.1f, 0, 1e-3f}}, {{2, 0, 1}})));
        QCOMPARE(out, expected);
        // Little-endian ids and lengths: 94 for the main chunk, then 88 for the editor chunk,
        // which is 6 less because the outer header is not part of it.
        QCOMPARE(out.left(12), QByteArray("\x4D\x4D\x5E\x00\x00\x00\x3D\x3D\x58\x00\x00\x00", 12));
        // Offset 28 is three 6-byte headers plus "Object001" with its NUL. The 66 bytes are 6 of
        // header, 44 of vertices and 16 of faces.
        QCOMPARE(out.mid(28, 6), QByteArray("\x00\x41\x42\x00\x00\x00", 6));   // mesh chunk of 66 bytes
        // The indices keep the order 2, 0, 1 and are followed by a zero 16-bit word.
        QCOMPARE(out.right(8), QByteArray("\x02\x00\x00\x00\x01\x00\x00\x00", 8));
    }

    void chunk_header() {
        // The literal is split because a, b and c are hex digits and would be absorbed by the
        // preceding \x00 escape. The length 9 is the 6-byte header plus 3 bytes of payload.
        QCOMPARE(chunk(0x4110, "abc"), QByteArray("\x10\x41\x09\x00\x00\x00" "abc", 9));
    }

    void limits_data() {
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("faces");
        QTest::addColumn<QString>("message");
        // Counts are stored in 16 bits, so 65535 is the largest that fits and must still be
        // accepted.
        QTest::newRow("at the limits") << 65535 << 65535 << QString();
        QTest::newRow("one vertex more") << 65536 << 1 << "Модель слишком большая для 3DS: 65536 вершин, 1 граней (максимум 65535). Упростите модель перед импортом.";
        QTest::newRow("both too many") << 65536 << 70000 << "Модель слишком большая для 3DS: 65536 вершин, 70000 граней (максимум 65535). Упростите модель перед импортом.";
        QTest::newRow("one face more") << 3 << 65536 << "Модель слишком большая для 3DS: 3 вершин, 65536 граней (максимум 65535). Упростите модель перед импортом.";
    }
    void limits() {
        QFETCH(int, vertices);
        QFETCH(int, faces);
        QFETCH(QString, message);
        // Repeated vertices and triangles are enough, since only the counts matter; indices 0 to 2
        // stay valid even in the row with 3 vertices.
        std::vector<MeshVertex> v(size_t(vertices), MeshVertex{1, 2, 3});
        std::vector<MeshTriangle> f(size_t(faces), MeshTriangle{0, 1, 2});
        QByteArray out;
        QCOMPARE(failure([&] { out = _minimal_3ds_bytes(v, f, false); }), message);
        if (message.isEmpty()) {
            // 34 bytes up to the vertex chunk, then 8 + 65535 * 12 for vertices and 8 + 65535 * 8
            // for faces.
            QCOMPARE(out.size(), 1'310'750);
            // The vertex count follows the 34 leading bytes and the 6-byte header of its chunk.
            QCOMPARE(out.mid(40, 2), QByteArray("\xFF\xFF", 2));
        }
    }

    // The centre is the middle of the bounding box, not the mean of the vertices: x runs from 10
    // to 20, y from -4 to 0 and z from 0 to 1, so (15, -2, 0.5) is subtracted.
    void centring_moves_the_box_centre_to_the_origin() {
        const QByteArray out = _minimal_3ds_bytes({{10, -4, 0}, {20, 0, 1}, {15, -1, 0.25}}, {{0, 1, 2}}, true);
        QCOMPARE(out, _minimal_3ds_bytes({{-5, -2, -0.5}, {5, 2, 0.5}, {0, 1, -0.25}}, {{0, 1, 2}}, false));
        // The box is already symmetric about the origin, so centring must leave the bytes
        // unchanged.
        const std::vector<MeshVertex> centred{{-1, 0, 1}, {1, 2, -1}, {0, -2, 0}};
        QCOMPARE(_minimal_3ds_bytes(centred, {{0, 1, 2}}, true), _minimal_3ds_bytes(centred, {{0, 1, 2}}, false));
    }

    void single_precision_is_checked() {
        // Rounded to nearest after the subtraction, never before.
        const double fine = 1.0 + std::ldexp(1.0, -30);
        // Floats next to 1 are 2^-23 apart, so an excess of 2^-30 disappears on conversion and the
        // stored x, at offset 42 just after the vertex count, is exactly 1.
        const QByteArray out = _minimal_3ds_bytes({{fine, 0, 0}, {fine + 2, 0, 0}, {0, 0, 0}}, {{0, 1, 2}}, false);
        QCOMPARE(qFromLittleEndian<float>(out.constData() + 42), 1.0f);
        const double max = double(std::numeric_limits<float>::max());
        // The midpoint between the largest float, 2^128 - 2^104, and 2^128. Anything below it
        // rounds down to the largest float; the midpoint itself would round up to infinity and is
        // refused.
        const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
        QCOMPARE(checked_float(max), std::numeric_limits<float>::max());
        QCOMPARE(checked_float(std::nextafter(halfway, 0.0)), std::numeric_limits<float>::max());
        QCOMPARE(checked_float(-std::nextafter(halfway, 0.0)), -std::numeric_limits<float>::max());
        QVERIFY(failure([&] { checked_float(halfway); }).startsWith("Координата модели выходит за пределы диапазона 3DS"));
        QVERIFY(!failure([&] { checked_float(-1e300); }).isEmpty());
        // Only a finite value that overflows is refused. Infinity and NaN go through this
        // conversion unchanged.
        QVERIFY(std::isinf(checked_float(INFINITY)));
        QVERIFY(std::isnan(checked_float(NAN)));
        // Without centring infinities pass; centring refuses them and writes nothing.
        QCOMPARE(failure([] { _minimal_3ds_bytes({{INFINITY, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 1, 2}}, false); }), QString());
        QCOMPARE(failure([] { _write_minimal_3ds({{NAN, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 1, 2}}, true); }),
                 QString::fromUtf8("Модель содержит нечисловые координаты (inf или nan) и не может быть центрирована"));
        QVERIFY(!failure([] { _write_minimal_3ds({{1e300, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 1, 2}}, false); }).isEmpty());
    }

    // Identical input must still give different paths, so one result cannot overwrite another.
    void each_call_writes_its_own_file() {
        const QString a = _write_minimal_3ds({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, false);
        const QString b2 = _write_minimal_3ds({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, false);
        QVERIFY(a != b2);
        QVERIFY(a.endsWith(".3ds"));
        QCOMPARE(QFileInfo(a).size(), 94);
        // The successful removal also shows that the file exists at the returned path.
        QVERIFY(QFile::remove(a));
        QVERIFY(QFile::remove(b2));
    }
};

QTEST_APPLESS_MAIN(TestThreeDsWriter)
#include "test_three_ds_writer.moc"
