// The model files of elements: selecting an archived model again in a .libx of 20,000 entries
// (one directory read, the copy reused), recolouring a 200,000-triangle 3DS, and one model step on a
// 10 MB model (stage, sync, supersede, invalidate) without the preview's own load, and the colour
// command's step in a folder library, read and written through the library's held folder.
#include "files/editor_temp_folder.h"
#include "models3d/three_ds_recolor.h"
#include "support/stdout_capture.h"
#include "support/three_ds_builder.h"
#include "support/workspace_fixture.h"
#include "support/zip_fixture.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

// The Guid and the Content value are relied on below: the benchmarks look the element up as "e1"
// and store its model as Content/model.3ds, so a change here has to be made there too.
QByteArray library_xml() {
    return QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\"><Items aType=\"0\">"
                             "<Item Guid=\"e1\" Caption=\"E\" Content=\"model.3ds\" /></Items></Body></Stg>\r\n");
}

// A .libx in its own temporary folder, loaded into a workspace. The folder is declared first and
// so destroyed last, after the workspace that was loaded from it. A failed setup ends the process,
// since timings over a half-made library would mean nothing.
struct ArchiveLibrary {
    QTemporaryDir dir;
    QString path;
    LibraryWorkspace workspace;
    xml::ElementPtr element;

    ArchiveLibrary(const QByteArray& model, qsizetype other_entries) {
        path = dir.filePath(QStringLiteral("big.libx"));
        // The filler entries are empty, so they lengthen the archive's directory without adding
        // content. With 20,000 of them the archive holds 20,002 entries, the library's XML and the
        // model coming last.
        QList<test::ZipFixtureEntry> entries = test::empty_entries(other_entries, "Content/other_");
        entries.append(test::utf8_entry(QStringLiteral("lib.xml"), library_xml()));
        entries.append(test::utf8_entry(QStringLiteral("Content/model.3ds"), model));
        if (!test::write_zip(path, entries) || !test::load_library_file(workspace, path))
            qFatal("could not make the archive library");
        element = workspace.guid_to_element().value(QStringLiteral("e1"));
    }
};

void BM_select_archived_model_again(benchmark::State& state) {
    ArchiveLibrary lib(test::three_ds::model_file(test::three_ds::triangle_object()), 20'000);
    test::StdoutCapture quiet;
    // This first call extracts the model outside the timed loop, so the loop measures only
    // repeated selections. The extracted copy has to stay until the loop ends, which is why the
    // cleanup comes last.
    if (lib.workspace._resolve_model_path(lib.element).isEmpty())
        qFatal("the model was not extracted");
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.workspace._resolve_model_path(lib.element));
    _cleanup_model_temp_dir();
}
BENCHMARK(BM_select_archived_model_again)->Unit(benchmark::kMillisecond);

void BM_recolor_200k_triangles(benchmark::State& state) {
    // One 3DS mesh holds at most 65,535 faces, so 200,000 triangles need at least four meshes,
    // here of 50,000 each. The input is never changed, so every round recolours the same bytes.
    const QByteArray model = test::three_ds::synthetic_model({.triangles = 200'000, .meshes = 4, .materials = 20});
    for (auto _ : state)
        benchmark::DoNotOptimize(_recolor_3ds_bytes(model, {10, 20, 30}));
    state.counters["bytes"] = double(model.size());
}
BENCHMARK(BM_recolor_200k_triangles)->Unit(benchmark::kMillisecond);

// Execute and undo alternate, each one model step over 10 MB.
void BM_model_step_10mb(benchmark::State& state) {
    // The two contents have equal length and differ in every byte, so a step forward and a step
    // back carry the same amount of data.
    const QByteArray before(10 * 1024 * 1024, 'a');
    const QByteArray after(10 * 1024 * 1024, 'b');
    ArchiveLibrary lib(before, 10);
    test::StdoutCapture quiet;
    const QString path = lib.workspace._resolve_model_path(lib.element);
    const auto command = lib.workspace._make_model_asset_command(
        lib.element, lib.workspace._get_source_meta_for_elem(lib.element), QStringLiteral("model.3ds"), path, before,
        after, QStringLiteral("step"));
    // Starts with execute, because undo needs a step that was made. The flag turns only after a
    // success, so the calls strictly alternate on the one command.
    bool forward = true;
    for (auto _ : state) {
        if (!(forward ? command->execute() : command->undo()))
            qFatal("the model step failed");
        forward = !forward;
    }
    // The steps leave local files listed as pending for the archive. They are deleted from disk
    // here, while the workspace still lists their paths.
    for (const auto& p : lib.workspace.pending_libx_files())
        QFile::remove(p.local_path);
    _cleanup_model_temp_dir();
}
BENCHMARK(BM_model_step_10mb)->Unit(benchmark::kMillisecond);

// A folder library's recolouring as the colour command makes it: the model read through the
// library's held folder, recoloured, and written back as one step; the colour alternates.
void BM_recolor_in_folder_library(benchmark::State& state) {
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("lib.xml"));
    QFile out(xml);
    // The Content folder has to exist before the model is opened below, since QFile creates a file
    // but not its parent folder. The conditions run in order, so nothing is written unless the
    // folder was made and the file opened.
    if (!QDir(dir.path()).mkpath(QStringLiteral("Content")) || !out.open(QIODevice::WriteOnly) ||
        out.write(library_xml()) != library_xml().size())
        qFatal("could not write the folder library");
    // QFile buffers its writes, so the file is closed before the workspace reads it by its path;
    // the model below is closed for the same reason.
    out.close();
    QFile model(dir.filePath(QStringLiteral("Content/model.3ds")));
    const QByteArray bytes = test::three_ds::synthetic_model({.triangles = 200'000, .meshes = 4, .materials = 20});
    if (!model.open(QIODevice::WriteOnly) || model.write(bytes) != bytes.size())
        qFatal("could not write the model");
    model.close();
    LibraryWorkspace workspace;
    if (!test::load_library_file(workspace, xml))
        qFatal("could not load the folder library");
    const xml::ElementPtr element = workspace.guid_to_element().value(QStringLiteral("e1"));
    const SourceMetaPtr meta = workspace._get_source_meta_for_elem(element);
    test::StdoutCapture quiet;
    int turn = 0;
    for (auto _ : state) {
        // Read anew each round, because the previous round's step rewrote the model. These bytes
        // are both the input of the recolouring and the command's earlier content, so the two
        // always agree.
        const LibraryWorkspace::StepModel read = workspace.read_step_model(element);
        if (!read.bytes)
            qFatal("the model was not read");
        // The red part is 0 on even turns and 10 on odd ones, so each round asks for a colour
        // other than the one just written.
        const RecolorResult recolored = _recolor_3ds_bytes(*read.bytes, {10 * (turn % 2), 20, 30});
        const auto command = workspace._make_model_asset_command(element, meta, QStringLiteral("model.3ds"), read.path,
                                                                 *read.bytes, recolored.recolored,
                                                                 QStringLiteral("Покраска модели"));
        if (!command->execute())
            qFatal("the recolouring step failed");
        ++turn;
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_recolor_in_folder_library)->Unit(benchmark::kMillisecond);

} // namespace
