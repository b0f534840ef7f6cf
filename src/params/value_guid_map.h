#pragma once
#include "params/guid_set.h"

#include <QHash>
#include <QString>

namespace kolmo {

// Normalised value -> GUIDs of one index bucket. Keys are ids of a table of normalised texts that
// the whole index shares (a map filled by texts alone has one of its own), so filing hashes
// integers, not texts; the readers answer in texts. Iteration follows the table's hash order of
// the ids, which nothing relies on.
class ValueGuidMap {
    using Sets = QHash<int, GuidSet>;

public:
    class const_iterator {
    public:
        const_iterator() = default;
        const_iterator(const GuidTable* values, Sets::const_iterator at) : values_(values), at_(at) {}
        const QString& key() const { return values_->guid(at_.key()); }
        int key_id() const { return at_.key(); }
        const GuidSet& value() const { return *at_; }
        const GuidSet& operator*() const { return *at_; }
        const GuidSet* operator->() const { return &*at_; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        const GuidTable* values_ = nullptr;
        Sets::const_iterator at_;
    };

    qsizetype size() const { return sets_.size(); }
    bool isEmpty() const { return sets_.isEmpty(); }
    const_iterator begin() const { return {values_.get(), sets_.cbegin()}; }
    const_iterator end() const { return {values_.get(), sets_.cend()}; }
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
    GuidSet& at_id(int norm_id) { return sets_[norm_id]; }
    // Drops the value and its set; false when the map has no such value.
    bool erase_id(int norm_id) { return sets_.remove(norm_id) > 0; }

    // The same texts with equal GUID sets, whichever tables the two maps draw on.
    bool operator==(const ValueGuidMap& o) const;

private:
    GuidTablePtr values_;
    Sets sets_;
};

} // namespace kolmo
