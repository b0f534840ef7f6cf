#include "planning/bulk_rename.h"

#include "app/constants.h"
#include "app/text.h"
#include "planning/bulk_overview_rows.h"
#include "params/tag_key_cache.h"

#include <QHash>
#include <QVarLengthArray>

#include <optional>
#include <vector>

namespace kolmo {

namespace {

const QString NAME = QStringLiteral("Name");
const QString VALUE = QStringLiteral("Value");

// Whether two texts are equal, the same stored copy first.
bool same_text(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Whether a child is a <Property>: tags are interned, so this is mostly a pointer comparison.
bool is_property(const xml::Element& e) {
    static const xml::SharedText property = xml::intern_name(QStringLiteral("Property"));
    return e.sharedTag() == property;
}

} // namespace

void AffectedElements::add(const xml::ElementPtr& elem) {
    nodes.append(elem);
    const QString& guid = stored_attribute(*elem, u"Guid");
    const qsizetype before = guids_.size() + without_guid_.size();
    if (guid.isEmpty())
        without_guid_.insert(elem->id());
    else
        guids_.insert(guid);
    if (guids_.size() + without_guid_.size() != before)
        ++count;
}

void AffectedElements::reserve(qsizetype elements) {
    nodes.reserve(elements);
    guids_.reserve(elements);
}

// ---- One parameter

namespace {

// The tag keys of the properties by their position: the elements of a library list their
// parameters alike, so the tag at a position is mostly the one met there before and its key is
// not looked up again.
class TagKeysByPosition {
public:
    const QString& key(qsizetype position, const QString& tag) {
        if (position >= qsizetype(memo_.size()))
            memo_.resize(size_t(position) + 1);
        Slot& s = memo_[size_t(position)];
        if (!s.known || !same_text(s.tag, tag)) {
            s.tag = tag;
            s.key = keys_.key(tag);
            s.known = true;
        }
        return s.key;
    }
    TagKeyCache& keys() { return keys_; }

private:
    struct Slot {
        QString tag;
        QString key;
        bool known = false;
    };
    TagKeyCache keys_;
    std::vector<Slot> memo_;
};

// The plan of the common case without the general planner: no other property carries the new Name
// or, for a tagged source, a tag of the same key. Empty when another property may be involved.
std::optional<PropertyAssignmentPlan> lone_rename_plan(const xml::Element& props, qsizetype source_at,
                                                       const QString& new_full_name, TagKeysByPosition& tag_keys) {
    const xml::ElementPtr& source = props.children()[source_at];
    const QString& tag = stored_attribute(*source, u"Tag");
    const QString key = tag_keys.key(source_at, tag);   // a copy: the memo may grow below
    PropertyAssignmentPlan plan;
    plan.survivor = source;
    if (key.isEmpty()) {
        // Without a tag key the Tag goes and the value stays as it is.
        plan.updates = {{NAME, new_full_name}, {VALUE, source->get(VALUE)}};
        plan.remove_attrs = {QStringLiteral("Tag")};
        return plan;
    }
    const QList<xml::ElementPtr>& children = props.children();
    for (qsizetype i = 0; i < children.size(); ++i) {
        const xml::Element& p = *children[i];
        if (i != source_at && is_property(p) && tag_keys.key(i, stored_attribute(p, u"Tag")) == key)
            return std::nullopt;
    }
    // A lone filled value agrees with itself: trimmed, or none when blank.
    QString value = strip(stored_attribute(*source, VALUE));
    plan.updates = {{NAME, new_full_name}, {VALUE, value.isEmpty() ? QString() : std::move(value)}, {QStringLiteral("Tag"), tag}};
    return plan;
}

} // namespace

RenamePlanning plan_parameter_rename(const QList<xml::ElementPtr>& elements, const QString& old_full_name,
                                     const QString& new_full_name) {
    RenamePlanning out;
    out.affected.reserve(elements.size());
    TagKeysByPosition tag_keys;
    // Properties are found by their row, as the overview shows them: "Разное|X" and "X" are one.
    const ParamRowKey old_key = param_row_key(old_full_name);
    const ParamRowKey new_key = param_row_key(new_full_name);
    const ParamRowNames old_names(old_key);
    const ParamRowNames new_names(new_key);
    // A property keeps its own way of writing the group while the group stays.
    const bool group_stays = old_key.group == new_key.group;
    const QString& grouped_new_name = group_stays ? new_names.grouped() : new_full_name;
    const QString& bare_new_name = group_stays && !new_names.bare().isEmpty() ? new_names.bare() : new_full_name;
    for (const xml::ElementPtr& elem : elements) {
        const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
        if (!props)
            continue;
        // One pass: the source, whether it repeats, and the first other property of the new row.
        qsizetype source_at = -1;
        int sources = 0;
        const QString* taken_by = nullptr;
        const QList<xml::ElementPtr>& children = props->children();
        for (qsizetype i = 0; i < children.size(); ++i) {
            const xml::Element& p = *children[i];
            if (!is_property(p))
                continue;
            const QString& name = stored_attribute(p, NAME);
            if (old_names.holds(name)) {
                if (sources++ == 0)
                    source_at = i;
            } else if (!taken_by && new_names.holds(name)) {
                taken_by = &name;
            }
        }
        if (sources == 0)
            continue;
        out.affected.add(elem);
        if (sources > 1) {
            out.conflicts.append({elem, QStringLiteral("исходный параметр уже продублирован; сначала удалите дубли")});
            continue;
        }
        const xml::ElementPtr& source = children[source_at];
        // Another property of the new row is met under the Name it is written with.
        const QString& target_name = taken_by ? *taken_by
                                     : old_names.is_grouped(stored_attribute(*source, NAME)) ? grouped_new_name
                                                                                              : bare_new_name;
        std::optional<PropertyAssignmentPlan> lone;
        if (!taken_by)
            lone = lone_rename_plan(*props, source_at, target_name, tag_keys);
        if (!lone) {
            auto plan = _plan_property_assignment(props, target_name, source->get(u"Value"), source->get(u"Tag"), source,
                                                  true, &tag_keys.keys());
            if (!plan) {
                out.conflicts.append({elem, plan.error()});
                continue;
            }
            lone = std::move(*plan);
        }
        out.merged_count += int(lone->removals.size());
        out.plans.append({elem, props, std::move(*lone)});
    }
    return out;
}

void apply_rename_plans(const QList<RenamePlan>& plans) {
    SharedTexts names;
    for (const RenamePlan& p : plans)
        _apply_property_assignment_plan(p.props, p.plan, &names);
}

namespace {

// The Name a plan gives its survivor when that is all the overview sees change: nothing created or
// merged, the Value at most trimmed, the Tag as it reads (a removed Tag was blank).
std::optional<QString> plain_rename(const PropertyAssignmentPlan& plan) {
    if (!plan.survivor || plan.create || !plan.removals.isEmpty())
        return std::nullopt;
    const xml::Element& survivor = *plan.survivor;
    for (const QString& name : plan.remove_attrs) {
        if (name != u"Tag")
            return std::nullopt;
        for (const auto& a : survivor.attributes())
            if (a.first == u"Tag" && !a.second.isEmpty())
                return std::nullopt;
    }
    std::optional<QString> new_name;
    for (const auto& [name, value] : plan.updates) {
        if (name == NAME)
            new_name = value;
        else if (name == VALUE ? strip(value) != strip(stored_attribute(survivor, VALUE))
                               : name != u"Tag" || !plan.remove_attrs.isEmpty() || value != stored_attribute(survivor, u"Tag"))
            return std::nullopt;
    }
    return new_name;
}

} // namespace

void add_touched_rows(TouchedRows& touched, const QList<RenamePlan>& plans) {
    for (const RenamePlan& p : plans) {
        if (const std::optional<QString> new_name = plain_rename(p.plan)) {
            touched.add_rename(p.plan.survivor, *new_name);
            continue;
        }
        touched.add_change(p.plan.survivor, p.plan.updates);
        if (p.plan.create)
            touched.add_change(nullptr, *p.plan.create);
        for (const xml::ElementPtr& r : p.plan.removals)
            touched.add_change(r);
    }
}

QString rename_refusal_text(const QList<ElementConflict>& conflicts) {
    return QStringLiteral("Нельзя безопасно объединить параметры. Ни один элемент не изменён.\n\n") +
           conflict_list_text(conflicts);
}

QString rename_question_text(const QString& old_full_name, const QString& new_full_name, const RenamePlanning& p) {
    return QStringLiteral("«") + old_full_name + QStringLiteral("» → «") + new_full_name +
           QStringLiteral("»\n\nБудет затронуто элементов: %1\nБудет переименовано свойств: %2\nБудет объединено "
                          "совместимых записей с одинаковым тегом: %3\n\nЗаполненные значения будут сохранены. Продолжить?")
               .arg(p.affected.count)
               .arg(p.plans.size())
               .arg(p.merged_count);
}

QString rename_description(const QString& old_full_name, const QString& new_full_name, int elements) {
    return QStringLiteral("Переименование параметра: ") + old_full_name + QStringLiteral(" → ") + new_full_name +
           QStringLiteral(" (%1 элементов)").arg(elements);
}

QString rename_report_text(const RenamePlanning& p) {
    return QStringLiteral("Переименовано свойств: %1\nЗатронуто элементов: %2\nОбъединено записей: %3")
        .arg(p.plans.size())
        .arg(p.affected.count)
        .arg(p.merged_count);
}

// ---- A whole group

namespace {

// The distinct Names and tag keys of a group rename's walk as numbers, so that each element's
// same-tag chains and final names are worked out in arrays instead of hashes of texts. Names and
// tags repeat from element to element: each distinct text is split or keyed once.
class GroupRenameNumbers {
public:
    GroupRenameNumbers(const QString& old_group, const QString& new_group, QSet<QString>& affected_attributes)
        : old_group_(old_group), new_group_(new_group), affected_attributes_(affected_attributes) {}

    struct Name {
        int id;          // the Name itself
        int moved_to;    // its Name after the move, -1 when it stays
    };
    Name name(const QString& text) {
        auto it = names_.constFind(text);
        if (it != names_.cend())
            return *it;
        const int id = number_of(text);
        int moved_to = -1;
        const ParamRowKey key = param_row_key(text);
        if (key.group == old_group_) {
            moved_to = number_of(param_row_full_name({new_group_, key.param_name}));
            affected_attributes_.insert(key.param_name);   // met in an element of the walk
        }
        return *names_.insert(text, {id, moved_to});
    }
    const QString& text(int id) const { return texts_[id]; }
    int count() const { return int(texts_.size()); }

    // The number of a tag's key, -1 for an empty key.
    int tag_key(const QString& tag) {
        auto it = tags_.constFind(tag);
        if (it != tags_.cend())
            return *it;
        const QString key = tag_keys_.key(tag);
        int id = -1;
        if (!key.isEmpty()) {
            auto k = keys_.constFind(key);
            if (k == keys_.cend())
                k = keys_.insert(key, int(keys_.size()));
            id = *k;
        }
        return *tags_.insert(tag, id);
    }
    int key_count() const { return int(keys_.size()); }

private:
    // Every text a final Name can be, moved or not, under one number.
    int number_of(const QString& text) {
        auto it = numbers_.constFind(text);
        if (it == numbers_.cend()) {
            it = numbers_.insert(text, int(texts_.size()));
            texts_.append(text);
        }
        return *it;
    }

    const QString& old_group_;
    const QString& new_group_;
    QSet<QString>& affected_attributes_;
    QHash<QString, Name> names_;
    QHash<QString, int> numbers_;
    QList<QString> texts_;
    TagKeyCache tag_keys_;
    QHash<QString, int> tags_;
    QHash<QString, int> keys_;
};

} // namespace

GroupRenamePlanning plan_group_rename(const QList<xml::ElementPtr>& elements, const QString& old_group,
                                      const QString& new_group) {
    GroupRenamePlanning out;
    out.affected.reserve(elements.size());
    GroupRenameNumbers numbers(old_group, new_group, out.affected_attributes);
    // Per element, by property position; kept from element to element so that they are not
    // allocated again. Marks by number carry the element's turn, so they need no clearing.
    std::vector<int> name_of, source_name, planned_name, next, tail;
    std::vector<std::optional<QString>> planned_value;
    std::vector<char> removed;
    std::vector<int> planned_order, heads;
    std::vector<qsizetype> head_turn, head_at, name_turn;
    qsizetype turn = 0;
    // The element's <Property> children, read in place (the walk changes nothing).
    std::vector<const xml::ElementPtr*> properties;
    const auto prop_at = [&](size_t i) -> const xml::Element& { return **properties[i]; };
    // The Name and tag met last at each position, with their numbers: the elements of a library
    // list their parameters alike, so most are not looked up again.
    struct Memo {
        QString name;
        GroupRenameNumbers::Name name_number{-1, -1};
        QString tag;
        int tag_number = -1;
        bool tag_known = false;
    };
    std::vector<Memo> memo;
    for (const xml::ElementPtr& elem : elements) {
        const xml::ElementPtr props_node = elem ? elem->find(u"Properties") : nullptr;
        if (!props_node)
            continue;
        // Each element's properties by position: the new Name of a source, the planned Name and
        // Value, removal, and the same-tag groups as chains from their first member.
        properties.clear();
        for (const xml::ElementPtr& child : props_node->children())
            if (is_property(*child))
                properties.push_back(&child);
        const size_t n = properties.size();
        if (memo.size() < n)
            memo.resize(n);
        name_of.assign(n, -1);
        source_name.assign(n, -1);
        bool any_source = false;
        for (size_t i = 0; i < n; ++i) {
            const QString& text = stored_attribute(prop_at(i), NAME);
            Memo& m = memo[i];
            if (m.name.isNull() || !same_text(m.name, text)) {
                m.name = text;
                m.name_number = numbers.name(text);
            }
            name_of[i] = m.name_number.id;
            source_name[i] = m.name_number.moved_to;
            any_source = any_source || m.name_number.moved_to >= 0;
        }
        if (!any_source)
            continue;
        out.affected.add(elem);
        ++turn;

        planned_name.assign(n, -1);
        planned_value.assign(n, std::nullopt);
        removed.assign(n, 0);
        next.assign(n, -1);
        tail.assign(n, -1);
        planned_order.clear();
        heads.clear();
        for (size_t i = 0; i < n; ++i) {
            const QString& tag = stored_attribute(prop_at(i), u"Tag");
            Memo& m = memo[i];
            if (!m.tag_known || !same_text(m.tag, tag)) {
                m.tag = tag;
                m.tag_number = numbers.tag_key(tag);
                m.tag_known = true;
            }
            const int key = m.tag_number;
            if (key < 0)
                continue;
            if (size_t(key) >= head_turn.size()) {
                head_turn.resize(size_t(numbers.key_count()), 0);
                head_at.resize(size_t(numbers.key_count()), -1);
            }
            if (head_turn[size_t(key)] == turn) {
                const qsizetype head = head_at[size_t(key)];
                next[size_t(tail[size_t(head)])] = int(i);
                tail[size_t(head)] = int(i);
            } else {
                head_turn[size_t(key)] = turn;
                head_at[size_t(key)] = qsizetype(i);
                heads.push_back(int(i));
                tail[i] = int(i);
            }
        }
        const auto plan_name = [&](int i, int name) {
            if (planned_name[size_t(i)] < 0 && !planned_value[size_t(i)])
                planned_order.push_back(i);
            planned_name[size_t(i)] = name;
        };
        const auto plan_value = [&](int i, QString value) {
            if (planned_name[size_t(i)] < 0 && !planned_value[size_t(i)])
                planned_order.push_back(i);
            planned_value[size_t(i)] = std::move(value);
        };
        std::optional<QString> failure;
        for (const int head : heads) {
            bool has_source = false;
            for (int j = head; j >= 0 && !has_source; j = next[size_t(j)])
                has_source = source_name[size_t(j)] >= 0;
            if (!has_source)
                continue;
            const xml::ElementPtr& first = *properties[size_t(head)];
            QString chosen;
            if (next[size_t(head)] < 0) {
                chosen = strip(stored_attribute(*first, VALUE));   // one member agrees with itself
            } else {
                QList<QPair<QString, xml::ElementPtr>> values;
                for (int j = head; j >= 0; j = next[size_t(j)])
                    values.append({(*properties[size_t(j)])->get(u"Value"), *properties[size_t(j)]});
                const QString first_tag = first->get(u"Tag");
                const CompatibleValue merged = _resolve_compatible_property_value(first_tag, values);
                if (!merged.compatible) {
                    failure = QStringLiteral("тег «") + first_tag + QStringLiteral("» содержит разные заполненные значения: ") +
                              merged.variants.join(QStringLiteral(", "));
                    break;
                }
                chosen = merged.chosen;
            }
            int survivor = head;
            for (int j = head; j >= 0; j = next[size_t(j)])
                if (source_name[size_t(j)] < 0) {
                    survivor = j;
                    break;
                }
            plan_value(survivor, std::move(chosen));
            if (source_name[size_t(survivor)] >= 0)
                plan_name(survivor, source_name[size_t(survivor)]);
            for (int j = head; j >= 0; j = next[size_t(j)])
                if (j != survivor)
                    removed[size_t(j)] = 1;
        }
        if (failure) {
            out.conflicts.append({elem, *failure});
            continue;
        }
        for (size_t i = 0; i < n; ++i)
            if (source_name[i] >= 0 && !removed[i])
                plan_name(int(i), source_name[i]);

        if (name_turn.size() < size_t(numbers.count()))
            name_turn.resize(size_t(numbers.count()), 0);
        for (size_t i = 0; i < n; ++i) {
            if (removed[i])
                continue;
            const int name = planned_name[i] >= 0 ? planned_name[i] : name_of[i];
            if (name_turn[size_t(name)] == turn) {
                failure = QStringLiteral("после переноса повторится имя «") + numbers.text(name) +
                          QStringLiteral("» с другим тегом");
                break;
            }
            name_turn[size_t(name)] = turn;
        }
        if (failure) {
            out.conflicts.append({elem, *failure});
            continue;
        }
        // Only what differs from the current attributes, in the order planned.
        GroupRenamePlan group_plan{elem, props_node, {}, {}};
        group_plan.updates.reserve(qsizetype(planned_order.size()));
        for (const int i : planned_order) {
            const xml::ElementPtr& prop = *properties[size_t(i)];
            GroupRenamePlan::Update update{prop, std::nullopt, std::nullopt};
            if (const auto& v = planned_value[size_t(i)]; v && stored_attribute(*prop, VALUE) != *v)
                update.value = *v;
            if (const int name = planned_name[size_t(i)]; name >= 0 && name != name_of[size_t(i)]) {
                update.name = numbers.text(name);
                ++out.renamed_count;
            }
            if (update.value || update.name)
                group_plan.updates.append(std::move(update));
        }
        for (size_t i = 0; i < n; ++i)
            if (removed[i])
                group_plan.removals.append(*properties[i]);
        if (group_plan.updates.isEmpty() && group_plan.removals.isEmpty())
            continue;
        out.merged_count += int(group_plan.removals.size());
        out.plans.append(std::move(group_plan));
    }
    return out;
}

void apply_group_rename_plans(const QList<GroupRenamePlan>& plans) {
    SharedTexts names;
    for (const GroupRenamePlan& plan : plans) {
        for (const GroupRenamePlan::Update& u : plan.updates) {
            if (u.value)
                u.prop->set(VALUE, *u.value);
            if (u.name)
                names.set(*u.prop, NAME, *u.name);
        }
        for (const xml::ElementPtr& r : plan.removals)
            if (r->parent() == plan.props_node)
                plan.props_node->remove(r.get());
    }
}

void add_touched_rows(TouchedRows& touched, const QList<GroupRenamePlan>& plans) {
    // The elements list their parameters alike: one rename slot per place in the plans.
    std::vector<TouchedRows::RenameSlot> rename_slots;
    for (const GroupRenamePlan& plan : plans) {
        for (qsizetype j = 0; j < plan.updates.size(); ++j) {
            const GroupRenamePlan::Update& u = plan.updates[j];
            // A Value that is only trimmed changes nothing the overview reads.
            if (!u.name || (u.value && strip(*u.value) != strip(stored_attribute(*u.prop, VALUE)))) {
                QList<xml::Attribute> writes;
                if (u.name)
                    writes.append({NAME, *u.name});
                touched.add_change(u.prop, writes);
                continue;
            }
            if (size_t(j) >= rename_slots.size())
                rename_slots.resize(size_t(j) + 1);
            touched.add_rename(u.prop, *u.name, rename_slots[size_t(j)]);
        }
        for (const xml::ElementPtr& r : plan.removals)
            touched.add_change(r);
    }
}

QString group_refusal_text(const QList<ElementConflict>& conflicts) {
    return QStringLiteral("Переименование полностью отменено: обнаружены несовместимые значения или имена в %1 элементах.\n\n")
               .arg(conflicts.size()) +
           conflict_list_text(conflicts) + QStringLiteral("\n\nНи один элемент не изменён.");
}

QString group_question_text(const QString& old_group, const QString& new_group, const GroupRenamePlanning& p) {
    return QStringLiteral("«") + old_group + QStringLiteral("» → «") + new_group +
           QStringLiteral("»\n\nАтрибутов в группе: %1\nЗатронуто элементов: %2\nПереименовано будет свойств: %3\n"
                          "Совместимых записей с одинаковым тегом будет объединено: %4\n\nПри слиянии заполненное "
                          "значение переносится в пустую целевую запись.\nПродолжить?")
               .arg(p.affected_attributes.size())
               .arg(p.affected.count)
               .arg(p.renamed_count)
               .arg(p.merged_count);
}

QString group_description(const QString& old_group, const QString& new_group, int elements) {
    return QStringLiteral("Переименование группы: ") + old_group + QStringLiteral(" → ") + new_group +
           QStringLiteral(" (%1 элементов)").arg(elements);
}

QString group_report_text(const GroupRenamePlanning& p) {
    return QStringLiteral("Группа переименована. Атрибутов: %1, элементов: %2.\nОбъединено записей с одинаковым тегом: %3.")
        .arg(p.affected_attributes.size())
        .arg(p.affected.count)
        .arg(p.merged_count);
}

} // namespace kolmo
