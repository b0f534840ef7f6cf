/*
 * Finds tags that occur more than once within one element and tells whether their values agree
 * too. Lists of entries join through add_lists, which numbers elements and tags, joins the two
 * numbers into a group key and files each keyed occurrence in by_element_ under its element. level
 * and mark then count the occurrences sharing the key of one place. Value numbers are worked out
 * late, by the first count that needs them. All numbers hold until clear, so a removed list can
 * return with its row without being read again.
 */
#include "planning/entry_duplicates.h"

#include "app/parallel_ranges.h"
#include "app/text.h"
#include "planning/assignment_plan.h"
#include "params/value_conversion.h"

#include <algorithm>
#include <utility>

namespace kolmo {

// Looks the raw text up first, so stripping and key making happen once per distinct text. The
// result refers to last_tag_text_, which a call for another tag overwrites: take what is needed
// before calling again.
const EntryDuplicates::TagText& EntryDuplicates::tag_text(const QString& tag) {
    if (has_last_tag_ && tag.constData() == last_tag_.constData() && tag.size() == last_tag_.size())
        return last_tag_text_;
    auto t = tag_by_text_.constFind(tag);
    if (t == tag_by_text_.cend()) {
        const QString key = tag_keys_.key(strip(tag));
        // -1 stays for a tag whose key is empty; the text is remembered all the same, and
        // group_key turns it into NO_GROUP.
        qint64 number = -1;
        if (!key.isEmpty()) {
            auto k = tag_by_key_.constFind(key);
            if (k == tag_by_key_.cend()) {
                // The number is the index the key is about to take in tag_key_texts_, which is how
                // mark gets from a group key back to the text.
                k = tag_by_key_.insert(key, quint32(tag_key_texts_.size()));
                tag_key_texts_.append(key);
            }
            number = *k;
        }
        t = tag_by_text_.insert(tag, {number, quint32(tag_by_text_.size())});
    }
    // Held, so that its characters stay where they are.
    last_tag_ = tag;
    last_tag_text_ = *t;
    has_last_tag_ = true;
    return last_tag_text_;
}

namespace {

bool same_text(const QString& a, const QString& b) {
    // Texts sharing one buffer are equal without reading their characters; equal texts in separate
    // buffers still need the full comparison.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

quint32 EntryDuplicates::element_number(const BulkEntry& e) {
    const xml::Element* node = e.element.get();
    // Entries tend to repeat the order in which nodes were first numbered, so the node after the
    // last one found is tried before the hash. The Guid is compared too, since a node may have
    // been given another.
    if (next_node_ < nodes_.size() && nodes_[next_node_].held.get() == node && same_text(nodes_[next_node_].guid, e.guid))
        return nodes_[next_node_++].number;
    auto n = node_index_.constFind(node);
    if (n != node_index_.cend() && same_text(nodes_[*n].guid, e.guid)) {
        next_node_ = *n + 1;
        return nodes_[*n].number;
    }
    quint32 id = next_element_;
    // Nodes of one Guid are one element.
    if (!e.guid.isEmpty()) {
        auto g = element_by_guid_.constFind(e.guid);
        if (g == element_by_guid_.cend())
            g = element_by_guid_.insert(e.guid, id);
        id = *g;
    }
    // The number is used up only if the Guid did not lead to an earlier one. A node without a Guid
    // always takes a new number here.
    if (id == next_element_)
        ++next_element_;
    if (n != node_index_.cend()) {
        // The node has another Guid now: it is numbered by that one.
        nodes_[*n].guid = e.guid;
        nodes_[*n].number = id;
        next_node_ = *n + 1;
        return id;
    }
    node_index_.insert(node, quint32(nodes_.size()));
    // Holding the element keeps its address from being reused, so the raw pointer in node_index_
    // cannot come to mean another node.
    nodes_.push_back({e.element, e.guid, id});
    next_node_ = nodes_.size();
    return id;
}

// The element number fills the upper 32 bits and the tag number the lower: element 3 with tag 5
// gives 0x0000000300000005. The tag is checked first, so an entry without a tag key uses up no
// element number.
EntryDuplicates::GroupKey EntryDuplicates::group_key(const BulkEntry& e, const QString& stored_tag) {
    const qint64 tag = tag_text(stored_tag).key;
    if (tag < 0)
        return NO_GROUP;
    return GroupKey(element_number(e)) << 32 | quint32(tag);
}

// Fills the number in on first use and keeps it in the list, so later counts over the same group
// only compare integers.
quint32 EntryDuplicates::value_number(Place place) const {
    const List& list = *lists_.constFind(place.list);
    quint32& number = list.values[place.position];
    if (number != NO_VALUE)
        return number;
    const xml::Element& prop = *list.entries[place.position].property;
    const QString& tag = stored_attribute(prop, u"Tag");
    const QString& value = stored_attribute(prop, u"Value");
    const auto key_number = [&] {
        const QString key = _semantic_property_value_key(strip(tag), strip(value), list.entries[place.position].property);
        auto k = value_by_key_.constFind(key);
        if (k == value_by_key_.cend()) {
            k = value_by_key_.insert(key, quint32(value_keys_.size()));
            value_keys_.append(key);
        }
        return *k;
    };
    const auto text = tag_by_text_.constFind(tag);
    // The value key can be shared between properties by tag and value text only when the property
    // adds nothing else to it; otherwise it is made from this very property.
    if (text == tag_by_text_.cend() || !editor_from_tag_alone(prop)) {
        number = key_number();
        return number;
    }
    const QPair<quint32, QString> texts{text->text, value};
    auto v = value_by_texts_.constFind(texts);
    if (v == value_by_texts_.cend())
        v = value_by_texts_.insert(texts, key_number());
    number = *v;
    return number;
}

// A list number still in use must be removed first, or its old slots would stay in by_element_ and
// be counted again.
void EntryDuplicates::add_lists(const QList<Joining>& joining) {
    // The lists whose groups are not known yet, and where their occurrences start in one count.
    QList<List*> fresh;
    QList<qsizetype> starts{0};
    // All made first: a list made later moves those made before.
    for (const Joining& j : joining)
        lists_[j.list];
    for (const Joining& j : joining) {
        List& added = *lists_.find(j.list);
        auto left = j.row ? left_.find(j.row.get()) : left_.end();
        // The same buffer and size mean the row still shows the very list that was kept, so its
        // group and value numbers are taken over as they are.
        if (left != left_.end() && left->entries.constData() == j.entries->constData() &&
            left->entries.size() == j.entries->size()) {
            added = std::move(*left);
            left_.erase(left);
            continue;
        }
        added.entries = *j.entries;
        added.row = j.row;
        added.keys.assign(size_t(j.entries->size()), NO_GROUP);
        added.values.assign(size_t(j.entries->size()), NO_VALUE);
        fresh.append(&added);
        starts.append(starts.constLast() + j.entries->size());
    }
    // Reading a tag mostly waits on memory: the tags are found side by side, then numbered in order.
    // The lists are shared with their rows: read through const access only, or every thread
    // would copy the same list at once.
    std::vector<const QString*> tags(size_t(starts.constLast()));
    for_each_range(tags.size(), kLeastElementsPerThread, [&](size_t begin, size_t end) {
        // With lists of 3, 0 and 2 entries starts is 0, 3, 3, 5; a range beginning at 3 lands on
        // list 2, past the empty one. Each thread writes only its own places in tags.
        qsizetype list = std::upper_bound(starts.cbegin(), starts.cend(), qsizetype(begin)) - starts.cbegin() - 1;
        for (size_t at = begin; at < end; ++at) {
            while (starts.at(list + 1) <= qsizetype(at))
                ++list;
            const List& from = *fresh.at(list);
            tags[at] = &stored_attribute(*from.entries.at(qsizetype(at) - starts.at(list)).property, u"Tag");
        }
    }, kMostMemoryBoundThreads);
    for (qsizetype l = 0; l < fresh.size(); ++l) {
        // Read in place as well: a copy of the list would no longer be known as its row's when it comes back.
        List& list = *fresh.at(l);
        const QList<BulkEntry>& entries = std::as_const(list.entries);
        for (qsizetype i = 0; i < entries.size(); ++i)
            list.keys[size_t(i)] = group_key(entries.at(i), *tags[size_t(starts.at(l) + i)]);
    }
    // Lists taken back from left_ are filed here too, because their slots were taken out when they
    // left.
    for (const Joining& j : joining) {
        const std::vector<GroupKey>& keys = lists_.constFind(j.list)->keys;
        for (size_t i = 0; i < keys.size(); ++i) {
            const GroupKey key = keys[i];
            if (key == NO_GROUP)
                continue;
            const size_t element = size_t(key >> 32);
            if (element >= by_element_.size())
                by_element_.resize(element + 1);
            by_element_[element].push_back({quint32(key), {j.list, quint32(i)}});
        }
    }
}

// Keeps the numbered list under its row's address; the row held inside the list keeps that address
// from being reused. A list without a row is dropped.
void EntryDuplicates::leave(List&& list) {
    if (!list.row)
        return;
    left_.insert(list.row.get(), std::move(list));
    // Rows held nowhere else will not be shown again; looked for each time the kept ones double.
    if (left_.size() > 2 * left_looked_through_) {
        left_.removeIf([](const auto& it) { return it.value().row.use_count() == 1; });
        // The floor of 8 spares small collections: the next search comes at 17 kept lists at the
        // earliest.
        left_looked_through_ = std::max<qsizetype>(left_.size(), 8);
    }
}

void EntryDuplicates::remove_list(quint32 list) {
    auto it = lists_.find(list);
    if (it == lists_.end())
        return;
    const std::vector<GroupKey>& keys = it->keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        const GroupKey key = keys[i];
        if (key == NO_GROUP)
            continue;
        std::vector<Slot>& held = by_element_[size_t(key >> 32)];
        for (Slot& s : held)
            if (s.place.list == list && s.place.position == i) {
                // The last slot fills the gap, as counting does not depend on order. The loop must
                // end here, since pop_back invalidates its end.
                s = held.back();
                held.pop_back();
                break;
            }
    }
    leave(std::move(*it));
    lists_.erase(it);
}

// Empties the slots but keeps the numbering, on which the keys of the lists put aside still rely.
void EntryDuplicates::remove_lists() {
    for (std::vector<Slot>& held : by_element_)
        held.clear();
    for (List& list : lists_)
        leave(std::move(list));
    lists_.clear();
}

// Forgets the numbers together with the lists kept in left_, whose keys would mean nothing without
// them.
void EntryDuplicates::clear() {
    *this = EntryDuplicates();
}

EntryDuplicates::Counts EntryDuplicates::counts(Place place) const {
    Counts c;
    auto it = lists_.constFind(place.list);
    if (it == lists_.cend() || place.position >= it->keys.size())
        return c;
    c.key = it->keys[place.position];
    if (c.key == NO_GROUP)
        return c;
    const quint32 tag = quint32(c.key);
    const std::vector<Slot>& held = by_element_[size_t(c.key >> 32)];
    for (const Slot& s : held)
        c.members += s.tag == tag;
    // A tag that stands alone has nothing to agree with, so its value key is never made.
    if (c.members < 2)
        return c;
    c.value = value_number(place);
    // The place counts itself, so same_value is at least 1. For values A, A, B under one tag,
    // members is 3 throughout; same_value is 2 for each A, giving level 2, and 1 for B, giving
    // level 1.
    for (const Slot& s : held)
        if (s.tag == tag && value_number(s.place) == c.value)
            ++c.same_value;
    return c;
}

int EntryDuplicates::level(Place place) const {
    const Counts c = counts(place);
    if (c.members < 2)
        return 0;
    return c.same_value >= 2 ? 2 : 1;
}

EntryDuplicates::Mark EntryDuplicates::mark(Place place) const {
    const Counts c = counts(place);
    if (c.members < 2)
        return {};
    const QString& tag_key = tag_key_texts_[qsizetype(quint32(c.key))];
    // arg applies to the last literal alone, so a "%1" inside the tag or value text is left as it
    // is.
    if (c.same_value >= 2)
        return {2, QStringLiteral("Полный конфликт Tag+Value в элементе: Tag='") + tag_key + QStringLiteral("', Value='") +
                       value_keys_[qsizetype(c.value)] + QStringLiteral("' (вхождений: %1)").arg(c.same_value)};
    return {1, QStringLiteral("Конфликт тега в элементе: Tag='") + tag_key +
                   QStringLiteral("' назначен нескольким параметрам (вхождений: %1)").arg(c.members)};
}

} // namespace kolmo
