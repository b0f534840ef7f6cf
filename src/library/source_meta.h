#pragma once
#include "files/held_folder.h"
#include "library/entry_name_repair.h"
#include "library/xml_element.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kolmo {

// What the file looked like on disk when the baseline was taken.
struct DiskSignature {
    qint64 size = 0;
    qint64 mtime_ns = 0;
    qint64 ctime_ns = 0;
    quint64 device = 0;   // which file: device and inode (zero on Windows)
    quint64 inode = 0;
    bool operator==(const DiskSignature&) const = default;
};

// The record of one loaded library, one per entry of the window's `sources`, in load order.
struct SourceMeta {
    QString path;                                  // as given to the reader
    QString filename;                              // last component of path
    bool is_libx = false;
    xml::ElementPtr stg_context;                   // detached copy of the library's StgContext, or null
    QString original_xml_name;                     // archive: repaired name of the XML entry; folder: filename
    std::optional<QByteArray> zip_comment;         // archive only; its own comment or the default one
    FilenameCorrections filename_corrections;      // archive only; empty for a folder library
    xml::ElementPtr body;                          // set by the caller of the reader
    qsizetype xml_size = 0;                        // bytes of its XML as last read or saved: the next save's room
    // Folder library only: the folder its XML was read in, held from the open; its Content is
    // written through it.
    std::optional<HeldFolder> _library_folder;

    // Save baseline; empty until it is first taken.
    std::optional<QString> _saved_caption;
    std::optional<qsizetype> _saved_item_count;
    std::optional<QString> _saved_body_signature;
    std::optional<DiskSignature> _disk_signature;

    // The body's signature as last worked out, with the element change count read before: while that
    // count has not moved, the signature still holds and need not be worked out again.
    struct WorkedOutSignature {
        quint64 changes = 0;
        quint64 body_id = 0;
        QString signature;
    };
    mutable std::optional<WorkedOutSignature> _worked_out_signature;
};

// Records are shared, so a lookup can hand one out and the caller may keep it while `sources` changes.
using SourceMetaPtr = std::shared_ptr<SourceMeta>;

} // namespace kolmo
