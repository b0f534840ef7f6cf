#pragma once
#include "library/shown_libraries.h"
#include "library/xml_element.h"
#include "workspace/library_workspace.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace kolmo::test {

// Puts libraries held in memory into the workspace through its own load (replace_libraries), one
// record per body: a single library opened alone from loaded_file_path (several share it), or,
// named, each body under its own file name. Every index is built afresh and the history cleared; a
// window over the workspace follows as it follows a load.
void adopt_libraries(LibraryWorkspace& workspace, const QList<xml::ElementPtr>& bodies,
                     const QString& loaded_file_path = QString());
void adopt_named_libraries(LibraryWorkspace& workspace, const QList<BodyWithName>& libraries);

// Makes `body` the one loaded library's without building an index or telling a view: for tests
// that make a window's rows by hand over a body of their own, so that the verbs find it loaded.
void hold_as_loaded(LibraryWorkspace& workspace, const xml::ElementPtr& body);

// Reads the library file into the workspace as opening it alone does (read_library, then
// replace_libraries); false (and the workspace unchanged) when it cannot be read.
bool load_library_file(LibraryWorkspace& workspace, const QString& path);

// The real workspace with a log of its re-indexes and a way to fail one, and the model steps' files
// kept in memory instead of on disk, with a way to fail their work.
class RecordingWorkspace : public LibraryWorkspace {
public:
    // Loads the library of body and maps every element below it to its logical parent.
    void map_tree(const xml::ElementPtr& body);
    xml::ElementPtr parent_of(const xml::ElementPtr& element) const { return _xml_parent_by_id().value(element->id()); }

    void _reindex_single_element(const xml::ElementPtr& element) override;
    void _reindex_elements(const QList<xml::ElementPtr>& elements) override;
    bool _apply_model_asset_command_state(const ModelAssetCommand& command, const std::optional<QByteArray>& desired,
                                          const std::optional<QByteArray>& expected) override;

    QList<quint64> reindexed;                                   // element ids, in call order
    bool index_parameters = true;                               // false: log only, the index stays as it is
    std::function<void(const xml::ElementPtr&)> reindex_hook;   // may throw to fail a re-index
    QHash<QString, QByteArray> model_files;                     // current model files by their path
    std::function<void()> model_hook;                           // may throw to fail the file work
    int model_writes = 0;
};

} // namespace kolmo::test
