#pragma once
#include <QHash>

#include <deque>
#include <iterator>
#include <utility>
#include <vector>

namespace kolmo {

// Map that keeps its keys in order of first insertion (an erased key inserted again goes to the
// end). operator[] creates a missing entry; find() and contains() never do. References stay valid
// while entries are only added; erase() may move entries.
template <typename K, typename V>
class OrderedMap {
    using Entry = std::pair<K, V>;

    template <bool Const>
    class Iter {
        using Owner = std::conditional_t<Const, const OrderedMap, OrderedMap>;
        Owner* map_;
        size_t pos_;
        void skip() {
            while (pos_ < map_->entries_.size() && !map_->alive_[pos_])
                ++pos_;
        }

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const Entry&, Entry&>;
        using pointer = std::conditional_t<Const, const Entry*, Entry*>;

        Iter() : map_(nullptr), pos_(0) {}
        Iter(Owner* map, size_t pos) : map_(map), pos_(pos) { skip(); }
        reference operator*() const { return map_->entries_[pos_]; }
        pointer operator->() const { return &map_->entries_[pos_]; }
        Iter& operator++() {
            ++pos_;
            skip();
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iter& o) const { return pos_ == o.pos_; }
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    V& operator[](const K& key) {
        if (auto it = slot_.constFind(key); it != slot_.cend())
            return entries_[*it].second;
        slot_.insert(key, entries_.size());
        entries_.emplace_back(key, V{});
        alive_.push_back(1);
        return entries_.back().second;
    }

    const V* find(const K& key) const {
        auto it = slot_.constFind(key);
        return it == slot_.cend() ? nullptr : &entries_[*it].second;
    }
    V* find(const K& key) {
        auto it = slot_.constFind(key);
        return it == slot_.cend() ? nullptr : &entries_[*it].second;
    }
    bool contains(const K& key) const { return slot_.contains(key); }

    // The key's entry moved to the end, as erase() and operator[] would leave it but with its
    // value kept and one look-up; a missing key is entered at the end.
    V& to_back(const K& key) {
        auto it = slot_.find(key);
        if (it == slot_.end())
            return (*this)[key];
        const size_t pos = *it;
        if (pos + 1 == entries_.size())
            return entries_.back().second;
        *it = entries_.size();
        entries_.push_back(std::move(entries_[pos]));
        alive_.push_back(1);
        alive_[pos] = 0;
        entries_[pos] = Entry{};
        ++dead_;
        if (dead_ > 64 && dead_ * 2 > entries_.size())
            compact();
        return entries_.back().second;
    }

    bool erase(const K& key) {
        auto it = slot_.find(key);
        if (it == slot_.end())
            return false;
        const size_t pos = *it;
        slot_.erase(it);
        alive_[pos] = 0;
        entries_[pos] = Entry{};
        ++dead_;
        if (dead_ > 64 && dead_ * 2 > entries_.size())
            compact();
        return true;
    }

    void clear() {
        entries_.clear();
        alive_.clear();
        slot_.clear();
        dead_ = 0;
    }

    qsizetype size() const { return slot_.size(); }
    bool isEmpty() const { return slot_.isEmpty(); }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, entries_.size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, entries_.size()); }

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
    // The live entries closed up; the hash keeps its keys and only learns their new places.
    void compact() {
        std::deque<Entry> kept;
        std::vector<size_t> moved_to(entries_.size());
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!alive_[i])
                continue;
            moved_to[i] = kept.size();
            kept.push_back(std::move(entries_[i]));
        }
        for (auto it = slot_.begin(); it != slot_.end(); ++it)
            *it = moved_to[*it];
        entries_ = std::move(kept);
        alive_.assign(entries_.size(), 1);
        dead_ = 0;
    }

    std::deque<Entry> entries_;
    std::vector<char> alive_;
    QHash<K, size_t> slot_;
    size_t dead_ = 0;
};

} // namespace kolmo
