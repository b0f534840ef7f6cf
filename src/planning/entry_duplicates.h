#pragma once
#include "planning/bulk_overview_rows.h"
#include "params/tag_key_cache.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace kolmo {

// The occurrences that share an element (by Guid, else the node) and a tag key with another one,
// over lists of occurrences that come and go one list at a time: each such occurrence is marked
// (level 1), and where the values agree as well (level 2), with the note shown for it. A change
// works out again only the groups it touches; the marks are those of one pass over all lists.
class EntryDuplicates {
public:
    // An occurrence: its list and its position there.
    struct Place {
        quint32 list;
        quint32 position;
    };
    struct Mark {
        int level = 0;
        QString note;
    };

    // `entries` must stay as they are until the list is removed.
    void add_list(quint32 list, const QList<BulkEntry>& entries);
    void remove_list(quint32 list);
    void clear();

    // Level 0 and no note for an occurrence that shares its element's tag with none.
    const Mark& mark(Place place) const;

private:
    using GroupKey = quint64;   // element number << 32 | tag key number
    static constexpr GroupKey NO_GROUP = ~GroupKey(0);
    static quint64 packed(Place p) { return quint64(p.list) << 32 | p.position; }

    GroupKey group_key(const BulkEntry& e);
    // Marks every member of a group of two or more.
    void rework(const QList<Place>& members);
    const BulkEntry& entry(Place p) const;

    struct List {
        const QList<BulkEntry>* entries;
        std::vector<GroupKey> keys;   // by position
    };
    QHash<quint32, List> lists_;
    // Each element's occurrences that have a tag key, by element number: an element holds a few
    // dozen, so they are looked through rather than hashed.
    struct Slot {
        quint32 tag;
        Place place;
    };
    std::vector<std::vector<Slot>> by_element_;
    QHash<GroupKey, QList<Place>> shared_;    // groups of two or more: every member
    QHash<quint64, Mark> marks_;              // by packed place, members of shared groups only

    // Numbers for elements and tag keys, so that grouping hashes integers. Each element's Guid and
    // each tag text is looked up once.
    QHash<const xml::Element*, quint32> element_by_node_;
    QHash<QString, quint32> element_by_guid_;
    quint32 next_element_ = 0;
    TagKeyCache tag_keys_;
    // Tag key numbers by stored tag text (-1 for an empty key); the texts of many properties share
    // their characters, so most are found by the text met last.
    QHash<QString, qint64> tag_by_text_;
    QHash<QString, quint32> tag_by_key_;
    QString last_tag_;
    qint64 last_tag_key_ = -1;
    bool has_last_tag_ = false;
};

} // namespace kolmo
