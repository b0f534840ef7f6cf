/*
 * Table-driven checks of how an import header row is read: which column holds a field, and how a
 * parameter header splits into group, name and tag. Qt Test feeds the rows of each _data slot one
 * at a time to the slot of the same name. QFETCH reads the cells back by column name and type, so
 * both must agree between the two slots. The rows touch no files and share no state.
 */
#include "tables/import_headers.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;

// Qt must know this type before a QVariant can hold it, which addColumn and QFETCH rely on. The
// macro has to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(std::optional<qsizetype>)

class TestImportHeaders : public QObject {
    Q_OBJECT
private slots:
    void find_column_data() {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<std::optional<qsizetype>>("column");
        QTest::newRow("substring") << QStringList{"Код", "Наименование элемента", "Модель (3DS)"} << NAME_COLUMN_ALIASES
                                   << std::optional<qsizetype>(1);
        QTest::newRow("model by substring") << QStringList{"Код", "Наименование элемента", "Модель (3DS)"}
                                            << MODEL_COLUMN_ALIASES << std::optional<qsizetype>(2);
        QTest::newRow("lower-cased and trimmed") << QStringList{" NAME "} << NAME_COLUMN_ALIASES
                                                 << std::optional<qsizetype>(0);
        // Both headers would match: "Filename" lower-cased contains "name", which the row above
        // already finds. Position in the header list decides, so the result is 0.
        QTest::newRow("leftmost header wins") << QStringList{"Filename", "Наименование"} << NAME_COLUMN_ALIASES
                                              << std::optional<qsizetype>(0);
        // Each search is independent: a column found for one field is not used up, so the next row
        // finds the same header through another alias list.
        QTest::newRow("one header for two fields, path") << QStringList{"Путь к документу"} << PATH_COLUMN_ALIASES
                                                         << std::optional<qsizetype>(0);
        QTest::newRow("one header for two fields, documents")
            << QStringList{"Путь к документу"} << DOCUMENTS_COLUMN_ALIASES << std::optional<qsizetype>(0);
        QTest::newRow("units need the space") << QStringList{"ед.изм.", "Ед. изм."} << UNITS_COLUMN_ALIASES
                                              << std::optional<qsizetype>(1);
        QTest::newRow("byte-order mark in front") << QStringList{QString(QChar(0xFEFF)) + "Имя"} << NAME_COLUMN_ALIASES
                                                  << std::optional<qsizetype>(0);
        // No match is an empty optional, which stays distinct from column 0.
        QTest::newRow("none") << QStringList{"Код", "Цена"} << NAME_COLUMN_ALIASES << std::optional<qsizetype>();
        QTest::newRow("empty list") << QStringList{} << NAME_COLUMN_ALIASES << std::optional<qsizetype>();
    }
    void find_column() {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, aliases);
        QFETCH(std::optional<qsizetype>, column);
        QCOMPARE(_find_column(headers, aliases), column);
    }

    void param_header_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        const QString misc = QStringLiteral("Разное");
        QTest::newRow("full") << "Габариты|Длина[[length]]" << "Габариты" << "Длина" << "length";
        // Group and name lose their outer blanks, but the tag is kept exactly as written between
        // the brackets.
        QTest::newRow("blanks") << "Габариты  |  Длина  [[ length ]]" << "Габариты" << "Длина" << " length ";
        QTest::newRow("no group") << "Длина[[length]]" << misc << "Длина" << "length";
        QTest::newRow("empty group") << "|Длина" << misc << "Длина" << "";
        QTest::newRow("empty name") << "Габариты|" << "Габариты" << "" << "";
        QTest::newRow("second bar stays") << "A|B|C" << "A" << "B|C" << "";
        // The tag has to be cut off before the text is split at the bar; otherwise the group here
        // would be "Размеры[[x".
        QTest::newRow("bar inside the tag") << "Размеры[[x|y]]" << misc << "Размеры" << "x|y";
        QTest::newRow("tag alone") << "[[length]]" << misc << "" << "length";
        QTest::newRow("empty tag") << "Габариты|Длина[[]]" << "Габариты" << "Длина" << "";
        QTest::newRow("unclosed") << "Габариты|Длина[[length" << "Габариты" << "Длина[[length" << "";
        // Here "]]" does occur, but ahead of "[[": the name ends at "[[" and the tag is empty. In
        // the row above there is no "]]", and the name keeps its brackets.
        QTest::newRow("closing first") << "Габариты|Длина]][[length" << "Габариты" << "Длина]]" << "";
        QTest::newRow("tail ignored") << "Габариты|Длина[[a]]хвост[[b]]" << "Габариты" << "Длина" << "a";
        QTest::newRow("plain") << "Длина" << misc << "Длина" << "";
        QTest::newRow("byte-order mark kept in the group")
            << QString(QString(QChar(0xFEFF)) + "Г|Д") << QString(QString(QChar(0xFEFF)) + "Г") << "Д" << "";
    }
    void param_header() {
        QFETCH(QString, header);
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, tag);
        QCOMPARE(_parse_param_header(header), (ParsedParamHeader{group, name, tag}));
    }
};

QTEST_GUILESS_MAIN(TestImportHeaders)
#include "test_import_headers.moc"
