#pragma once
#include "library/clipboard_entry.h"
#include "library/xml_element.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace kolmo {

// The element clipboard: the entries of one copy with their model files, related folders and
// KRVT types merged. Lives in memory until the next copy that yields an entry replaces it whole.
struct CopyBuffer {
    QList<ClipboardEntry> entries;
    CopiedFiles all_content_files;        // one pair per model reference text, the first one seen
    CopiedFolders all_content_folders;    // likewise
    KrvtTypeDefinitions all_krvt_types;   // a later entry's definition replaces an earlier one in place
};

// Merges entries, in input order, into a copy buffer.
class CopyBufferMerge {
public:
    void add(ClipboardEntry entry);
    bool empty() const { return buffer_.entries.isEmpty(); }
    const CopyBuffer& buffer() const { return buffer_; }
    CopyBuffer take() { return std::move(buffer_); }

private:
    CopyBuffer buffer_;
    QSet<QString> files_;
    QSet<QString> folders_;
    QHash<QString, qsizetype> types_;
};

// The copy report: "Скопировано: <caption>" for one entry, else "Скопировано элементов: N", then the
// model-file, related-folder and KRVT counts that are not zero, then the closing sentence.
QString copy_report_text(const CopyBuffer& buffer, const QString& first_caption, const QString& closing);

// The number of elements below a folder Item at any depth: a child whose Content and ModelFileName
// attributes are both blank counts as a folder (its own count), any other as one element.
qsizetype _count_child_items(const xml::ElementPtr& el);

} // namespace kolmo
