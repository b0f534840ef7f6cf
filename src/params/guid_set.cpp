/*
 * Files texts under dense ids through a hash table, keeps sorted runs of such ids, and answers set
 * questions in texts by joining the two. A text goes through the table to get its id, and the
 * sorted run is then searched or changed by that id. Sets that share a table work on ids directly;
 * across tables an id means nothing, so the work falls back to looking up each text. Ids come out
 * rising because the table hands them out in order, which is why appending is the fast path
 * throughout.
 */
#include "params/guid_set.h"

#include <algorithm>
#include <cstring>

namespace kolmo {

namespace {

// A quick hash of the UTF-16 units, four at a time: the tables hold short texts by the hundred
// thousand, and this runs once per filed occurrence.
quint32 text_hash(const QString& text) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(n);
    qsizetype i = 0;
    // memcpy because s + i need not be aligned for a 64-bit read. Ten units take two rounds here
    // and leave two for the loop below.
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, s + i, sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < n; ++i)
        h = (h ^ s[i]) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return quint32(h);
}

bool same_units(const QString& a, const QString& b) {
    // Tables of one index hold the same texts, so equal ones mostly share their characters.
    return a.size() == b.size() &&
           (a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

} // namespace

// Gives the slot holding the text, or the free slot where it would go. The slots must not be
// empty, or the mask would wrap round; the walk ends because filing keeps at least half of them
// free.
qsizetype GuidTable::slot_of(const QString& text, quint32 hash) const {
    // Masking stands in for a modulo because the slot count is a power of two: 64, doubled at each
    // growth.
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const quint64 slot = slots_[at];
        if (slot == 0 || (quint32(slot >> 32) == hash && same_units(guids_[qsizetype(quint32(slot)) - 1], text)))
            return qsizetype(at);
    }
}

void GuidTable::grow() {
    std::vector<quint64> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), 0);
    const size_t mask = slots_.size() - 1;
    for (const quint64 slot : old) {
        if (slot == 0)
            continue;
        // The hash kept in the slot is enough to place it again, so no text is read. Entries are
        // already distinct, so a free slot is all that is looked for.
        size_t at = quint32(slot >> 32) & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void GuidTable::reserve(qsizetype n) {
    guids_.reserve(n);
    // Same test as in id_of, one text ahead: 31 texts fit 64 slots (32 * 2 = 64), while 32 need
    // 128.
    while (size_t(n + 1) * 2 > slots_.size())
        grow();
}

int GuidTable::id_of(const QString& guid) {
    // Must come before the probe, since growing moves the slots and would make the found position
    // stale. It also gives a new table its first slots.
    if (size_t(guids_.size() + 1) * 2 > slots_.size())
        grow();
    const quint32 hash = text_hash(guid);
    const qsizetype at = slot_of(guid, hash);
    if (const quint64 slot = slots_[size_t(at)])
        return int(quint32(slot)) - 1;
    const int id = int(guids_.size());
    guids_.append(guid);
    // Stored as id + 1 so that id 0 is not taken for a free slot.
    slots_[size_t(at)] = (quint64(hash) << 32) | quint64(id + 1);
    return id;
}

int GuidTable::find(const QString& guid) const {
    if (slots_.empty())
        return -1;
    const quint64 slot = slots_[size_t(slot_of(guid, text_hash(guid)))];
    return slot == 0 ? -1 : int(quint32(slot)) - 1;
}

IdSet::IdSet(const IdSet& o) : size_(0), cap_(1) {
    // size_ is still 0 here, so a growth has nothing to carry over; it is set once the ids are in
    // place.
    reserve(o.size_);
    std::memcpy(data(), o.data(), size_t(o.size_) * sizeof(int32_t));
    size_ = o.size_;
}

IdSet::IdSet(IdSet&& o) noexcept : size_(o.size_), cap_(o.cap_) {
    // cap_ alone tells which union member is in use.
    if (cap_ <= 1)
        one_ = o.one_;
    else
        heap_ = o.heap_;
    // Back to the inline slot, so that the source's destructor does not free the block taken over
    // here.
    o.size_ = 0;
    o.cap_ = 1;
}

// The argument is already a copy or a moved-from value, so swapping is enough: the old block
// leaves with o and is freed by its destructor, and assigning a set to itself works.
IdSet& IdSet::operator=(IdSet o) noexcept {
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
    std::swap(heap_, o.heap_);   // the union's widest member carries the inline slot too
    return *this;
}

IdSet::~IdSet() {
    if (cap_ > 1)
        delete[] heap_;
}

void IdSet::grow(qsizetype at_least) {
    // At least 2 whatever is asked for, as a capacity of 1 would mean the inline slot. Appending
    // one at a time gives 2, 4, 8.
    const qsizetype cap = std::max<qsizetype>(at_least, qsizetype(cap_) * 2);
    int32_t* fresh = new int32_t[size_t(cap)];
    // Copied before heap_ is written: the inline id shares its storage with that pointer and would
    // be lost.
    std::memcpy(fresh, data(), size_t(size_) * sizeof(int32_t));
    if (cap_ > 1)
        delete[] heap_;
    heap_ = fresh;
    cap_ = int32_t(cap);
}

void IdSet::reserve(qsizetype n) {
    if (n > cap_)
        grow(n);
}

bool IdSet::contains(int id) const {
    const int32_t* b = begin();
    const int32_t* e = end();
    if (b == e || id > e[-1])
        return false;
    const int32_t* at = std::lower_bound(b, e, id);
    return at != e && *at == id;
}

// The ids passed in must not lie in this set's own storage, which a growth frees. Example: 1 4 9
// with 4 7 added fills from the back to 1 4 4 7 9 with the second place left over, then closes up
// to 1 4 7 9.
void IdSet::insert_sorted(const int32_t* b, const int32_t* e) {
    const qsizetype n = e - b;
    if (n == 0)
        return;
    if (size_ + n > cap_)
        grow(size_ + n);
    int32_t* d = data();
    qsizetype i = size_ - 1, j = n - 1, k = size_ + n - 1;
    while (j >= 0) {
        // The write position stays at or above the read position i, so no held id is overwritten
        // before it has been moved.
        if (i >= 0 && d[i] >= b[j]) {
            if (d[i] == b[j])
                --j;   // already held
            d[k--] = d[i--];
        } else {
            d[k--] = b[j--];
        }
    }
    // Ids already held leave a gap between the untouched head and the merged tail.
    const qsizetype head = i + 1, tail = size_ + n - 1 - k;
    if (k + 1 > head)
        std::memmove(d + head, d + k + 1, size_t(tail) * sizeof(int32_t));
    size_ = int32_t(head + tail);
}

bool IdSet::insert_elsewhere(int id) {
    int32_t* b = data();
    if (size_ == 0 || id > b[size_ - 1]) {
        append_rising(id);
        return true;
    }
    if (id == b[size_ - 1])
        return false;
    // The id is below the last one by now, so the search stops at a held id and can be read
    // without an end check.
    int32_t* at = std::lower_bound(b, b + size_, id);
    if (*at == id)
        return false;
    // Kept as an offset, because a growth replaces the block that the pointer refers to.
    const qsizetype pos = at - b;
    if (size_ == cap_)
        grow(size_ + 1);
    b = data();
    std::memmove(b + pos + 1, b + pos, size_t(size_ - pos) * sizeof(int32_t));
    b[pos] = id;
    ++size_;
    return true;
}

bool IdSet::remove(int id) {
    int32_t* b = data();
    int32_t* e = b + size_;
    int32_t* at = std::lower_bound(b, e, id);
    if (at == e || *at != id)
        return false;
    std::memmove(at, at + 1, size_t(e - at - 1) * sizeof(int32_t));
    --size_;
    return true;
}

bool IdSet::operator==(const IdSet& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

namespace {

// The union of two sorted distinct runs, in one pass.
IdSet merged(const int32_t* a, const int32_t* ae, const int32_t* b, const int32_t* be) {
    IdSet out;
    out.reserve((ae - a) + (be - b));
    while (a != ae || b != be) {
        // Equal ids fall through to the last branch, which emits one and steps both runs: 1 3 and
        // 3 5 give 1 3 5.
        if (b == be || (a != ae && *a < *b))
            out.append_rising(*a++);
        else if (a == ae || *b < *a)
            out.append_rising(*b++);
        else {
            out.append_rising(*a++);
            ++b;
        }
    }
    return out;
}

void sort_distinct(std::vector<int>& ids) {
    // Ids mostly come rising already (filing follows document order).
    if (!std::is_sorted(ids.begin(), ids.end()))
        std::sort(ids.begin(), ids.end());
    // unique drops only neighbouring repeats, so the list must be sorted by now.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

} // namespace

GuidSet::GuidSet(std::initializer_list<QString> guids) {
    for (const QString& g : guids)
        insert(g);
}

GuidTable& GuidSet::own_table() {
    if (!table_)
        table_ = std::make_shared<GuidTable>();
    return *table_;
}

bool GuidSet::adopt_other(const GuidTablePtr& table) {
    // A set without ids can change tables freely. Ids put in by insert_id before there was a table
    // are dropped, as they would name unrelated texts in the new one.
    if (!table_ || ids_.isEmpty()) {
        table_ = table;
        ids_.clear();
        return true;
    }
    return false;
}

bool GuidSet::contains(const QString& guid) const {
    if (!table_ || ids_.isEmpty())
        return false;
    // find and not id_of, so that asking about a text does not file it.
    const int id = table_->find(guid);
    return id >= 0 && ids_.contains(id);
}

bool GuidSet::contains(const GuidSet& o) const {
    if (o.size() > size())
        return false;
    if (table_ == o.table_ || o.isEmpty()) {
        // Both runs rise, so each search starts where the last one ended. An empty o passes.
        const int32_t* at = ids_.begin();
        for (const int32_t id : o.ids_) {
            at = std::lower_bound(at, ids_.end(), id);
            if (at == ids_.end() || *at != id)
                return false;
        }
        return true;
    }
    for (const QString& g : o)
        if (!contains(g))
            return false;
    return true;
}

bool GuidSet::operator==(const QSet<QString>& texts) const {
    // Both sides hold distinct texts, so with equal sizes one inclusion proves equality.
    if (size() != texts.size())
        return false;
    for (const QString& t : texts)
        if (!contains(t))
            return false;
    return true;
}

bool GuidSet::insert(const QString& guid) { return ids_.insert(own_table().id_of(guid)); }

bool GuidSet::remove(const QString& guid) {
    if (!table_)
        return false;
    // The text keeps its id in the table; just this set lets go of it.
    const int id = table_->find(guid);
    return id >= 0 && ids_.remove(id);
}

GuidSet& GuidSet::unite(const GuidSet& o) {
    if (o.isEmpty())
        return *this;
    // An empty set takes over the other's table along with its ids, even if it had one of its own.
    if (isEmpty()) {
        *this = o;
        return *this;
    }
    if (table_ != o.table_) {
        for (const QString& g : o)
            insert(g);
        return *this;
    }
    // The union is built in a new set before it is assigned, so uniting a set with itself is fine.
    ids_ = merged(ids_.begin(), ids_.end(), o.ids_.begin(), o.ids_.end());
    return *this;
}

// The caller's list is left sorted and without repeats.
void GuidSet::insert_ids(std::vector<int>& ids) {
    if (ids.empty())
        return;
    sort_distinct(ids);
    if (ids.size() < 8 && ids_.size() > 64) {   // a few ids: moving the tail beats a new copy
        for (int id : ids)
            ids_.insert(id);
        return;
    }
    // Everything new lies above the last held id, so it can be appended without a merge: 41 and 45
    // after a run ending in 40.
    if (ids_.isEmpty() || ids.front() > *(ids_.end() - 1)) {
        ids_.reserve(ids_.size() + qsizetype(ids.size()));
        for (int id : ids)
            ids_.append_rising(id);
        return;
    }
    ids_.insert_sorted(ids.data(), ids.data() + ids.size());
}

void GuidSet::remove_ids(std::vector<int>& ids) {
    if (ids.empty() || ids_.isEmpty())
        return;
    sort_distinct(ids);
    if (ids.size() < 8) {
        for (int id : ids)
            ids_.remove(id);
        return;
    }
    IdSet kept;
    kept.reserve(ids_.size());
    auto b = ids.cbegin(), be = ids.cend();
    for (const int32_t id : ids_) {
        // b does not need to go back, since both lists rise.
        while (b != be && *b < id)
            ++b;
        if (b == be || *b != id)
            kept.append_rising(id);
    }
    ids_ = std::move(kept);
}

bool GuidSet::intersects(const GuidSet& o) const {
    if (isEmpty() || o.isEmpty())
        return false;
    // The smaller set's members looked up in the larger one.
    const GuidSet& small = size() <= o.size() ? *this : o;
    const GuidSet& large = size() <= o.size() ? o : *this;
    if (table_ != o.table_) {
        for (const QString& g : small)
            if (large.contains(g))
                return true;
        return false;
    }
    for (const int32_t id : small.ids_)
        if (large.ids_.contains(id))
            return true;
    return false;
}

bool GuidSet::operator==(const GuidSet& o) const {
    if (size() != o.size())
        return false;
    // With equal sizes an empty set means both are empty, so comparing the ids is right even
    // across tables.
    if (table_ == o.table_ || isEmpty())
        return ids_ == o.ids_;
    for (const QString& g : o)
        if (!contains(g))
            return false;
    return true;
}

} // namespace kolmo
