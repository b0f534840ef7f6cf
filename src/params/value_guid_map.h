#pragma once
#include "params/guid_set.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kolmo {

// Normalised value -> GUIDs of one index bucket. Keys are ids of a table of normalised texts that
// the whole index shares (a map filled by texts alone has one of its own), so filing hashes
// integers, not texts; the readers answer in texts. The sets live in one open-addressing table
// keyed by value id; iteration follows the table's slots, which nothing relies on. Pointers and
// references to sets are good until the next insertion.
class ValueGuidMap {
public:
    class const_iterator {
    public:
        const_iterator() = default;
        const_iterator(const ValueGuidMap* map, size_t at) : map_(map), at_(at) { skip(); }
        const QString& key() const { return map_->values_->guid(map_->keys_[at_]); }
        int key_id() const { return map_->keys_[at_]; }
        const GuidSet& value() const { return map_->sets_[at_]; }
        const GuidSet& operator*() const { return map_->sets_[at_]; }
        const GuidSet* operator->() const { return &map_->sets_[at_]; }
        const_iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        void skip() {
            while (at_ < map_->keys_.size() && map_->keys_[at_] < 0)
                ++at_;
        }
        const ValueGuidMap* map_ = nullptr;
        size_t at_ = 0;
    };

    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, keys_.size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The GUIDs under a normalised value, or null; never creates the key.
    const GuidSet* find(const QString& norm) const;
    bool contains(const QString& norm) const { return find(norm) != nullptr; }
    // A copy of the GUIDs under the value; an empty set when there is none.
    GuidSet value(const QString& norm) const;
    // The GUIDs under the value, created empty when missing.
    GuidSet& operator[](const QString& norm);

    // The id side, for the index that files by ids of its own table of normalised texts.
    const GuidTablePtr& table() const { return values_; }
    // Takes the table when the map has none yet or is empty; false when it holds another one.
    bool adopt(const GuidTablePtr& values);
    const GuidSet* find_id(int norm_id) const;
    GuidSet* find_id(int norm_id);
    GuidSet& at_id(int norm_id);
    // Drops the value and its set; false when the map has no such value.
    bool erase_id(int norm_id);

    // The same texts with equal GUID sets, whichever tables the two maps draw on.
    bool operator==(const ValueGuidMap& o) const;

private:
    size_t home_of(int key) const { return size_t((quint32(key) * 0x9E3779B1u) >> shift_); }
    // The slot holding the key, or -1.
    qsizetype slot_of(int key) const;
    void grow();

    GuidTablePtr values_;
    // Open addressing in two parallel arrays: probes read only the keys (-1: free slot).
    std::vector<int32_t> keys_;   // empty, or a power of two of slots
    std::vector<GuidSet> sets_;
    qsizetype count_ = 0;
    int shift_ = 32;              // 32 - log2(slots)
};

} // namespace kolmo
