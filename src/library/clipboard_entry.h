#pragma once
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "library/xml_parent_map.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace kolmo {

// (model reference as written in the XML, bytes), or (relative path, bytes) inside a related folder.
using CopiedFile = std::pair<QString, QByteArray>;
using CopiedFiles = QList<CopiedFile>;

// A model's related folder (named like the model file, extension included): its files with paths
// that begin with the folder's own name, "/" between components.
struct CopiedFolder {
    QString reference;
    CopiedFiles files;
};
using CopiedFolders = QList<CopiedFolder>;

// One entry of a library's KRVT catalogue, detached from it.
struct KrvtTypeDefinition {
    QString title;
    xml::ElementPtr xml;
};
// Catalogue position (decimal text) -> definition, in insertion order.
using KrvtTypeDefinitions = QList<std::pair<QString, KrvtTypeDefinition>>;

// The self-contained copy of one element or folder: everything a paste needs travels in it as
// bytes and detached XML, never as paths into the source library (the source record is shared
// so the paste can tell whether it pastes back into the same library).
struct ClipboardEntry {
    xml::ElementPtr xml_element;
    SourceMetaPtr source_meta;
    CopiedFiles content_files;
    CopiedFolders content_folders;
    QStringList model_references;        // sorted by code point
    QStringList missing_content_files;   // sorted by code point
    QString item_type;                   // "folder" or "item"
    KrvtTypeDefinitions krvt_types;
};

// Builds clipboard entries of the loaded libraries. One builder serves one copy command: it opens
// each library archive once and indexes its entry names once, however many elements it copies.
// It only reads; its diagnostics are "[Copy] " console lines.
class ClipboardEntryBuilder {
public:
    ClipboardEntryBuilder(const QList<SourceMetaPtr>& sources, const XmlParentMap& parents,
                          const PendingArchiveFiles& pending);
    ~ClipboardEntryBuilder();
    ClipboardEntryBuilder(const ClipboardEntryBuilder&) = delete;
    ClipboardEntryBuilder& operator=(const ClipboardEntryBuilder&) = delete;

    // The entry of elem, or nothing when elem is null or its library cannot be identified.
    std::optional<ClipboardEntry> build(const xml::ElementPtr& elem, const QString& item_type);

private:
    struct Archive;
    Archive* archive_for(const SourceMeta& meta);
    void copy_from_archive(const SourceMeta& meta, const QStringList& references, ClipboardEntry& entry);
    void copy_from_folder(const SourceMeta& meta, const QStringList& references, ClipboardEntry& entry);

    const QList<SourceMetaPtr>& sources_;
    const XmlParentMap& parents_;
    const PendingArchiveFiles& pending_;
    QHash<const SourceMeta*, std::shared_ptr<Archive>> archives_;
};

// The caption an entry's console lines and the copy report show: trimmed, "(без имени)" when blank.
QString copy_caption(const xml::ElementPtr& elem);

} // namespace kolmo
