/*
 * Fills a workspace from libraries in memory or from a file, and provides a workspace that logs
 * its steps and can fail them. adopt_libraries, adopt_named_libraries and load_library_file end in
 * replace_libraries, while hold_as_loaded swaps the set directly. RecordingWorkspace runs a hook
 * first in its re-index and model file steps, so a step whose hook throws is neither logged nor
 * counted.
 */
#include "support/workspace_fixture.h"

#include "app/error.h"
#include "support/workspace_access.h"
#include "undo/model_asset_command.h"

#include <QSignalBlocker>

#include <exception>

namespace kolmo::test {

namespace {

// The reason a load clears the history with.
const QString LOADED = QStringLiteral("Загружена другая библиотека");

SourceMetaPtr memory_source(const xml::ElementPtr& body, const QString& path) {
    auto meta = std::make_shared<SourceMeta>();
    meta->path = path;
    meta->filename = path_file_name(path);
    // Goes by the extension alone, in either case: "x.LIBX" counts as an archive, "lib.xml" and an
    // empty path do not.
    meta->is_libx = path.endsWith(QStringLiteral(".libx"), Qt::CaseInsensitive);
    meta->original_xml_name = meta->filename;
    meta->body = body;
    return meta;
}

} // namespace

void adopt_libraries(LibraryWorkspace& workspace, const QList<xml::ElementPtr>& bodies, const QString& loaded_file_path) {
    LibrarySet set;
    set.loaded_file_path = loaded_file_path;
    // Two bodies adopted with "lib.xml" give two records with that same path.
    for (const xml::ElementPtr& body : bodies)
        set.sources.append(memory_source(body, loaded_file_path));
    workspace.replace_libraries(std::move(set), LOADED);
}

void adopt_named_libraries(LibraryWorkspace& workspace, const QList<BodyWithName>& libraries) {
    LibrarySet set;
    set.named = true;
    // The name serves as the record's path too, so its extension decides is_libx.
    for (const auto& [body, name] : libraries)
        set.sources.append(memory_source(body, name));
    workspace.replace_libraries(std::move(set), LOADED);
}

void hold_as_loaded(LibraryWorkspace& workspace, const xml::ElementPtr& body) {
    // Has to outlive the swap: signals the workspace emits meanwhile reach no view.
    const QSignalBlocker quiet(&workspace);
    access(workspace).swap_library_set({{memory_source(body, QStringLiteral("lib.xml"))}, false, QStringLiteral("lib.xml")});
}

bool load_library_file(LibraryWorkspace& workspace, const QString& path) {
    LibraryRead read;
    // Only the read is guarded, and the workspace is first touched after it, so a failed read
    // leaves the old libraries in place. An exception from replace_libraries passes on to the
    // caller.
    try {
        read = LibraryWorkspace::read_library(path);
    } catch (const std::exception&) {
        return false;
    }
    workspace.replace_libraries({{read.meta}, false, path}, LOADED);
    return true;
}

void RecordingWorkspace::map_tree(const xml::ElementPtr& body) { adopt_libraries(*this, {body}); }

void RecordingWorkspace::_reindex_single_element(const xml::ElementPtr& element) {
    if (reindex_hook)
        reindex_hook(element);
    reindexed.append(element->id());
    if (index_parameters)
        LibraryWorkspace::_reindex_single_element(element);
}

void RecordingWorkspace::_reindex_elements(const QList<xml::ElementPtr>& elements) {
    // As the batch contract says: one that fails does not stop the others; the first error passes on.
    std::exception_ptr first_error;
    // The elements whose hook did not throw, given to the base in one batch. With a, b, c and a
    // hook that fails on b, the log gains a and c, the base gets a and c, and b's error follows.
    QList<xml::ElementPtr> passed;
    for (const xml::ElementPtr& element : elements) {
        try {
            if (reindex_hook)
                reindex_hook(element);
            reindexed.append(element->id());
            passed.append(element);
        } catch (...) {
            if (!first_error)
                first_error = std::current_exception();
        }
    }
    if (index_parameters)
        LibraryWorkspace::_reindex_elements(passed);
    // Thrown after the base call, so the elements that passed are indexed by the time the caller
    // sees the error.
    if (first_error)
        std::rethrow_exception(first_error);
}

bool RecordingWorkspace::_apply_model_asset_command_state(const ModelAssetCommand& command,
                                                          const std::optional<QByteArray>& desired,
                                                          const std::optional<QByteArray>& expected) {
    if (model_hook)
        model_hook();
    if (!command.is_libx() && command.disk_path().isEmpty())
        throw Error(QStringLiteral("Не определён путь файла модели."));
    // Archive and disk models share one map, each under its own kind of path.
    const QString key = command.is_libx() ? command.archive_path() : command.disk_path();
    // nullopt stands for no file, which is not the same as a file with empty contents.
    const std::optional<QByteArray> current =
        model_files.contains(key) ? std::optional(model_files.value(key)) : std::nullopt;
    // Checked before anything is written: when "A" is expected and the map holds "B", this throws
    // and "B" stays.
    if (current != expected)
        throw Error(QStringLiteral("Файл модели изменился после этой операции. Отмена остановлена, чтобы не "
                                   "затереть более новые данные."));
    // A file already in the wanted state is a success but not a write, so model_writes stays as it
    // is.
    if (current == desired)
        return true;
    if (desired)
        model_files.insert(key, *desired);
    else
        model_files.remove(key);
    ++model_writes;
    return true;
}

} // namespace kolmo::test
