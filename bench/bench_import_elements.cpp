// The element import over large tables: a 20,000-row CSV with 30 parameter columns read, turned
// into records and classified against 20,000 tagged elements (a tenth of the rows repeat an
// element's values, a tenth its name); the rules preview of those records with three levels.
#include "support/stdout_capture.h"
#include "tables/import_csv.h"
#include "tables/import_duplicates.h"
#include "tables/import_rows.h"
#include "tables/import_rules.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;
using namespace kolmo::tables;

constexpr int ROWS = 20000;
constexpr int PARAMS = 30;

// Values run from 0 to 996: element 2 with p = 3 gives (62 + 3) % 997 = 65. Both the elements and
// the table take their values from here, which is what lets a row repeat an element's values
// exactly.
QString value_of(int element, int p) { return QString::number((element * 31 + p) % 997); }

QList<xml::ElementPtr> existing_elements() {
    QList<xml::ElementPtr> items;
    for (int i = 0; i < ROWS; ++i) {
        auto item = xml::Element::create(QStringLiteral("Item"));
        // The index becomes eight hex digits padded with zeros, so element 255 starts with
        // 000000ff and no two elements share a Guid.
        item->set(QStringLiteral("Guid"), QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0')));
        item->set(QStringLiteral("Caption"), QStringLiteral("Элемент %1").arg(i));
        item->set(QStringLiteral("ModelFileName"), QStringLiteral("m%1.3ds").arg(i));
        auto props = item->sub(QStringLiteral("Properties"));
        for (int p = 0; p < PARAMS; ++p) {
            auto prop = props->sub(QStringLiteral("Property"));
            // Name and tag must be built as in the header of write_table, or the columns would no
            // longer line up with these properties.
            prop->set(QStringLiteral("Name"), QStringLiteral("Г%1|П%2").arg(p % 4).arg(p));
            prop->set(QStringLiteral("Value"), value_of(i, p));
            prop->set(QStringLiteral("Tag"), QStringLiteral("T%1").arg(p));
        }
        items << item;
    }
    return items;
}

QString write_table(const QTemporaryDir& dir) {
    QByteArray text = "Имя;Модель;Путь";
    // The second arg fills both places marked %2, so p = 5 gives the column Г1|П5[[T5]].
    for (int p = 0; p < PARAMS; ++p)
        text += QStringLiteral(";Г%1|П%2[[T%2]]").arg(p % 4).arg(p).toUtf8();
    text += "\n";
    for (int r = 0; r < ROWS; ++r) {
        // Row 11 takes the caption of element 11, while row 12 has a new name but, in the loop
        // below, the values of element 12.
        const QString name = r % 10 == 1 ? QStringLiteral("Элемент %1").arg(r) : QStringLiteral("Новый %1").arg(r);
        QString line = name + QStringLiteral(";m%1.3ds;Папка %2/Под %3").arg(r).arg(r % 50).arg(r % 7);
        // From row 1 on, the other rows hold numbers of 1000 and more, which value_of cannot
        // return, so they match no element by value.
        for (int p = 0; p < PARAMS; ++p)
            line += u';' + (r % 10 == 2 ? value_of(r, p) : QString::number(r * 1000 + p));
        text += line.toUtf8() + "\n";
    }
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        std::abort();
    return path;
}

void BM_ReadProcessClassify(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = write_table(dir);
    const QList<xml::ElementPtr> items = existing_elements();
    for (auto _ : state) {
        test::StdoutCapture quiet;   // the per-row console lines go to a file, as they would to a log
        // Index and records are made anew in each pass, so building the index is part of the
        // measured time and the count below covers one pass.
        ExistingElementIndex existing(items);
        QList<ImportedElementData> records;
        process_import_rows(read_import_csv(path), dir.path(), existing, records);
        quiet.finish();
        if (records.size() != ROWS)
            state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ReadProcessClassify)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RulesPreview(benchmark::State& state) {
    QList<ImportedElementData> records;
    for (int r = 0; r < ROWS; ++r) {
        ImportedElementData rec;
        rec.name = QStringLiteral("Элемент %1").arg(r);
        ImportParamGroup g{QStringLiteral("Г"), {}};
        g.entries.append({QStringLiteral("Материал"), QStringLiteral("M"), QStringLiteral("Материал %1").arg(r % 20)});
        g.entries.append({QStringLiteral("DN"), QStringLiteral("DN"), QString::number(r % 30)});
        // Every 50th record has no SDR entry, 400 of the 20,000, so the preview also meets records
        // that lack a value for one level.
        if (r % 50)
            g.entries.append({QStringLiteral("SDR"), QStringLiteral("SDR"), QString::number(r % 11)});
        // Filler entries bring a record to 30, or 29 without SDR; their tags T0 to T26 match none
        // of the levels.
        for (int p = 0; p < PARAMS - 3; ++p)
            g.entries.append({QStringLiteral("П%1").arg(p), QStringLiteral("T%1").arg(p), QString::number(p)});
        rec.custom_params = {g};
        records << rec;
    }
    // The first text of each pair is a tag used in the entries above. Material and DN repeat
    // together every 60 records, and with SDR every 660, so many records share the same three
    // values.
    const QList<QPair<QString, QString>> levels = {{"M", ""}, {"DN", "DN "}, {"SDR", "SDR "}};
    for (auto _ : state) {
        const RulesPreview preview = build_rules_preview(records, levels, tag_value_of);
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_RulesPreview)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
