#pragma once
#include <QHash>

#include <deque>
#include <iterator>
#include <utility>
#include <vector>

namespace kolmo {

// Map that keeps its keys in order of first insertion (an erased key inserted again goes to the
// end). operator[] creates a missing entry; find() and contains() never do. An entry stays where
// it is until its key is erased: references to it, and its place, stay good meanwhile. The order
// is a list through the entries, so moving one to the end moves nothing.
template <typename K, typename V>
class OrderedMap {
    using Entry = std::pair<K, V>;
    static constexpr size_t kNone = size_t(-1);
    struct Node {
        Entry entry;
        size_t prev = kNone, next = kNone;
    };

    template <bool Const>
    class Iter {
        using Owner = std::conditional_t<Const, const OrderedMap, OrderedMap>;
        Owner* map_;
        size_t at_;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const Entry&, Entry&>;
        using pointer = std::conditional_t<Const, const Entry*, Entry*>;

        Iter() : map_(nullptr), at_(kNone) {}
        Iter(Owner* map, size_t at) : map_(map), at_(at) {}
        reference operator*() const { return map_->nodes_[at_].entry; }
        pointer operator->() const { return &map_->nodes_[at_].entry; }
        Iter& operator++() {
            at_ = map_->nodes_[at_].next;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iter& o) const { return at_ == o.at_; }
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    // Where a key's entry is, good until the key is erased. Looked up once (by several threads at
    // a time if need be: the look-up only reads), it spares to_back_at() a look-up of its own.
    using Place = size_t;
    static constexpr Place kNoPlace = kNone;

    V& operator[](const K& key) {
        if (auto it = slot_.constFind(key); it != slot_.cend())
            return nodes_[*it].entry.second;
        size_t at;
        if (free_.empty()) {
            at = nodes_.size();
            nodes_.push_back(Node{Entry(key, V{})});
        } else {
            at = free_.back();
            free_.pop_back();
            nodes_[at].entry.first = key;
        }
        slot_.insert(key, at);
        link_last(at);
        return nodes_[at].entry.second;
    }

    const V* find(const K& key) const {
        auto it = slot_.constFind(key);
        return it == slot_.cend() ? nullptr : &nodes_[*it].entry.second;
    }
    V* find(const K& key) {
        auto it = slot_.constFind(key);
        return it == slot_.cend() ? nullptr : &nodes_[*it].entry.second;
    }
    bool contains(const K& key) const { return slot_.contains(key); }

    Place place_of(const K& key) const {
        auto it = slot_.constFind(key);
        return it == slot_.cend() ? kNoPlace : *it;
    }
    const V& at(Place place) const { return nodes_[place].entry.second; }

    // The key's entry moved to the end, as erase() and operator[] would leave it but with its
    // value kept; a missing key is entered at the end.
    V& to_back(const K& key) {
        const Place place = place_of(key);
        return place == kNoPlace ? (*this)[key] : to_back_at(place);
    }
    V& to_back_at(Place place) {
        if (place != last_) {
            unlink(place);
            link_last(place);
        }
        return nodes_[place].entry.second;
    }

    bool erase(const K& key) {
        auto it = slot_.find(key);
        if (it == slot_.end())
            return false;
        const size_t at = *it;
        slot_.erase(it);
        unlink(at);
        nodes_[at].entry = Entry{};
        free_.push_back(at);
        return true;
    }

    void clear() {
        nodes_.clear();
        free_.clear();
        slot_.clear();
        first_ = last_ = kNone;
    }

    qsizetype size() const { return slot_.size(); }
    bool isEmpty() const { return slot_.isEmpty(); }

    iterator begin() { return iterator(this, first_); }
    iterator end() { return iterator(this, kNone); }
    const_iterator begin() const { return const_iterator(this, first_); }
    const_iterator end() const { return const_iterator(this, kNone); }

    // Keys in map order.
    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(size_t(size()));
        for (const auto& e : *this)
            out.push_back(e.first);
        return out;
    }

    // Same keys in the same order with equal values.
    bool operator==(const OrderedMap& o) const {
        if (size() != o.size())
            return false;
        auto a = begin(), b = o.begin();
        for (; a != end(); ++a, ++b)
            if (!(a->first == b->first) || !(a->second == b->second))
                return false;
        return true;
    }

private:
    void unlink(size_t at) {
        Node& n = nodes_[at];
        (n.prev == kNone ? first_ : nodes_[n.prev].next) = n.next;
        (n.next == kNone ? last_ : nodes_[n.next].prev) = n.prev;
        n.prev = n.next = kNone;
    }
    void link_last(size_t at) {
        nodes_[at].prev = last_;
        (last_ == kNone ? first_ : nodes_[last_].next) = at;
        last_ = at;
    }

    std::deque<Node> nodes_;        // stable: an entry never moves
    std::vector<size_t> free_;      // nodes of erased keys, for the next keys
    QHash<K, size_t> slot_;
    size_t first_ = kNone, last_ = kNone;
};

} // namespace kolmo
