#pragma once
// The document-wide table of texts the readers share: each distinct run of bytes is made into one
// text and handed out to every element that holds it.
#include "library/prefetch.h"
#include "library/xml_attributes.h"
#include "library/xml_text.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace kolmo::xml {

// Every text of a document (names, values, texts and tails) is made once per distinct run of
// bytes and shared by all the elements that hold it: a library repeats its names, indents and most
// values thousands of times. A full table, keyed by the bytes in the parser's buffer, which lives
// as long as the table.
class TextTable {
    // The first HEAD bytes of a text, zero past its end.
    static constexpr size_t HEAD = 12;
    struct Head {
        quint64 first = 0;
        quint32 rest = 0;
        bool operator==(const Head&) const = default;
    };

public:
    // Texts longer than longest are made each time (rarely repeated, and hashing them would not pay).
    TextTable(size_t expected, size_t longest) : longest_(longest) {
        size_t n = 16;
        shift_ = 60;
        while (n < expected * 2) {
            n *= 2;
            --shift_;
        }
        slots_.resize(n);
    }

    // The bytes s measured and hashed, and their slot asked for ahead: an element's attributes
    // are all keyed first, so that the waits for their slots overlap.
    struct Key {
        const char* s;
        size_t length;
        quint64 hash;   // the slot is found at get(): the table may grow in between
        Head head;
    };
    Key key(const char* s) const { return key(s, std::strlen(s)); }
    Key key(const char* s, size_t len) const {
        if (len == 0 || len > longest_)
            return {s, len, 0, {}};
        const quint64 h = hash(s, len);
        prefetch(&slots_[home(h)]);
        return {s, len, h, head_of(s, len)};
    }

    // The text for the bytes s; make turns bytes the table has not seen into one.
    template <typename Make>
    SharedText get(const char* s, Make&& make) {
        return get(key(s), make);
    }
    template <typename Make>
    SharedText get(const Key& k, Make&& make) {
        const char* s = k.s;
        const size_t len = k.length;
        if (len == 0)
            return SharedText();
        if (len > longest_)
            return make(s, len);
        // Most texts are short: their bytes are compared in the slot, not in the buffer far behind.
        size_t i = home(k.hash);
        for (;; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (!slot.key)
                break;
            if (slot.length == len && slot.head() == k.head &&
                (len <= HEAD || std::memcmp(slot.key + HEAD, s + HEAD, len - HEAD) == 0))
                return slot.text.copy();
        }
        Slot& slot = slots_[i];
        slot.key = s;
        slot.length = quint32(len);
        slot.head_first = k.head.first;
        slot.head_rest = k.head.rest;
        slot.text = BulkCopies(make(s, len));
        SharedText made = slot.text.copy();
        if (++used_ * 2 > slots_.size())
            grow();
        return made;
    }

private:
    // The n < 8 bytes at s as the low bytes of a word, the rest zero (two loads, no call to copy).
    static quint64 load_short(const char* s, size_t n) {
        if (n >= 4) {
            quint32 a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            return quint64(a) | (quint64(b) << ((n - 4) * 8));
        }
        if (n >= 2) {
            quint16 a, b;
            std::memcpy(&a, s, 2);
            std::memcpy(&b, s + n - 2, 2);
            return quint64(a) | (quint64(b) << ((n - 2) * 8));
        }
        return n ? quint64(static_cast<unsigned char>(*s)) : 0;
    }
    static Head head_of(const char* s, size_t len) {
        Head h;
        if (len >= 8) {
            std::memcpy(&h.first, s, 8);
            h.rest = len >= HEAD ? [&] { quint32 r; std::memcpy(&r, s + 8, 4); return r; }() : quint32(load_short(s + 8, len - 8));
        } else {
            h.first = load_short(s, len);
        }
        return h;
    }

    // Eight bytes per step; only needs to spread well over the slots.
    static quint64 hash(const char* s, size_t len) {
        quint64 h = 0x9E3779B97F4A7C15ull ^ len;
        size_t i = 0;
        for (; i + 8 <= len; i += 8) {
            quint64 w;
            std::memcpy(&w, s + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        h = (h ^ load_short(s + i, len - i)) * 0x94D049BB133111EBull;
        return h ^ (h >> 29);
    }
    // The hash's high bits are its best mixed.
    size_t home(quint64 h) const { return size_t((h * 0x9E3779B97F4A7C15ull) >> shift_); }

    void grow() {
        --shift_;
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (Slot& slot : old) {
            if (!slot.key)
                continue;
            size_t i = home(hash(slot.key, slot.length));
            while (slots_[i].key)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = std::move(slot);
        }
    }

    struct Slot {
        const char* key = nullptr;   // into the parser's buffer
        BulkCopies text;             // counted once, when the table goes
        quint64 head_first = 0;      // the Head, laid out so that the slot takes 40 bytes
        quint32 head_rest = 0;
        quint32 length = 0;
        Head head() const { return {head_first, head_rest}; }
    };
    size_t longest_;
    std::vector<Slot> slots_;
    int shift_;
    size_t used_ = 0;
    static_assert(sizeof(Slot) == 40);
};

inline SharedText made_text(const char* s, size_t len) { return SharedText(QString::fromUtf8(s, qsizetype(len))); }

inline SharedText made_name(const char* s, size_t len) { return intern_name(QString::fromUtf8(s, qsizetype(len))); }

// The parse gives one name one text, so a repeated name is a repeated identity.
inline const SharedText* repeated_name(const AttributeList& attributes) {
    const AttributeSlot* a = attributes.data();
    const qsizetype n = attributes.size();
    if (n <= 16) {
        for (qsizetype i = 0; i < n; ++i)
            for (qsizetype j = i + 1; j < n; ++j)
                if (a[i].name.identity() == a[j].name.identity())
                    return &a[i].name;
        return nullptr;
    }
    std::unordered_set<const void*> seen;
    for (qsizetype i = 0; i < n; ++i)
        if (!seen.insert(a[i].name.identity()).second)
            return &a[i].name;
    return nullptr;
}

} // namespace kolmo::xml
