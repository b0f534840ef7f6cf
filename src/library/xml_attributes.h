/*
 * Stores an element's attributes as slots of two shared texts and offers a read-only view that
 * reads like a list of string pairs. AttributeStore owns the slots; its list() gives an
 * AttributeList, a pointer and a count, whose iterators form an AttributeRef on each access.
 * Strings are copied out only on conversion to Attribute or QList. Views, iterators and refs
 * borrow the slots, so growing, shrinking or clearing the store ends their use.
 */
#pragma once
#include "library/xml_text.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstddef>
#include <iterator>

namespace kolmo::xml {

using Attribute = QPair<QString, QString>;

// One stored attribute: the interned name and the shared value.
struct AttributeSlot {
    SharedText name;
    SharedText value;
};

// A stored attribute as its two texts, the way a pair reads (`first` the name, `second` the value).
struct AttributeRef {
    // Both members refer to strings held elsewhere, so a ref must not outlive its slot. Converting
    // it to Attribute gives a pair with strings of its own.
    const QString& first;
    const QString& second;
    operator Attribute() const { return {first, second}; }
    friend bool operator==(const AttributeRef& a, const Attribute& b) { return a.first == b.first && a.second == b.second; }
    friend bool operator==(const AttributeRef& a, const AttributeRef& b) {
        return a.first == b.first && a.second == b.second;
    }
};

// An element's attributes in stored order, read in place. Valid while the element is unchanged.
class AttributeList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Attribute;
        using difference_type = std::ptrdiff_t;
        using reference = AttributeRef;
        // No AttributeRef exists in the storage for operator-> to point at, so this proxy carries
        // one until the end of the expression.
        struct pointer {
            AttributeRef ref;
            const AttributeRef* operator->() const { return &ref; }
        };

        const_iterator() = default;
        explicit const_iterator(const AttributeSlot* p) : p_(p) {}
        AttributeRef operator*() const { return {p_->name.str(), p_->value.str()}; }
        pointer operator->() const { return {**this}; }
        AttributeRef operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() { ++p_; return *this; }
        const_iterator operator++(int) { return const_iterator(p_++); }
        const_iterator& operator--() { --p_; return *this; }
        const_iterator operator--(int) { return const_iterator(p_--); }
        const_iterator& operator+=(difference_type n) { p_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { p_ -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return const_iterator(i.p_ + n); }
        friend const_iterator operator+(difference_type n, const_iterator i) { return const_iterator(i.p_ + n); }
        friend const_iterator operator-(const_iterator i, difference_type n) { return const_iterator(i.p_ - n); }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.p_ - b.p_; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.p_ == b.p_; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.p_ <=> b.p_; }
        // Gives the stored slot itself, for callers that need the SharedText objects, as the byte
        // counting does, and not just their strings.
        const AttributeSlot* slot() const { return p_; }

    private:
        const AttributeSlot* p_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = Attribute;

    AttributeList(const AttributeSlot* begin, qsizetype size) : begin_(begin), size_(size) {}

    qsizetype size() const { return size_; }
    qsizetype count() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return const_iterator(begin_); }
    const_iterator end() const { return const_iterator(begin_ + size_); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // Not range-checked, and neither are at(), first() and last(): i must be from 0 to size_ - 1,
    // and the last two need a non-empty list.
    AttributeRef operator[](qsizetype i) const { return {begin_[i].name.str(), begin_[i].value.str()}; }
    AttributeRef at(qsizetype i) const { return (*this)[i]; }
    AttributeRef first() const { return (*this)[0]; }
    AttributeRef last() const { return (*this)[size_ - 1]; }
    // Range-checked, unlike operator[]: a negative or too large index gives a pair of null
    // strings.
    Attribute value(qsizetype i) const { return i >= 0 && i < size_ ? Attribute((*this)[i]) : Attribute(); }
    const AttributeSlot* data() const { return begin_; }

    QList<Attribute> toList() const;
    // Implicit, so a view can be passed where a QList is expected, at the cost of building the
    // whole list.
    operator QList<Attribute>() const { return toList(); }

    friend bool operator==(const AttributeList& a, const AttributeList& b);
    friend bool operator==(const AttributeList& a, const QList<Attribute>& b);

private:
    const AttributeSlot* begin_;
    qsizetype size_;
};

// The store behind AttributeList: up to three attributes (a typical Property) live inside the
// element itself; more move to one block of their own.
class AttributeStore {
public:
    // Leaves the union uninitialized; with size_ at 0 no slot is read before append() constructs
    // it.
    AttributeStore() noexcept {}
    // A member-wise copy would give one block two owners and free it twice. assign() copies the
    // slots instead.
    AttributeStore(const AttributeStore&) = delete;
    AttributeStore& operator=(const AttributeStore&) = delete;
    // The order matters: release_block() frees memory without running destructors, so the slots
    // must be destroyed first.
    ~AttributeStore() { clear(); release_block(); }

    qsizetype size() const { return qsizetype(size_); }
    // A capacity above INLINE means the block is in use. reserve() allocates only for more than
    // the current capacity, so a block of INLINE or fewer slots, which this test would miss, never
    // arises.
    AttributeSlot* data() { return capacity_ > INLINE ? block_ : inline_slots(); }
    const AttributeSlot* data() const { return capacity_ > INLINE ? block_ : inline_slots(); }
    AttributeList list() const { return {data(), size()}; }

    void reserve(qsizetype n);
    void append(SharedText name, SharedText value);
    void removeAt(qsizetype i);
    void clear();
    void assign(const AttributeStore& other);

private:
    static constexpr quint32 INLINE = 3;
    // The bytes are raw memory until placement new makes a slot in them, so only indexes below
    // size_ may be read as slots.
    AttributeSlot* inline_slots() { return reinterpret_cast<AttributeSlot*>(inline_); }
    const AttributeSlot* inline_slots() const { return reinterpret_cast<const AttributeSlot*>(inline_); }
    void release_block();

    quint32 size_ = 0;
    quint32 capacity_ = INLINE;
    // The inline bytes and the block pointer share memory: setting block_ overwrites the first
    // inline slot, so the slots must have been moved out by then.
    union {
        alignas(AttributeSlot) unsigned char inline_[INLINE * sizeof(AttributeSlot)];
        AttributeSlot* block_;
    };
};

} // namespace kolmo::xml
