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
// (level 1), and where the values agree as well (level 2), with the note shown for it. Each
// occurrence's group is worked out once, when its list first joins (an overview row's list keeps
// its groups when it leaves, for when it comes back); a mark is read off the few occurrences its
// element holds, and a value is read as its editor reads it only when a mark asks for it. So a
// list that joins or leaves costs what its own occurrences do, and the marks are those of one pass
// over all lists.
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

    // The list is held (shared, not copied) until it is removed. `row`, when given, is the overview
    // row whose occurrences the list is: the groups and values worked out for them are kept when
    // the list goes and taken up when the row's list joins again.
    void add_list(quint32 list, const QList<BulkEntry>& entries, const ParamRowDataPtr& row = nullptr) {
        add_lists({{list, &entries, row}});
    }
    // Several lists at once, the same as one after the other.
    struct Joining {
        quint32 list;
        const QList<BulkEntry>* entries;
        ParamRowDataPtr row;
    };
    void add_lists(const QList<Joining>& joining);
    void remove_list(quint32 list);
    // Every list goes; what was worked out for the rows stays.
    void remove_lists();
    // Everything goes, what was worked out for the rows as well: their tags or values have changed.
    void clear();

    // Level 0 and no note for an occurrence that shares its element's tag with none.
    int level(Place place) const;
    Mark mark(Place place) const;

private:
    using GroupKey = quint64;   // element number << 32 | tag key number
    static constexpr GroupKey NO_GROUP = ~GroupKey(0);
    static constexpr quint32 NO_VALUE = ~quint32(0);

    GroupKey group_key(const BulkEntry& e, const QString& stored_tag);

    struct List {
        QList<BulkEntry> entries;
        std::vector<GroupKey> keys;              // by position
        mutable std::vector<quint32> values;     // by position: NO_VALUE until a mark asks for it
        ParamRowDataPtr row;
    };
    QHash<quint32, List> lists_;
    // The lists of rows that left, by row, while the row is held elsewhere too.
    QHash<const ParamRowData*, List> left_;
    qsizetype left_looked_through_ = 8;
    void leave(List&& list);
    // Each element's occurrences that have a tag key, by element number: an element holds a few
    // dozen, so they are looked through rather than hashed.
    struct Slot {
        quint32 tag;
        Place place;
    };
    std::vector<std::vector<Slot>> by_element_;
    // The members of the occurrence's group, and those among them with its value.
    struct Counts {
        GroupKey key = NO_GROUP;
        quint32 value = NO_VALUE;
        int members = 0;
        int same_value = 0;
    };
    Counts counts(Place place) const;
    // The number of the occurrence's value key under its tag (what its editor reads it as).
    quint32 value_number(Place place) const;

    // Numbers for elements and tag keys, so that grouping hashes integers. Each element's Guid and
    // each tag text is looked up once.
    // By the node itself, which the entry holds: found without reading the node. The node is held
    // as well, so that its address names no other node while it is here, and the Guid it was
    // numbered with.
    struct Node {
        xml::ElementPtr held;
        QString guid;
        quint32 number;
    };
    // In the order first met; every row lists the elements in one order, so the node after the one
    // met last is mostly the next one met, and is found without a look-up.
    std::vector<Node> nodes_;
    QHash<const xml::Element*, quint32> node_index_;   // into nodes_
    size_t next_node_ = 0;
    quint32 element_number(const BulkEntry& e);
    QHash<QString, quint32> element_by_guid_;
    quint32 next_element_ = 0;
    TagKeyCache tag_keys_;
    // Per stored tag text: its tag key number (-1 for an empty key) and the text's own number; the
    // texts of many properties share their characters, so most are found by the text met last.
    struct TagText {
        qint64 key;
        quint32 text;
    };
    QHash<QString, TagText> tag_by_text_;
    QHash<QString, quint32> tag_by_key_;
    QList<QString> tag_key_texts_;   // by tag key number
    QString last_tag_;
    TagText last_tag_text_{-1, 0};
    bool has_last_tag_ = false;
    const TagText& tag_text(const QString& tag);

    // Value keys by number, and by the stored tag text's number and stored value of properties
    // whose tag alone decides their editor.
    mutable QList<QString> value_keys_;
    mutable QHash<QString, quint32> value_by_key_;
    mutable QHash<QPair<quint32, QString>, quint32> value_by_texts_;
};

} // namespace kolmo
