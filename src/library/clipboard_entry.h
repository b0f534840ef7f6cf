#pragma once
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "library/xml_parent_map.h"
#include "library/zip_reader.h"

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
    // Files that are there but were not read, as (model reference or related-folder path, why): a
    // link someone else may have laid, a folder that may not be entered, no regular file.
    QList<std::pair<QString, QString>> unread_content_files;
    QString item_type;                   // "folder" or "item"
    KrvtTypeDefinitions krvt_types;
};

// The most model and document bytes one copy holds; real libraries with their models stay far below.
inline constexpr qint64 COPY_TOTAL_LIMIT = qint64(2) << 30;
inline const QString COPY_TOO_LARGE =
    QStringLiteral("Файлы моделей и документов выбранных элементов занимают больше 2 ГиБ. Копирование остановлено, "
                   "буфер обмена не изменён.");

// Builds clipboard entries of the loaded libraries. One builder serves one copy command: it opens
// each library archive once and indexes its entry names once, however many elements it copies.
// It only reads; its diagnostics are "[Copy] " console lines. A model or document over
// MODEL_FILE_SIZE_LIMIT, or one that would take the copy's bytes past COPY_TOTAL_LIMIT, throws Error
// before it is read; an archive entry that does not unpack throws Error with the reader's reason.
class ClipboardEntryBuilder {
public:
    ClipboardEntryBuilder(const QList<SourceMetaPtr>& sources, const XmlParentMap& parents,
                          const PendingArchiveFiles& pending, qint64 total_limit = COPY_TOTAL_LIMIT);
    ~ClipboardEntryBuilder();
    ClipboardEntryBuilder(const ClipboardEntryBuilder&) = delete;
    ClipboardEntryBuilder& operator=(const ClipboardEntryBuilder&) = delete;

    // The entry of elem, or nothing when elem is null or its library cannot be identified.
    std::optional<ClipboardEntry> _copy_single_item(const xml::ElementPtr& elem, const QString& item_type);

private:
    struct Archive;
    Archive* archive_for(const SourceMeta& meta);
    void copy_from_archive(const SourceMeta& meta, const QStringList& references, ClipboardEntry& entry);
    void copy_from_folder(const SourceMeta& meta, const QStringList& references, ClipboardEntry& entry);
    QByteArray read_entry(zip::ZipReader& reader, qsizetype index);
    std::optional<QByteArray> read_file(const QString& path, const QString& name, ClipboardEntry& entry);
    void count(qint64 bytes);

    const QList<SourceMetaPtr>& sources_;
    const XmlParentMap& parents_;
    const PendingArchiveFiles& pending_;
    QHash<const SourceMeta*, std::shared_ptr<Archive>> archives_;
    qint64 total_limit_;
    qint64 copied_bytes_ = 0;
};

// The caption an entry's console lines and the copy report show: trimmed, "(без имени)" when blank.
QString copy_caption(const xml::ElementPtr& elem);

} // namespace kolmo
