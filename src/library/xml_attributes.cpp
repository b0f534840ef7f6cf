/*
 * Manages attribute slots by hand in raw storage, either inside the store or in one heap block,
 * and compares attribute lists. Only the first size_ slots hold live objects. capacity_ alone
 * tells which storage is in use, so it must change together with block_.
 */
#include "library/xml_attributes.h"

#include <algorithm>
#include <new>

namespace kolmo::xml {

QList<Attribute> AttributeList::toList() const {
    QList<Attribute> out;
    out.reserve(size_);
    for (qsizetype i = 0; i < size_; ++i)
        out.append({begin_[i].name.str(), begin_[i].value.str()});
    return out;
}

bool operator==(const AttributeList& a, const AttributeList& b) {
    if (a.size_ != b.size_)
        return false;
    // Order counts: the same attributes in another order compare unequal.
    for (qsizetype i = 0; i < a.size_; ++i)
        if (!(a.begin_[i].name == b.begin_[i].name) || !(a.begin_[i].value == b.begin_[i].value))
            return false;
    return true;
}

bool operator==(const AttributeList& a, const QList<Attribute>& b) {
    if (a.size_ != b.size())
        return false;
    for (qsizetype i = 0; i < a.size_; ++i)
        if (a.begin_[i].name.str() != b[i].first || a.begin_[i].value.str() != b[i].second)
            return false;
    return true;
}

void AttributeStore::reserve(qsizetype n) {
    if (quint32(n) <= capacity_)
        return;
    // Allocation comes before any change, so a failure here leaves the store as it was.
    auto* grown = static_cast<AttributeSlot*>(::operator new(sizeof(AttributeSlot) * size_t(n)));
    AttributeSlot* old = data();
    for (quint32 i = 0; i < size_; ++i) {
        new (grown + i) AttributeSlot(std::move(old[i]));
        old[i].~AttributeSlot();
    }
    // Must follow the moves and precede the new block_: the pointer overlaps the inline slots, and
    // the old block would be lost.
    release_block();
    block_ = grown;
    capacity_ = quint32(n);
}

void AttributeStore::append(SharedText name, SharedText value) {
    // Capacity goes 3, 6, 12. The texts arrive by value, so growing cannot invalidate them.
    if (size_ == capacity_)
        reserve(qsizetype(std::max<quint32>(capacity_ * 2, 4)));
    new (data() + size_) AttributeSlot{std::move(name), std::move(value)};
    ++size_;
}

void AttributeStore::removeAt(qsizetype i) {
    AttributeSlot* d = data();
    // Shifts the later slots down by one, which keeps their order, then destroys the vacated last
    // slot.
    for (quint32 k = quint32(i); k + 1 < size_; ++k)
        d[k] = std::move(d[k + 1]);
    d[size_ - 1].~AttributeSlot();
    --size_;
}

void AttributeStore::clear() {
    AttributeSlot* d = data();
    for (quint32 i = 0; i < size_; ++i)
        d[i].~AttributeSlot();
    size_ = 0;
}

void AttributeStore::assign(const AttributeStore& other) {
    // Emptying first leaves reserve() nothing to move; existing storage is reused when it is large
    // enough.
    clear();
    reserve(other.size());
    AttributeSlot* d = data();
    const AttributeSlot* s = other.data();
    for (quint32 i = 0; i < other.size_; ++i)
        new (d + i) AttributeSlot(s[i]);
    size_ = other.size_;
}

void AttributeStore::release_block() {
    if (capacity_ > INLINE)
        ::operator delete(block_);
    capacity_ = INLINE;
}

} // namespace kolmo::xml
