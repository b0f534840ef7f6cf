#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace kolmo {

// Dense ids for texts (GUIDs; the parameter index also keeps its stored and normalised values so):
// the first text filed gets 0, the next 1, and so on; ids are never taken back, so a set of ids
// stays meaningful while its table lives.
class GuidTable {
public:
    int id_of(const QString& guid);            // creates the id on first sight
    int find(const QString& guid) const;       // -1 when the GUID has none
    const QString& guid(int id) const { return guids_[id]; }
    qsizetype size() const { return guids_.size(); }
    // Room for n texts in all, so that filing that many never grows the table.
    void reserve(qsizetype n);

private:
    // Open addressing over the texts: each slot holds a text's hash (high half) and id + 1 (low
    // half, 0 when free), so most probes that miss never touch the text itself.
    qsizetype slot_of(const QString& text, quint32 hash) const;
    void grow();

    QList<QString> guids_;
    std::vector<quint64> slots_;
};
using GuidTablePtr = std::shared_ptr<GuidTable>;

// Sorted distinct ids with room for one inline, so the many one-element sets of an index
// allocate nothing of their own.
class IdSet {
public:
    IdSet() = default;
    IdSet(const IdSet& o);
    IdSet(IdSet&& o) noexcept;
    IdSet& operator=(IdSet o) noexcept;
    ~IdSet();

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const int32_t* begin() const { return data(); }
    const int32_t* end() const { return data() + size_; }
    bool contains(int id) const;
    // Fast when ids come in rising order, as a build files them: that case stays inline.
    bool insert(int id) {
        if (size_ < cap_ && (size_ == 0 || id > data()[size_ - 1])) {
            data()[size_++] = id;
            return true;
        }
        return insert_elsewhere(id);
    }
    bool remove(int id);
    void clear() { size_ = 0; }
    void reserve(qsizetype n);
    // Rising ids known to be new and above every id held.
    void append_rising(int id) {
        if (size_ == cap_)
            grow(size_ + 1);
        data()[size_++] = id;
    }
    // Sorted distinct ids, merged in place from the back: no new block while there is room, and
    // the ids below the smallest new one stay where they are.
    void insert_sorted(const int32_t* b, const int32_t* e);

    bool operator==(const IdSet& o) const;

private:
    int32_t* data() { return cap_ <= 1 ? &one_ : heap_; }
    const int32_t* data() const { return cap_ <= 1 ? &one_ : heap_; }
    void grow(qsizetype at_least);
    bool insert_elsewhere(int id);

    int32_t size_ = 0;
    int32_t cap_ = 1;   // 1: the inline slot
    union {
        int32_t one_;
        int32_t* heap_;
    };
};

// A set of GUIDs held as ids of one table: the parameter index's sets share the index's table,
// and a set made from texts has one of its own. Answers in GUID texts, iterates in id order
// (the order the GUIDs were first filed: document order for a build). Sets of different tables
// compare and combine by their texts.
class GuidSet {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using reference = const QString&;
        using pointer = const QString*;
        const_iterator() = default;
        const_iterator(const GuidTable* table, const int32_t* at) : table_(table), at_(at) {}
        reference operator*() const { return table_->guid(*at_); }
        pointer operator->() const { return &table_->guid(*at_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++at_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }
        int id() const { return *at_; }

    private:
        const GuidTable* table_ = nullptr;
        const int32_t* at_ = nullptr;
    };
    using iterator = const_iterator;

    GuidSet() = default;
    GuidSet(std::initializer_list<QString> guids);
    explicit GuidSet(GuidTablePtr table) : table_(std::move(table)) {}

    qsizetype size() const { return ids_.size(); }
    bool isEmpty() const { return ids_.isEmpty(); }
    const_iterator begin() const { return {table_.get(), ids_.begin()}; }
    const_iterator end() const { return {table_.get(), ids_.end()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    bool contains(const QString& guid) const;
    bool contains(const GuidSet& o) const;   // every text of o
    bool insert(const QString& guid);
    bool remove(const QString& guid);
    void clear() { ids_.clear(); }
    void reserve(qsizetype n) { ids_.reserve(n); }
    GuidSet& unite(const GuidSet& o);
    bool intersects(const GuidSet& o) const;

    // The id side, for the index and the condition evaluation.
    const GuidTablePtr& table() const { return table_; }
    const IdSet& ids() const { return ids_; }
    // Takes the table when the set has none yet; false when it holds another one.
    bool adopt(const GuidTablePtr& table) { return table_ == table || adopt_other(table); }
    bool contains_id(int id) const { return ids_.contains(id); }
    bool insert_id(int id) { return ids_.insert(id); }
    // Bulk changes by id: the list is sorted and made distinct first, then one pass over the set.
    void insert_ids(std::vector<int>& ids);
    void remove_ids(std::vector<int>& ids);

    bool operator==(const GuidSet& o) const;
    bool operator==(const QSet<QString>& texts) const;   // the same texts

private:
    GuidTable& own_table();
    bool adopt_other(const GuidTablePtr& table);

    GuidTablePtr table_;
    IdSet ids_;
};

// The same set over another table of texts: the index's stored values.
using TextSet = GuidSet;

} // namespace kolmo
