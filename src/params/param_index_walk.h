#pragma once
// What every filing of the parameter index shares: the walk over an element's occurrences and the
// tables it looks its texts up in. A build splits its walk over several threads, so nothing here
// writes state shared between filings (the statics are names read only once made).
#include "app/constants.h"
#include "library/xml_element.h"
#include "library/xml_text.h"
#include "params/guid_set.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace kolmo::index_walk {

inline const QString kGuid = QStringLiteral("Guid");
inline const QString kName = QStringLiteral("Name");
inline const QString kValue = QStringLiteral("Value");
inline const QString kTag = QStringLiteral("Tag");
inline const QString kProperties = QStringLiteral("Properties");
inline const QString kProperty = QStringLiteral("Property");

// A power of two of slots for about this many texts, within the bounds.
inline size_t slot_count(qsizetype expected, size_t least, size_t most) {
    size_t n = least;
    while (n < size_t(expected) && n < most)
        n *= 2;
    return n;
}

// Entries looked up by a text: first by the identity of its characters (the texts of one library,
// one paste or one index record share them, so a hit compares two pointers), then by value. Each
// slot keeps its text, so the characters it points at cannot be freed and reused by another text.
template <typename V>
class TextTable {
public:
    // Room for about this many distinct texts in the identity slots.
    explicit TextTable(qsizetype expected) : slots_(slot_count(expected, 64, kMostSlots)) {}

    template <typename Make>
    V& get(const QString& text, Make&& make) {
        Slot& s = slots_[slot_of(text)];
        if (s.value && s.key.isSharedWith(text) && s.key.constData() == text.constData() && s.key.size() == text.size())
            return *s.value;
        V* v;
        if (auto it = index_.constFind(text); it != index_.cend()) {
            v = *it;
        } else {
            values_.push_back(make(text));
            v = &values_.back();
            index_.insert(text, v);
        }
        s.key = text;
        s.value = v;
        return *v;
    }

private:
    static constexpr size_t kMostSlots = size_t(1) << 16;
    size_t slot_of(const QString& t) const {
        const auto p = reinterpret_cast<quintptr>(t.constData());
        return ((p >> 4) ^ (p >> 20) ^ size_t(t.size())) & (slots_.size() - 1);
    }
    struct Slot {
        QString key;
        V* value = nullptr;
    };
    std::vector<Slot> slots_;
    std::deque<V> values_;   // stable addresses
    QHash<QString, V*> index_;
};

// Stored values by the identity of the tree's text that holds them: most values are shared by
// many elements, so a hit finds the value's id without reading its characters. One slot per
// position (a newer text takes it over); each slot holds its text, so the address it keys on
// cannot be reused.
class ValueIds {
public:
    // None expected: no slots, for a filing that never asks.
    explicit ValueIds(qsizetype expected) : slots_(expected > 0 ? slot_count(expected, 256, kMostSlots) : 0) {}
    template <typename Texts>
    int id_of(Texts& texts, const xml::SharedText& value) {
        const auto p = reinterpret_cast<quintptr>(value.identity());
        Slot& s = slots_[((p >> 4) ^ (p >> 21)) & (slots_.size() - 1)];
        if (s.text.identity() != value.identity() || !p) {
            s.id = texts.raw_id(value.str());
            s.text = value;
        }
        return s.id;
    }

private:
    static constexpr size_t kMostSlots = size_t(1) << 17;
    struct Slot {
        xml::SharedText text;
        int id = -1;
    };
    std::vector<Slot> slots_;
};

// Ids known to be in a set, for a cheap first test: an open-addressing table of ids, -1 free.
class KnownIds {
public:
    // False when the id was known already.
    bool add(int id) {
        if (size_t(count_ + 1) * 2 > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        size_t at = home(id, mask);
        for (; slots_[at] >= 0; at = (at + 1) & mask)
            if (slots_[at] == id)
                return false;
        slots_[at] = id;
        ++count_;
        return true;
    }
    // Knows none again, its room kept.
    void reset() {
        std::fill(slots_.begin(), slots_.end(), -1);
        count_ = 0;
    }

private:
    static size_t home(int id, size_t mask) { return size_t(quint32(id) * 0x9E3779B1u) & mask; }
    void grow() {
        std::vector<int32_t> old = std::move(slots_);
        slots_.assign(std::max<size_t>(16, old.size() * 2), -1);
        const size_t mask = slots_.size() - 1;
        for (const int32_t id : old) {
            if (id < 0)
                continue;
            size_t at = home(id, mask);
            while (slots_[at] >= 0)
                at = (at + 1) & mask;
            slots_[at] = id;
        }
    }
    std::vector<int32_t> slots_;
    qsizetype count_ = 0;
};

inline bool same_text(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() ||
                                    std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

// Puts the GUID's id into a set of the index's table; a set that holds another table takes the text.
inline void file_id(GuidSet& set, const GuidTablePtr& table, int id) {
    if (set.adopt(table))
        set.insert_id(id);
    else
        set.insert(table->guid(id));
}

// The attributes of a <Property> child that filing reads.
struct PropertyFields {
    const QString* name;
    const xml::SharedText* value;
    const QString* tag;
};

// The reader and the editors share one copy of each name, so most names are told apart by that
// copy's identity without reading them.
struct PropertyNames {
    xml::SharedText property = xml::intern_name(kProperty);
    xml::SharedText name = xml::intern_name(kName);
    xml::SharedText value = xml::intern_name(kValue);
    xml::SharedText tag = xml::intern_name(kTag);
    QString none;
    xml::SharedText no_value;
    static const PropertyNames& get() {
        static const PropertyNames names;
        return names;
    }
};

// The fields of a <Property> child, the first of each attribute counting as a look-up by name
// would find it; false for any other child.
inline bool property_fields(const PropertyNames& known, const xml::Element& prop, PropertyFields& out) {
    if (prop.sharedTag().identity() != known.property.identity() && prop.tag() != kProperty)
        return false;
    out = {&known.none, &known.no_value, &known.none};
    bool seen_name = false, seen_value = false, seen_tag = false;
    const xml::AttributeList attributes = prop.attributes();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        const xml::AttributeSlot& a = *it.slot();
        const void* id = a.name.identity();
        const bool is_name = id == known.name.identity();
        const bool is_value = !is_name && id == known.value.identity();
        const bool is_tag = !is_name && !is_value && id == known.tag.identity();
        const bool other = !is_name && !is_value && !is_tag;
        if (!seen_name && (is_name || (other && same_text(a.name.str(), kName)))) {
            out.name = &a.value.str();
            seen_name = true;
        } else if (!seen_value && (is_value || (other && same_text(a.name.str(), kValue)))) {
            out.value = &a.value;
            seen_value = true;
        } else if (!seen_tag && (is_tag || (other && same_text(a.name.str(), kTag)))) {
            out.tag = &a.value.str();
            seen_tag = true;
        }
    }
    return true;
}

// Where a walk over an element's occurrences starts: past its Caption (when it has a GUID) or
// not, and at this child of its first Properties.
struct WalkStart {
    bool caption = true;
    qsizetype child = 0;
};

// Calls file(name, tag, value, raw) for the element's Caption (when it has a GUID; value null) and for each of its
// first Properties' Property children, with the full name record of the filing cache, while file returns true.
template <typename Cache, typename File>
void for_each_occurrence(Cache& cache, const QString& guid, const xml::Element& elem, const xml::ElementPtr& props,
                         File&& file, WalkStart start = {}) {
    if (start.caption && !guid.isEmpty() &&
        !file(cache.full_name(CAPTION_PARAM_NAME), QString(), nullptr, elem.get(CAPTION_TAG)))
        return;
    if (!props)
        return;
    const PropertyNames& known = PropertyNames::get();
    const auto& children = props->children();
    for (qsizetype c = start.child; c < children.size(); ++c) {
        PropertyFields f;
        if (!property_fields(known, *children[c], f))
            continue;
        auto& slot = cache.stored_name(*f.name);
        if (slot.full_name.isEmpty())
            continue;
        if (!file(slot, *f.tag, f.value, f.value->str()))
            return;
    }
}

} // namespace kolmo::index_walk
