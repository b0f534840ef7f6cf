/*
 * Implements the map as a hash table with linear probing over value ids. The text methods turn a
 * text into an id through the shared table and then use the id methods. At least one slot stays
 * free, which is what ends each probe, and erasing closes gaps so that a free slot proves a key
 * absent.
 */
#include "params/value_guid_map.h"

#include <bit>
#include <utility>

namespace kolmo {

const GuidSet* ValueGuidMap::find(const QString& norm) const {
    if (!values_ || count_ == 0)
        return nullptr;
    const int id = values_->find(norm);
    return id < 0 ? nullptr : find_id(id);
}

GuidSet ValueGuidMap::value(const QString& norm) const {
    const GuidSet* s = find(norm);
    return s ? *s : GuidSet();
}

GuidSet& ValueGuidMap::operator[](const QString& norm) {
    if (!values_)
        values_ = std::make_shared<GuidTable>();
    return at_id(values_->id_of(norm));
}

bool ValueGuidMap::adopt(const GuidTablePtr& values) {
    if (values_ == values)
        return true;
    // Ids mean something only within their own table, so tables are swapped only while no key is
    // held. An emptied map may still have slots, hence the full reset.
    if (!values_ || count_ == 0) {
        values_ = values;
        keys_.clear();
        sets_.clear();
        count_ = 0;
        shift_ = 32;
        return true;
    }
    return false;
}

qsizetype ValueGuidMap::slot_of(int key) const {
    // Besides having nothing to find, a map without slots has shift_ at 32, which home_of must not
    // use on a 32-bit number.
    if (keys_.empty())
        return -1;
    const size_t mask = keys_.size() - 1;
    for (size_t at = home_of(key);; at = (at + 1) & mask) {
        if (keys_[at] == key)
            return qsizetype(at);
        if (keys_[at] < 0)
            return -1;
    }
}

const GuidSet* ValueGuidMap::find_id(int norm_id) const {
    const qsizetype at = slot_of(norm_id);
    return at < 0 ? nullptr : &sets_[size_t(at)];
}

GuidSet* ValueGuidMap::find_id(int norm_id) {
    const qsizetype at = slot_of(norm_id);
    return at < 0 ? nullptr : &sets_[size_t(at)];
}

void ValueGuidMap::grow() {
    std::vector<int32_t> old_keys = std::move(keys_);
    std::vector<GuidSet> old_sets = std::move(sets_);
    const size_t n = old_keys.empty() ? 4 : old_keys.size() * 2;
    keys_.assign(n, -1);
    sets_ = std::vector<GuidSet>(n);
    shift_ = 32 - std::countr_zero(n);
    const size_t mask = n - 1;
    for (size_t i = 0; i < old_keys.size(); ++i) {
        if (old_keys[i] < 0)
            continue;
        // The old keys are distinct, so finding a free slot is enough and no comparison is needed.
        size_t at = home_of(old_keys[i]);
        while (keys_[at] >= 0)
            at = (at + 1) & mask;
        keys_[at] = old_keys[i];
        sets_[at] = std::move(old_sets[i]);
    }
}

GuidSet& ValueGuidMap::at_id(int norm_id) {
    // At most three quarters full, so probes stay short.
    if (size_t(count_ + 1) * 4 > keys_.size() * 3)
        grow();
    const size_t mask = keys_.size() - 1;
    size_t at = home_of(norm_id);
    for (; keys_[at] >= 0; at = (at + 1) & mask)
        if (keys_[at] == norm_id)
            return sets_[at];
    keys_[at] = norm_id;
    ++count_;
    return sets_[at];
}

bool ValueGuidMap::erase_id(int norm_id) {
    const qsizetype found = slot_of(norm_id);
    if (found < 0)
        return false;
    // No tombstones: the keys after the hole that may live there move back into it.
    const size_t mask = keys_.size() - 1;
    size_t hole = size_t(found);
    for (size_t at = (hole + 1) & mask; keys_[at] >= 0; at = (at + 1) & mask) {
        const size_t home = home_of(keys_[at]);
        // A key stays if its home lies cyclically after the hole and up to its own slot. With 8
        // slots, the hole at 6 and the key at 1, homes 7, 0 and 1 stay, while home 6 moves back.
        // Such moves also invalidate pointers to other sets.
        const bool stays = hole < at ? hole < home && home <= at : hole < home || home <= at;
        if (stays)
            continue;
        keys_[hole] = keys_[at];
        sets_[hole] = std::move(sets_[at]);
        hole = at;
    }
    keys_[hole] = -1;
    sets_[hole] = GuidSet();
    --count_;
    return true;
}

bool ValueGuidMap::operator==(const ValueGuidMap& o) const {
    if (size() != o.size())
        return false;
    const bool same_table = values_ == o.values_;
    // Keys are distinct and the sizes are equal, so finding each key of the other map here is
    // enough. Ids are compared directly only when both maps share a table.
    for (auto it = o.cbegin(); it != o.cend(); ++it) {
        const GuidSet* mine = same_table ? find_id(it.key_id()) : find(it.key());
        if (!mine || !(*mine == *it))
            return false;
    }
    return true;
}

} // namespace kolmo
