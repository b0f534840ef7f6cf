/*
 * Checks how archive entry names are brought back to Cyrillic, and the code page tables this rests
 * on. The table rows encode a name to raw bytes in one code page; the test turns them into the
 * stored text, by code page 437 or, when flagged, by UTF-8, and hands that to repaired_entry_name.
 * Each row then expects a name and says whether the change is recorded in the corrections.
 */
#include "library/code_pages.h"
#include "library/entry_name_repair.h"

#include <QTest>

using namespace kolmo;

namespace {
QString cp437_reading(const QByteArray& raw) { return *decode_code_page(CodePage::Cp437, raw); }
// Dereferenced unchecked, so s must hold only characters that the code page has.
QByteArray in_code_page(CodePage cp, const QString& s) { return *encode_code_page(cp, s); }
} // namespace

class TestEntryNameRepair : public QObject {
    Q_OBJECT
private slots:
    void code_pages_round_trip_and_stay_strict() {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // These three give all 256 bytes a character and take each back to the same byte. 1251 is
        // left out because of its gap, tested below.
        for (CodePage cp : {CodePage::Cp437, CodePage::Cp866, CodePage::Latin1}) {
            const auto text = decode_code_page(cp, all);
            QVERIFY(text);
            QCOMPARE(encode_code_page(cp, *text), std::optional<QByteArray>(all));
        }
        // 0x98 has no character in 1251; a character outside a table cannot be encoded.
        QVERIFY(!decode_code_page(CodePage::Cp1251, QByteArray("\x98")));
        QCOMPARE(*decode_code_page(CodePage::Cp1251, QByteArray("\xC0\xFF")), QStringLiteral("Ая"));
        QVERIFY(!encode_code_page(CodePage::Latin1, QStringLiteral("Ā")));
        QVERIFY(!encode_code_page(CodePage::Cp866, QStringLiteral("é")));
        QCOMPARE(*decode_code_page(CodePage::Cp437, QByteArray("\x80\xFE")), QStringLiteral("Ç■"));
    }

    void repair_table_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("corrected");
        const QString name = QStringLiteral("Content/Шкаф.3ds");
        // Ш, к, а, ф are the bytes 98 AA A0 E4 in 866, which 437 shows as ÿ¬áΣ; that is the stored
        // text the repair starts from.
        QTest::newRow("cp866") << in_code_page(CodePage::Cp866, name) << false << name << true;
        const QString upper = QStringLiteral("Content/ШКАФ ЖЕЛТЫЙ.3DS");
        // Capitals in 1251 lie at C0 to DF, where 866 has only box-drawing characters, so the 866
        // reading gives no Cyrillic and 1251 is the one that fits.
        QTest::newRow("cp1251 capitals") << in_code_page(CodePage::Cp1251, upper) << false << upper << true;
        // Small 1251 letters already read as Cyrillic through 866 and keep that (wrong) reading.
        const QByteArray small = in_code_page(CodePage::Cp1251, QStringLiteral("тест.3ds"));
        // The bytes F2 E5 F1 F2 read through 866 as ЄхёЄ, which counts as a correction.
        QTest::newRow("cp1251 small misread") << small << false << *decode_code_page(CodePage::Cp866, small)
                                              << true;
        QTest::newRow("ascii") << QByteArray("Content/model.3ds") << false << QStringLiteral("Content/model.3ds")
                               << false;
        // Flagged names are UTF-8 and never touched, even when a pair would give Cyrillic.
        QTest::newRow("utf8 flag") << QStringLiteral("Content/Шкаф.3ds").toUtf8() << true
                                   << QStringLiteral("Content/Шкаф.3ds") << false;
        // Ç is byte 80 in 437, which is А in 866, so only the flag keeps this name as it is.
        QTest::newRow("utf8 flag latin") << QStringLiteral("Content/Ç.3ds").toUtf8() << true
                                         << QStringLiteral("Content/Ç.3ds") << false;
        // "сАБ" in 866 is E1 80 81, which is also valid UTF-8; without the flag it is not UTF-8.
        const QByteArray trap = in_code_page(CodePage::Cp866, QStringLiteral("сАБ.3ds"));
        // Guards the premise of the next row: no replacement character means the bytes really are
        // valid UTF-8.
        QVERIFY(!QString::fromUtf8(trap).contains(QChar::ReplacementCharacter));
        QTest::newRow("valid utf8 trap") << trap << false << QStringLiteral("сАБ.3ds") << true;
        // Western names with no Cyrillic reading under any pair stay as stored.
        QTest::newRow("no cyrillic") << QByteArray("\xB0\xB1.txt") << false << cp437_reading("\xB0\xB1.txt")
                                     << false;
    }

    void repair_table() {
        QFETCH(QByteArray, raw);
        QFETCH(bool, flag);
        QFETCH(QString, expected);
        QFETCH(bool, corrected);
        const QString stored = flag ? QString::fromUtf8(raw) : cp437_reading(raw);
        FilenameCorrections corrections;
        QCOMPARE(repaired_entry_name(stored, flag, corrections), expected);
        QCOMPARE(corrections.contains(stored), corrected);
        if (corrected)
            QCOMPARE(corrections.value(stored), expected);
        // The map starts empty for each row, so an unchanged name must leave no entry behind.
        QCOMPARE(corrections.size(), corrected ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestEntryNameRepair)
#include "test_entry_name_repair.moc"
