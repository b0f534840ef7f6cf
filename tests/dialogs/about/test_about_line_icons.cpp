// The About box's line icons, read back pixel by pixel: size, transparency, colour, where the
// strokes fall, the unscaled stroke width and the drawings' symmetries.
#include "dialogs/about/about_line_icons.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <cmath>

using namespace kolmo;

namespace {

const QColor ACCENT(0, 102, 184);

QImage render(const QString& kind, int size, const QColor& accent = ACCENT) {
    return line_icon(accent, kind, size).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Alpha of the pixel that holds the design point (x, y) of the 18-unit square.
int alpha_at(const QImage& image, double x, double y) {
    const double scale = image.width() / 18.0;
    return qAlpha(image.pixel(int(std::floor(x * scale)), int(std::floor(y * scale))));
}

// The strongest alpha among the pixels touching the design point (a stroke on a pixel edge
// splits its ink between two).
int ink_near(const QImage& image, double x, double y) {
    const double scale = image.width() / 18.0;
    int best = 0;
    for (double dx : {-0.5, 0.0, 0.5})
        for (double dy : {-0.5, 0.0, 0.5}) {
            const int px = int(std::floor(x * scale + dx));
            const int py = int(std::floor(y * scale + dy));
            if (image.valid(px, py))
                best = std::max(best, qAlpha(image.pixel(px, py)));
        }
    return best;
}

int opaque_pixel_count(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

const QStringList KINDS = {QStringLiteral("spark"), QStringLiteral("eye"),   QStringLiteral("grid"),
                           QStringLiteral("cube"),  QStringLiteral("arrows"), QStringLiteral("link"),
                           QStringLiteral("heart"), QStringLiteral("external"), QStringLiteral("telegram")};

} // namespace

class AboutLineIconsTest : public QObject {
    Q_OBJECT

private slots:
    // A point on one of the kind's strokes, and one well away from every stroke (inside the closed
    // figures where there is one: nothing is filled).
    void strokes_and_gaps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QPointF>("on_stroke");
        QTest::addColumn<QPointF>("empty");
        const struct {
            const char* kind;
            QPointF on_stroke;
            QPointF empty;
        } points[] = {
            {"spark", {9, 4.5}, {9, 9}},         // a ray; the open centre
            {"eye", {9, 6.9}, {9, 9}},           // top of the pupil; inside it
            {"grid", {3, 5}, {5, 5}},            // left edge; a cell
            {"cube", {3, 9}, {9, 5.5}},          // left upright; the top face
            {"arrows", {9, 6}, {9, 9}},          // upper shaft; between the arrows
            {"link", {9, 9}, {9, 3.5}},          // the bar; above the rings
            {"heart", {2.5, 6.5}, {9, 9}},       // left lobe; inside
            {"external", {3, 11}, {5, 9}},       // square's left side; inside the square
            {"telegram", {9.75, 7.75}, {11, 10}} // fold line; inside the plane
        };
        for (int size : {15, 18, 36})
            for (const auto& p : points)
                QTest::addRow("%s %d", p.kind, size) << QString::fromLatin1(p.kind) << size << p.on_stroke << p.empty;
    }
    void strokes_and_gaps() {
        QFETCH(QString, kind);
        QFETCH(int, size);
        QFETCH(QPointF, on_stroke);
        QFETCH(QPointF, empty);
        const QIcon icon = line_icon(ACCENT, kind, size);
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(size, size)});
        const QImage image = render(kind, size);
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY2(ink_near(image, on_stroke.x(), on_stroke.y()) >= 128, "no stroke where the design has one");
        QCOMPARE(alpha_at(image, empty.x(), empty.y()), 0);
        for (QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
    }

    // Every inked pixel carries the accent colour given, nothing of any other colour.
    void strokes_take_the_accent_data() {
        QTest::addColumn<QColor>("accent");
        QTest::newRow("light accent") << QColor(0, 102, 184);
        QTest::newRow("dark accent") << QColor(86, 156, 214);
    }
    void strokes_take_the_accent() {
        QFETCH(QColor, accent);
        for (const QString& kind : KINDS) {
            const QImage image = render(kind, 18, accent);
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (qAlpha(p) < 64)
                        continue;
                    ++inked;
                    const bool close = std::abs(qRed(p) - accent.red()) <= 3 && std::abs(qGreen(p) - accent.green()) <= 3 &&
                                       std::abs(qBlue(p) - accent.blue()) <= 3;
                    QVERIFY2(close, qPrintable(kind + QStringLiteral(" has a foreign colour at %1,%2").arg(x).arg(y)));
                }
            QVERIFY2(inked > 10, qPrintable(kind));
        }
    }

    // The pen is cosmetic: across the grid's left edge the ink adds up to 1.35 pixels at every
    // size, while the figure itself moves with the scale.
    void stroke_width_does_not_scale_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("15") << 15;
        QTest::newRow("18") << 18;
        QTest::newRow("36") << 36;
    }
    void stroke_width_does_not_scale() {
        QFETCH(int, size);
        const QImage image = render(QStringLiteral("grid"), size);
        const double scale = size / 18.0;
        const int row = int(std::floor(9 * scale));
        double ink = 0;
        int heaviest_column = -1;
        int heaviest = 0;
        for (int x = 0; x < int(5 * scale); ++x) {
            const int a = qAlpha(image.pixel(x, row));
            ink += a / 255.0;
            if (a > heaviest) {
                heaviest = a;
                heaviest_column = x;
            }
        }
        QVERIFY2(std::abs(ink - 1.35) < 0.25, qPrintable(QString::number(ink)));
        QVERIFY(std::abs(heaviest_column + 0.5 - 3 * scale) <= 1.0);
    }

    // The comparison is exact: near misses draw nothing, at the size asked for.
    void unknown_kind_is_transparent_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << QString();
        QTest::newRow("capital") << QStringLiteral("Spark");
        QTest::newRow("all capitals") << QStringLiteral("EYE");
        QTest::newRow("leading space") << QStringLiteral(" heart");
        QTest::newRow("trailing space") << QStringLiteral("telegram ");
        QTest::newRow("unknown") << QStringLiteral("star");
    }
    void unknown_kind_is_transparent() {
        QFETCH(QString, kind);
        for (int size : {15, 18, 36}) {
            const QImage image = render(kind, size);
            QCOMPARE(image.size(), QSize(size, size));
            QCOMPARE(opaque_pixel_count(image), 0);
        }
    }

    void no_size_gives_an_empty_icon() {
        QVERIFY(line_icon(ACCENT, QStringLiteral("eye"), 0).isNull());
        QVERIFY(line_icon(ACCENT, QStringLiteral("eye"), -3).isNull());
    }

    // Each design's own symmetry about the centre (9, 9): a misplaced point or a wrong arc
    // angle breaks it.
    void drawings_are_symmetric_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("half_turn");   // false: mirrored left to right
        QTest::newRow("spark") << QStringLiteral("spark") << true;
        QTest::newRow("arrows") << QStringLiteral("arrows") << true;
        QTest::newRow("link") << QStringLiteral("link") << true;
        QTest::newRow("eye") << QStringLiteral("eye") << false;
        QTest::newRow("grid") << QStringLiteral("grid") << false;
        QTest::newRow("cube") << QStringLiteral("cube") << false;
        QTest::newRow("heart") << QStringLiteral("heart") << false;
    }
    void drawings_are_symmetric() {
        QFETCH(QString, kind);
        QFETCH(bool, half_turn);
        const QImage image = render(kind, 18);
        int worst = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
                const QPoint other = half_turn ? QPoint(17 - x, 17 - y) : QPoint(17 - x, y);
                worst = std::max(worst, std::abs(qAlpha(image.pixel(x, y)) - qAlpha(image.pixel(other))));
            }
        QVERIFY2(worst <= 48, qPrintable(QString::number(worst)));
    }

    // The link's rings are open towards each other: the left ring has no ink at its right side,
    // the right ring none at its left side, away from the bar.
    void link_rings_open_inwards() {
        const QImage image = render(QStringLiteral("link"), 36);
        // The left ring's ellipse at 330° (lower right, clear of the bar) lies in its gap; the
        // half-turn image of that point lies in the right ring's gap.
        const double a = 4, b = 3.5;
        const double angle = -30 * M_PI / 180;   // 330°, in the left ring's gap
        const double x = 6.5 + a * std::cos(angle), y = 9 - b * std::sin(angle);
        QCOMPARE(ink_near(image, x, y), 0);
        QCOMPARE(ink_near(image, 18 - x, 18 - y), 0);
        // The closed sides are drawn: the far left and far right of the figure.
        QVERIFY(ink_near(image, 2.5, 9) >= 128);
        QVERIFY(ink_near(image, 15.5, 9) >= 128);
    }
};

QTEST_MAIN(AboutLineIconsTest)
#include "test_about_line_icons.moc"
