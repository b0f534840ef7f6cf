#pragma once
#include "library/clipboard_entry.h"
#include "library/paste_names.h"
#include "library/xml_element.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace kolmo {

// (archive path "Content/…", bytes) of one file a paste adds to its target.
using PasteFile = std::pair<QString, QByteArray>;
// A pasted entry's model references (written and logical forms) -> the names they get in the target.
using EntryFileMapping = QHash<QString, QString>;

// Which files a paste adds under which names. No path occurs twice (compared without letter case),
// none was in the target before, and every assigned model name is reserved.
struct PasteFilePlan {
    QList<PasteFile> files_to_write;
    QList<PasteFile> folders_to_write;
    QList<int> folder_of_file;   // for each of folders_to_write, the related folder's number (0, 1, …)
    QHash<qsizetype, EntryFileMapping> entry_file_mappings;   // by position in the pasted entries
    int files_copied = 0;
    int files_renamed = 0;
    int folders_copied = 0;
    int files_unsafe = 0;   // model and folder files left out because their path could leave Content/
};

// Plans one entry: free names for its model references (a clashing one gets a numbered name and its
// related folder follows it), its model files and related-folder files. A file whose path could leave
// the target's Content folder is left out with a "[Paste] " console line and counted; a related
// folder none of whose files may be written gets no "[Paste] Папка: " line.
void plan_entry_files(PasteFilePlan& plan, PasteNames& names, qsizetype index, const ClipboardEntry& entry);

// Rewrites the Content, ModelFileName and <Content> references of el's subtree through the mapping.
void update_file_references(const xml::ElementPtr& el, const EntryFileMapping& mapping);

} // namespace kolmo
