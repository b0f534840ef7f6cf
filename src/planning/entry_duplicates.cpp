#include "planning/entry_duplicates.h"

#include "app/text.h"
#include "planning/assignment_plan.h"
#include "params/value_conversion.h"

#include <QSet>
#include <QStringList>

namespace kolmo {

EntryDuplicates::GroupKey EntryDuplicates::group_key(const BulkEntry& e) {
    const QString& tag = stored_attribute(*e.property, u"Tag");
    if (!has_last_tag_ || tag.constData() != last_tag_.constData() || tag.size() != last_tag_.size()) {
        auto t = tag_by_text_.constFind(tag);
        if (t == tag_by_text_.cend()) {
            const QString key = tag_keys_.key(strip(tag));
            qint64 number = -1;
            if (!key.isEmpty()) {
                auto k = tag_by_key_.constFind(key);
                if (k == tag_by_key_.cend())
                    k = tag_by_key_.insert(key, quint32(tag_by_key_.size()));
                number = *k;
            }
            t = tag_by_text_.insert(tag, number);
        }
        // Held, so that its characters stay where they are.
        last_tag_ = tag;
        last_tag_key_ = *t;
        has_last_tag_ = true;
    }
    if (last_tag_key_ < 0)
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
        n = element_by_node_.insert(e.element.get(), id);
    }
    return GroupKey(*n) << 32 | quint32(last_tag_key_);
}

const BulkEntry& EntryDuplicates::entry(Place p) const {
    return (*lists_.constFind(p.list)->entries)[p.position];
}

void EntryDuplicates::add_list(quint32 list, const QList<BulkEntry>& entries) {
    List& added = lists_[list];
    added.entries = &entries;
    added.keys.resize(size_t(entries.size()));
    // A group is worked out once after the list, however many members it gained.
    QSet<GroupKey> grown;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const GroupKey key = group_key(entries[i]);
        added.keys[size_t(i)] = key;
        if (key == NO_GROUP)
            continue;
        const Place place{list, quint32(i)};
        const size_t element = size_t(key >> 32);
        const quint32 tag = quint32(key);
        if (element >= by_element_.size())
            by_element_.resize(element + 1);
        std::vector<Slot>& held = by_element_[element];
        for (const Slot& s : held) {
            if (s.tag != tag)
                continue;
            QList<Place>& members = shared_[key];
            if (members.isEmpty())
                members.append(s.place);
            members.append(place);
            grown.insert(key);
            break;
        }
        held.push_back({tag, place});
    }
    for (const GroupKey key : std::as_const(grown))
        rework(shared_.value(key));
}

void EntryDuplicates::remove_list(quint32 list) {
    auto it = lists_.find(list);
    if (it == lists_.end())
        return;
    QSet<GroupKey> shrunk;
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
        if (shared_.contains(key)) {
            marks_.remove(packed({list, quint32(i)}));
            shrunk.insert(key);
        }
    }
    for (const GroupKey key : std::as_const(shrunk)) {
        auto members = shared_.find(key);
        members->removeIf([&](const Place& p) { return p.list == list; });
        if (members->size() < 2) {
            if (!members->isEmpty())
                marks_.remove(packed(members->first()));
            shared_.erase(members);
            continue;
        }
        rework(*members);
    }
    lists_.erase(it);
}

void EntryDuplicates::clear() {
    *this = EntryDuplicates();
}

void EntryDuplicates::rework(const QList<Place>& members) {
    const QString tag_key = tag_keys_.key(strip(entry(members.first()).property->get(u"Tag")));
    const QString note = QStringLiteral("Конфликт тега в элементе: Tag='") + tag_key +
                         QStringLiteral("' назначен нескольким параметрам (вхождений: %1)").arg(members.size());
    QHash<QString, QList<Place>> by_value;
    QStringList value_order;
    for (const Place p : members) {
        marks_.insert(packed(p), {1, note});
        const BulkEntry& e = entry(p);
        const QString value_key =
            _semantic_property_value_key(strip(e.property->get(u"Tag")), strip(e.property->get(u"Value")), e.property);
        QList<Place>& same = by_value[value_key];
        if (same.isEmpty())
            value_order.append(value_key);
        same.append(p);
    }
    for (const QString& value_key : std::as_const(value_order)) {
        const QList<Place>& same = by_value[value_key];
        if (same.size() < 2)
            continue;
        const QString full_note = QStringLiteral("Полный конфликт Tag+Value в элементе: Tag='") + tag_key +
                                  QStringLiteral("', Value='") + value_key +
                                  QStringLiteral("' (вхождений: %1)").arg(same.size());
        for (const Place p : same)
            marks_.insert(packed(p), {2, full_note});
    }
}

const EntryDuplicates::Mark& EntryDuplicates::mark(Place place) const {
    static const Mark none;
    auto it = marks_.constFind(packed(place));
    return it == marks_.cend() ? none : *it;
}

} // namespace kolmo
