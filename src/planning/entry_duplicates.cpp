#include "planning/entry_duplicates.h"

#include "app/text.h"
#include "planning/assignment_plan.h"
#include "params/value_conversion.h"

namespace kolmo {

const EntryDuplicates::TagText& EntryDuplicates::tag_text(const QString& tag) {
    if (has_last_tag_ && tag.constData() == last_tag_.constData() && tag.size() == last_tag_.size())
        return last_tag_text_;
    auto t = tag_by_text_.constFind(tag);
    if (t == tag_by_text_.cend()) {
        const QString key = tag_keys_.key(strip(tag));
        qint64 number = -1;
        if (!key.isEmpty()) {
            auto k = tag_by_key_.constFind(key);
            if (k == tag_by_key_.cend()) {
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

EntryDuplicates::GroupKey EntryDuplicates::group_key(const BulkEntry& e) {
    const qint64 tag = tag_text(stored_attribute(*e.property, u"Tag")).key;
    if (tag < 0)
        return NO_GROUP;
    auto n = element_by_node_.constFind(e.element.get());
    if (n == element_by_node_.cend()) {
        quint32 id = next_element_;
        // Nodes of one Guid are one element.
        if (!e.guid.isEmpty()) {
            auto g = element_by_guid_.constFind(e.guid);
            if (g == element_by_guid_.cend())
                g = element_by_guid_.insert(e.guid, id);
            id = *g;
        }
        if (id == next_element_)
            ++next_element_;
        n = element_by_node_.insert(e.element.get(), {e.element, id});
    }
    return GroupKey(n->number) << 32 | quint32(tag);
}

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

void EntryDuplicates::add_list(quint32 list, const QList<BulkEntry>& entries) {
    List& added = lists_[list];
    added.entries = entries;
    added.keys.assign(size_t(entries.size()), NO_GROUP);
    added.values.assign(size_t(entries.size()), NO_VALUE);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const GroupKey key = group_key(entries[i]);
        added.keys[size_t(i)] = key;
        if (key == NO_GROUP)
            continue;
        const size_t element = size_t(key >> 32);
        if (element >= by_element_.size())
            by_element_.resize(element + 1);
        by_element_[element].push_back({quint32(key), {list, quint32(i)}});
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
                s = held.back();
                held.pop_back();
                break;
            }
    }
    lists_.erase(it);
}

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
    if (c.members < 2)
        return c;
    c.value = value_number(place);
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
    if (c.same_value >= 2)
        return {2, QStringLiteral("Полный конфликт Tag+Value в элементе: Tag='") + tag_key + QStringLiteral("', Value='") +
                       value_keys_[qsizetype(c.value)] + QStringLiteral("' (вхождений: %1)").arg(c.same_value)};
    return {1, QStringLiteral("Конфликт тега в элементе: Tag='") + tag_key +
                   QStringLiteral("' назначен нескольким параметрам (вхождений: %1)").arg(c.members)};
}

} // namespace kolmo
