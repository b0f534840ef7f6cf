/*
 * Checks the small picture, the icon and the Russian description made from a value editor spec.
 * The pictures are examined pixel by pixel in slots 17 pixels wide: the glyph for the kind of
 * editor comes first, and combo and bool add a padlock in a second slot. The description tests
 * cover the same lock states in words.
 */
#include "params/editor_glyphs.h"

#include <QTest>

using namespace kolmo;

namespace {

using Lock = std::optional<bool>;

// Leaving out the lock means "not stated", which is a third state beside true and false.
KolmoValueEditorSpec spec(const char* kind, const QString& unit = {}, Lock locked = std::nullopt) {
    return KolmoValueEditorSpec(QString::fromLatin1(kind), {}, unit, locked);
}

// The padlock's colour: the most opaque pixel of the padlock slot, which starts at `left`.
QColor padlock_colour(const QImage& image, int left) {
    // Smoothed edges are partly transparent and would give a mixed colour, so the most opaque
    // pixel stands for the glyph. On a tie the first one found is kept, and an empty slot returns
    // full transparency. The image must reach at least to left + 17.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < left + 17; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha())
                best = c;
        }
    return best;
}

// One pixel that is not fully transparent is enough. As above, the slot has to lie inside the
// image.
bool slot_painted(const QImage& image, int left) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < left + 17; ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    return false;
}

} // namespace

class TestEditorGlyphs : public QObject {
    Q_OBJECT
private slots:
    // 17 is one slot and 34 is two: combo and bool are the kinds drawn with a padlock.
    void sizes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::newRow("string") << "string" << 17;
        QTest::newRow("float") << "float" << 17;
        QTest::newRow("int") << "int" << 17;
        QTest::newRow("combo") << "combo" << 34;
        QTest::newRow("bool") << "bool" << 34;
    }

    void sizes() {
        QFETCH(QString, kind);
        QFETCH(int, width);
        const KolmoValueEditorSpec s(kind);
        const QImage image = _kolmo_editor_image(s);
        QCOMPARE(image.size(), QSize(width, 16));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);   // transparent background
        QVERIFY(slot_painted(image, 0));
        const QIcon icon = _kolmo_editor_icon(s);
        QVERIFY(!icon.isNull());
        // The icon offers a single size, equal to the image, so it holds no scaled variants.
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(width, 16)});
    }

    void nothing_without_spec() {
        QVERIFY(_kolmo_editor_icon(std::nullopt).isNull());
        QVERIFY(_kolmo_editor_image(std::nullopt).isNull());
        // A null and an empty QString compare equal, so this asks for no text and does not tell
        // the two apart.
        QCOMPARE(_kolmo_editor_description(std::nullopt), QString());
    }

    void padlock_follows_effective_lock() {
        const QImage closed = _kolmo_editor_image(spec("combo", {}, true));
        const QImage unstated = _kolmo_editor_image(spec("combo"));
        const QImage open = _kolmo_editor_image(spec("combo", {}, false));
        // An unstated lock is drawn exactly like a closed one, which makes locked the default.
        QCOMPARE(closed, unstated);
        QVERIFY(closed != open);
        const QColor amber = padlock_colour(closed, 17);
        const QColor green = padlock_colour(open, 17);
        // rgb() leaves out the alpha, so opacity has to be checked separately before the colours
        // are compared.
        QCOMPARE(amber.alpha(), 255);
        QCOMPARE(green.alpha(), 255);
        QCOMPARE(amber.rgb(), QColor("#c7833f").rgb());
        QCOMPARE(green.rgb(), QColor("#3e9b68").rgb());
        // The list glyph is the same whatever the lock.
        QCOMPARE(closed.copy(0, 0, 17, 16), open.copy(0, 0, 17, 16));
        // The helper also works on the first slot, where it returns the colour of the list glyph.
        QCOMPARE(padlock_colour(closed, 0).rgb(), QColor("#4f8edc").rgb());
        // The unit changes nothing in the picture.
        QCOMPARE(_kolmo_editor_image(spec("float", "m", false)), _kolmo_editor_image(spec("float", {}, false)));
        QVERIFY(_kolmo_editor_image(spec("bool")).copy(0, 0, 17, 16) != closed.copy(0, 0, 17, 16));
    }

    void description_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("lock");   // -1 unstated, 0 false, 1 true
        QTest::addColumn<QString>("text");
        // The description names the lock for float and string as well, although their pictures
        // have no room for a padlock. The words "по умолчанию" appear when the lock is unstated.
        QTest::newRow("float unit") << "float" << "m" << -1
            << "Редактор KOLMO: float; единица: m; в KOLMO значение заблокировано по умолчанию.";
        QTest::newRow("combo open") << "combo" << "" << 0
            << "Редактор KOLMO: выпадающий список; в KOLMO значение разблокировано.";
        QTest::newRow("bool locked") << "bool" << "" << 1
            << "Редактор KOLMO: логическое значение (Да/Нет); в KOLMO значение заблокировано.";
        QTest::newRow("string") << "string" << "" << -1
            << "Редактор KOLMO: string; в KOLMO значение заблокировано по умолчанию.";
    }

    void description() {
        QFETCH(QString, kind);
        QFETCH(QString, unit);
        QFETCH(int, lock);
        QFETCH(QString, text);
        // Turns the column's number back into the optional lock: -1 becomes nullopt, 0 false and 1
        // true. The choice and the default value are passed for each kind, and the expected texts
        // show that neither is mentioned.
        const KolmoValueEditorSpec s = lock < 0
            ? KolmoValueEditorSpec(kind, {{"a", "A"}}, unit, std::nullopt, "a")
            : KolmoValueEditorSpec(kind, {{"a", "A"}}, unit, lock == 1, "a");
        QCOMPARE(_kolmo_editor_description(s), text);
    }
};

// Icons need a GUI application, which this macro creates before the tests run.
QTEST_MAIN(TestEditorGlyphs)
#include "test_editor_glyphs.moc"
