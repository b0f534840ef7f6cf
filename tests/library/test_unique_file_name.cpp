// Free model-file names for a paste: the numbering rules, letter case, long digit runs and the
// random fallback past 10000.
#include "library/unique_file_name.h"

#include <QRegularExpression>
#include <QtTest>

using namespace kolmo;

class TestUniqueFileName : public QObject {
    Q_OBJECT

private slots:
    // `taken` holds the names in use, `expected` the name a paste must get. The rows go from names
    // that need no change to those where the stem is hard to split.
    void numbering_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "model.3ds" << QStringList{} << "model.3ds";
        QTest::newRow("free keeps case") << "Model.3DS" << QStringList{"other.3ds"} << "Model.3DS";
        // The name is compared in lower case, but the result keeps the letters as they were given.
        QTest::newRow("taken in other case") << "Model.3DS" << QStringList{"model.3ds"} << "Model_1.3DS";
        QTest::newRow("second") << "model.3ds" << QStringList{"model.3ds", "model_1.3ds"} << "model_2.3ds";
        // A number already there is continued, 5 to 6, and no second suffix is added.
        QTest::newRow("continues number") << "model_5.3ds" << QStringList{"model_5.3ds"} << "model_6.3ds";
        QTest::newRow("continues past taken") << "model_5.3ds" << QStringList{"model_5.3ds", "model_6.3ds"}
                                              << "model_7.3ds";
        // The digits are read as a number, so the zeros in front are dropped: 007 + 1 gives 8.
        QTest::newRow("leading zeros") << "model_007.3ds" << QStringList{"model_007.3ds"} << "model_8.3ds";
        // Only the digits after the last underscore are counted up; the earlier "_1" is part of
        // the stem.
        QTest::newRow("last underscore") << "a_1_2.3ds" << QStringList{"a_1_2.3ds"} << "a_1_3.3ds";
        // "1a" is not all digits, so the whole stem is kept and gets a suffix of its own.
        QTest::newRow("not only digits") << "part_1a.3ds" << QStringList{"part_1a.3ds"} << "part_1a_1.3ds";
        // With nothing before the underscore there is no stem to number, so "_5" itself becomes
        // the stem.
        QTest::newRow("nothing before underscore") << "_5.3ds" << QStringList{"_5.3ds"} << "_5_1.3ds";
        QTest::newRow("no extension") << "model" << QStringList{"model"} << "model_1";
        QTest::newRow("folder part") << "sub/model.3ds" << QStringList{"sub/model.3ds"} << "sub/model_1.3ds";
        // The dot belongs to the folder, so the name has no extension and the number goes to the
        // very end.
        QTest::newRow("dot in folder only") << "sub.d/model" << QStringList{"sub.d/model"} << "sub.d/model_1";
        // A dot at the start opens the name and does not begin an extension.
        QTest::newRow("leading dot only") << ".3ds" << QStringList{".3ds"} << ".3ds_1";
        QTest::newRow("cyrillic case") << "Стул.3ds" << QStringList{"стул.3ds"} << "Стул_1.3ds";
        // The set must hold lower-case names. "Model.3ds" is never matched by the lower-cased
        // candidate, so the name passes as free.
        QTest::newRow("taken held in upper case") << "model.3ds" << QStringList{"Model.3ds"} << "model.3ds";
        // The digits are counted as text: a run far beyond any integer type.
        QTest::newRow("long digit run") << "m_99999999999999999999999999.3ds"
                                        << QStringList{"m_99999999999999999999999999.3ds"}
                                        << "m_100000000000000000000000000.3ds";
    }
    void numbering() {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        const QSet<QString> set(taken.begin(), taken.end());
        QCOMPARE(_generate_unique_filename(name, set), expected);
    }

    void random_fallback_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("numbered_taken");   // model_1 .. model_N taken besides the name
        // The next number would be 10001, which is past the limit, so the fallback applies at
        // once.
        QTest::newRow("start above limit") << "model_10000.3ds" << 0;
        QTest::newRow("all numbers taken") << "model.3ds" << 10000;
    }
    void random_fallback() {
        QFETCH(QString, name);
        QFETCH(int, numbered_taken);
        // Names are entered in lower case, as the function requires. With model_10001 taken as
        // well, simply counting one further would not give a free name.
        QSet<QString> taken{name.toLower(), QStringLiteral("model_10001.3ds")};
        for (int i = 1; i <= numbered_taken; ++i)
            taken.insert(QStringLiteral("model_%1.3ds").arg(i));
        const QString got = _generate_unique_filename(name, taken);
        // The random part takes the place of the number: model_10000 becomes "model_" and eight
        // hex digits, not "model_10000_" and more.
        QVERIFY2(QRegularExpression(QStringLiteral("^model_[0-9a-f]{8}\\.3ds$")).match(got).hasMatch(), qPrintable(got));
        QVERIFY(!taken.contains(got));
    }
};

QTEST_GUILESS_MAIN(TestUniqueFileName)
#include "test_unique_file_name.moc"
