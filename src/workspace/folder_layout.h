#pragma once
#include "app/progress_sink.h"
#include "library/organization_data.h"
#include "library/xml_element.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <optional>

namespace kolmo {

class LibraryWorkspace;
class UndoContext;

inline const QString NO_TARGET_FOLDER = QStringLiteral("Не выбрана целевая папка");

// A folder name from a value: \ / : * ? " < > | each become "_", then white space trimmed and
// trailing dots removed until neither changes the name; "unnamed" when nothing is left.
QString sanitize_folder_name(const QString& name);

// Finds or makes folders under a parent for one layout run. Every folder found or made is cached by
// (parent identity, name key), so a parent's children are scanned once per distinct name.
class FolderLookup {
public:
    FolderLookup(UndoContext& context, bool case_insensitive, bool create_folders)
        : context_(context), case_insensitive_(case_insensitive), create_folders_(create_folders) {}

    // The folder captioned folder_name (a sanitised name) among the first Items container's children,
    // else the direct children, of parent; made last in that container (created when missing) when
    // there is none and making is allowed; null otherwise. A made folder is entered in the parent map
    // before anything can move into it.
    xml::ElementPtr get_or_create_folder(const xml::ElementPtr& parent, const QString& folder_name);

private:
    QString key_of(const QString& name) const;
    xml::ElementPtr match(const xml::ElementPtr& container, const QString& key) const;

    UndoContext& context_;
    bool case_insensitive_;
    bool create_folders_;
    QHash<QPair<quint64, QString>, xml::ElementPtr> cache_;
};

// A new folder Item: Caption, then a new Guid, nothing else.
xml::ElementPtr new_folder_item(const QString& caption);

// What a layout run did, for its closing report.
struct FolderLayoutReport {
    int moved = 0;
    int already_in_place = 0;           // already directly in their destination: not moved
    int skipped = 0;                    // taken for folders, folder missing, or the move refused
    qsizetype left_without_param = 0;   // elements without a value left in place (action 0)
    qsizetype left = 0;                 // no longer in the document when the run began
    qsizetype target_left = 0;          // not moved: the target folder was no longer in the document
};

// "Перемещено элементов: N", then the already-in-place, skipped, left-in-place and left-the-document
// lines when not zero.
QString folder_layout_report_text(const FolderLayoutReport& report);

// Why the plan cannot run (no target chosen), checked before anything is shown or changed.
std::optional<QString> folder_layout_refusal(const OrganizationData& data);

// Elements and a target folder that left the document since the plan was made (deleted, their
// library closed or replaced) are counted and left alone: nothing is made for them.
// Moves the plan's elements into their folder chains below the target (simple mode: into the target),
// then the elements without a value as the plan's action says. Each move goes through the workspace;
// a refused one leaves the element where it is. No undo step is recorded, and the indexes are not
// brought along: LibraryWorkspace::apply_folder_layout runs this and then does.
// A plan that folder_layout_refusal refuses throws that text before any change. A failure part-way
// throws; the moves made so far stay. `progress` (when given) is asked to stop before every element
// of either pass and shown the position before each element of the first.
FolderLayoutReport run_folder_layout(const OrganizationData& data, LibraryWorkspace& workspace,
                                     ProgressSink* progress);

} // namespace kolmo
