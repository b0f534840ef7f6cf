// Undo and redo of a paste of 1,000 elements with their 4 KB model files into a library archive of
// 20,000 elements × 30 parameters (each with a 4 KB model), validation and backup included; the
// same steps when the files are already in the requested state; the memory size of a
// 20,000-element batch.
#include "files/library_backups.h"
#include "support/synthetic_library.h"
#include "support/workspace_fixture.h"
#include "undo/paste_elements_command.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kolmo;

constexpr int LIBRARY_ELEMENTS = 20000;
constexpr int PASTED = 1000;
constexpr int MODEL_BYTES = 4096;

QByteArray model_bytes(int i) {
    QByteArray data(MODEL_BYTES, Qt::Uninitialized);
    quint32 x = 2654435761u * quint32(i + 1);
    for (char& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0x3F);   // compressible a little, as real models are
    }
    return data;
}

// The loaded library and three commands over one batch: records and files, files alone, records alone.
struct PasteBench {
    QTemporaryDir dir;
    QString path;
    LibraryWorkspace workspace;
    std::shared_ptr<PasteElementsCommand> full, files, xml;
    std::shared_ptr<PasteElementsCommand> whole_library;   // every element as one record, for its size

    PasteBench() {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        test::SyntheticLibraryOptions o;
        o.elements = LIBRARY_ELEMENTS;
        o.parameters = 30;
        o.folders = 20;
        o.model_bytes = MODEL_BYTES;
        path = dir.filePath(QStringLiteral("Цель.libx"));
        if (!test::write_synthetic_libx(path, o) || !test::load_library_file(workspace, path))
            qFatal("could not make the library");
        const SourceMetaPtr meta = workspace.sources().first();
        const xml::ElementPtr container = meta->body->find(u"Items");
        QList<PasteRecord> items;
        QList<PasteAsset> assets;
        const QList<xml::ElementPtr>& all = workspace.all_items();
        for (int i = 0; i < PASTED; ++i) {
            xml::ElementPtr copy = all[i * (all.size() / PASTED)]->deepCopy();
            const QString model = QStringLiteral("paste_%1.3ds").arg(i);
            copy->set(QStringLiteral("Guid"), QStringLiteral("paste-%1").arg(i));
            copy->set(QStringLiteral("Content"), model);
            items.append({container, copy, container->childCount() + i, meta->body});
            assets.append({QStringLiteral("Content/") + model, model_bytes(i)});
        }
        full = make(items, assets);
        files = make({}, assets);
        xml = make(items, {});
        QList<PasteRecord> library;
        for (const xml::ElementPtr& element : all)
            library.append({element->parent(), element, 0, nullptr});
        whole_library = make(library, {});
        // The paste's own insertion: the batch and its files are in place.
        if (!full->execute())
            qFatal("%s", qPrintable(full->last_error()));
    }

    std::shared_ptr<PasteElementsCommand> make(QList<PasteRecord> items, QList<PasteAsset> assets) {
        return std::make_shared<PasteElementsCommand>(&workspace, std::move(items), QList<PasteRecord>{},
                                                      QList<PasteRecord>{}, std::move(assets), path, true,
                                                      QStringList{QStringLiteral("Источник.libx")}, QStringLiteral("Цель.libx"));
    }
    void drop_backups() const { QDir(_library_backup_directory(path)).removeRecursively(); }
};

PasteBench& bench() {
    static PasteBench b;
    return b;
}

void must(benchmark::State& state, const std::shared_ptr<PasteElementsCommand>& command, bool ok) {
    if (!ok)
        state.SkipWithError(qPrintable(command->last_error()));
}

void BM_PasteUndo(benchmark::State& state) {
    PasteBench& b = bench();
    for (auto _ : state) {
        must(state, b.full, b.full->undo());
        state.PauseTiming();
        must(state, b.full, b.full->execute());
        b.drop_backups();
        state.ResumeTiming();
    }
}

void BM_PasteRedo(benchmark::State& state) {
    PasteBench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        must(state, b.full, b.full->undo());
        b.drop_backups();
        state.ResumeTiming();
        must(state, b.full, b.full->execute());
    }
}

// The user already took the files out: the undo reads the archive's directory and writes nothing.
void BM_PasteUndoFilesAlreadyGone(benchmark::State& state) {
    PasteBench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        must(state, b.files, b.files->undo());
        state.ResumeTiming();
        must(state, b.full, b.full->undo());
        state.PauseTiming();
        must(state, b.xml, b.xml->execute());
        state.ResumeTiming();
    }
    b.full->_set_assets_present(true);
}

// The files are already back: the redo compares them and writes nothing.
void BM_PasteRedoFilesAlreadyThere(benchmark::State& state) {
    PasteBench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        must(state, b.xml, b.xml->undo());
        state.ResumeTiming();
        must(state, b.full, b.full->execute());
    }
}

void BM_PasteMemorySize(benchmark::State& state) {
    PasteBench& b = bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.whole_library->get_memory_size());
}

BENCHMARK(BM_PasteUndo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteRedo)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteUndoFilesAlreadyGone)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PasteRedoFilesAlreadyThere)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PasteMemorySize)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
