/*
 * Renames one parameter, or a whole group of parameters, across many elements in two phases. A
 * planning function goes through the elements and collects plans, conflicts and counts; an apply
 * function later writes the plans into the XML nodes. One conflicting element does not stop the
 * planning of the others, so plans and conflicts can both be filled. The refusal texts say that no
 * element was changed, which holds only if nothing is applied once there is a conflict. The
 * question and report texts take their numbers from the same planning result.
 */
#include "params/bulk_rename.h"

#include "app/constants.h"
#include "app/text.h"
#include "params/bulk_overview_rows.h"
#include "params/tag_grammar.h"

#include <QHash>

namespace kolmo {

namespace {

const QString NAME = QStringLiteral("Name");
const QString VALUE = QStringLiteral("Value");

// Identifies an element for counting, by Guid or else by node id. The prefixes keep the two apart:
// a Guid of "#7" becomes "g:#7" and cannot meet the id key "#7".
QString element_key(const xml::ElementPtr& elem) {
    const QString guid = elem->get(u"Guid");
    return guid.isEmpty() ? QStringLiteral("#%1").arg(elem->id()) : QStringLiteral("g:") + guid;
}

QList<xml::ElementPtr> properties_of(const xml::ElementPtr& props) {
    return props ? props->findAll(u"Property") : QList<xml::ElementPtr>();
}

} // namespace

// Keeps each node but counts distinct keys: two nodes with the same Guid give two entries in nodes
// and a count of 1.
void AffectedElements::add(const xml::ElementPtr& elem) {
    nodes.append(elem);
    const QString key = element_key(elem);
    if (!keys_.contains(key)) {
        keys_.insert(key);
        ++count;
    }
}

// ---- One parameter

RenamePlanning plan_parameter_rename(const QList<xml::ElementPtr>& elements, const QString& old_full_name,
                                     const QString& new_full_name) {
    RenamePlanning out;
    for (const xml::ElementPtr& elem : elements) {
        const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
        if (!props)
            continue;
        QList<xml::ElementPtr> old_props;
        for (const xml::ElementPtr& p : properties_of(props))
            if (p->get(u"Name") == old_full_name)
                old_props.append(p);
        if (old_props.isEmpty())
            continue;
        // Added before the checks below, so the count of affected elements includes those that end
        // in a conflict.
        out.affected.add(elem);
        // With the old name present twice there is no single source for the value and tag, so the
        // element is refused, not guessed at.
        if (old_props.size() > 1) {
            out.conflicts.append({elem, QStringLiteral("исходный параметр уже продублирован; сначала удалите дубли")});
            continue;
        }
        const xml::ElementPtr& source = old_props.first();
        // The source's own value and tag go with the new name, so to the planner this is an
        // assignment of the same content under another name.
        auto plan = _plan_property_assignment(props, new_full_name, source->get(u"Value"), source->get(u"Tag"), source, true);
        if (!plan) {
            out.conflicts.append({elem, plan.error()});
            continue;
        }
        // Has to come before the plan is moved from on the next line.
        out.merged_count += int(plan->removals.size());
        out.plans.append({elem, props, std::move(*plan)});
    }
    return out;
}

void apply_rename_plans(const QList<RenamePlan>& plans) {
    for (const RenamePlan& p : plans)
        _apply_property_assignment_plan(p.props, p.plan);
}

QString rename_refusal_text(const QList<ElementConflict>& conflicts) {
    return QStringLiteral("Нельзя безопасно объединить параметры. Ни один элемент не изменён.\n\n") +
           conflict_list_text(conflicts);
}

// The arg calls bind to the last literal only, before the names are joined on, so a "%1" inside a
// parameter name stays as it is. The number of plans serves as the number of renamed properties
// because an element yields at most one plan, for its single source.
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

// Planned attributes of the properties, in the order first planned.
class PlannedAttributes {
public:
    // A later value for the same property and name replaces the earlier one, so planning the same
    // rename twice is harmless. The index stores positions in entries_, which stay valid because
    // entries are only appended.
    void set(const xml::ElementPtr& prop, const QString& name, const QString& value) {
        auto it = index_.constFind(prop.get());
        if (it == index_.cend()) {
            it = index_.insert(prop.get(), entries_.size());
            entries_.append({prop, {}});
        }
        QList<xml::Attribute>& attrs = entries_[*it].second;
        for (xml::Attribute& a : attrs)
            if (a.first == name) {
                a.second = value;
                return;
            }
        attrs.append({name, value});
    }
    // No value means nothing is planned, which differs from a planned empty string; callers then
    // fall back to the current attribute.
    std::optional<QString> planned(const xml::Element* prop, const QString& name) const {
        const auto it = index_.constFind(prop);
        if (it == index_.cend())
            return std::nullopt;
        for (const xml::Attribute& a : entries_[*it].second)
            if (a.first == name)
                return a.second;
        return std::nullopt;
    }
    // Only what differs from the current attributes; entries left empty are dropped.
    QList<QPair<xml::ElementPtr, QList<xml::Attribute>>> changes() const {
        // This filter lets the planner set values without checking whether they change anything: a
        // Value planned as "5" over "5" disappears here.
        QList<QPair<xml::ElementPtr, QList<xml::Attribute>>> out;
        for (const auto& [prop, attrs] : entries_) {
            QList<xml::Attribute> changed;
            for (const xml::Attribute& a : attrs)
                if (prop->get(a.first) != a.second)
                    changed.append(a);
            if (!changed.isEmpty())
                out.append({prop, changed});
        }
        return out;
    }

private:
    QList<QPair<xml::ElementPtr, QList<xml::Attribute>>> entries_;
    QHash<const xml::Element*, qsizetype> index_;
};

} // namespace

// Plans the move of a group, element by element, reading the nodes without changing them.
// Properties with the same tag are merged first, then the remaining sources get their new names,
// and last the resulting names are checked for repeats. The order matters: a name clash that a
// merge resolves must not count as a conflict.
GroupRenamePlanning plan_group_rename(const QList<xml::ElementPtr>& elements, const QString& old_group,
                                      const QString& new_group) {
    GroupRenamePlanning out;
    for (const xml::ElementPtr& elem : elements) {
        const xml::ElementPtr props_node = elem ? elem->find(u"Properties") : nullptr;
        if (!props_node)
            continue;
        const QList<xml::ElementPtr> properties = properties_of(props_node);
        // The properties that belong to the old group, each with its future full name. The rest of
        // the loop uses membership here to tell sources from other properties.
        QHash<const xml::Element*, QString> source_new_names;
        for (const xml::ElementPtr& p : properties) {
            const ParamRowKey key = param_row_key(p->get(u"Name"));
            if (key.group != old_group)
                continue;
            source_new_names.insert(p.get(), param_row_full_name({new_group, key.param_name}));
            out.affected_attributes.insert(key.param_name);
        }
        if (source_new_names.isEmpty())
            continue;
        out.affected.add(elem);

        // A QHash has no fixed iteration order, so the tags are kept in document order too; the
        // first conflict reported is then the same on each run.
        QStringList tag_order;
        QHash<QString, QList<xml::ElementPtr>> by_tag;
        for (const xml::ElementPtr& p : properties) {
            const QString key = _property_tag_key(p->get(u"Tag"));
            // Properties with an empty tag key never merge with one another; they can only be
            // renamed.
            if (key.isEmpty())
                continue;
            QList<xml::ElementPtr>& group = by_tag[key];
            if (group.isEmpty())
                tag_order.append(key);
            group.append(p);
        }
        PlannedAttributes planned;
        QSet<const xml::Element*> removed;
        std::optional<QString> failure;
        for (const QString& key : tag_order) {
            const QList<xml::ElementPtr>& group = by_tag[key];
            const bool has_source = std::any_of(group.cbegin(), group.cend(),
                                                [&](const xml::ElementPtr& p) { return source_new_names.contains(p.get()); });
            // Tags repeated only among properties outside the group are left alone.
            if (!has_source)
                continue;
            const QString first_tag = group.first()->get(u"Tag");
            QList<QPair<QString, xml::ElementPtr>> values;
            for (const xml::ElementPtr& p : group)
                values.append({p->get(u"Value"), p});
            const CompatibleValue merged = _resolve_compatible_property_value(first_tag, values);
            if (!merged.compatible) {
                failure = QStringLiteral("тег «") + first_tag + QStringLiteral("» содержит разные заполненные значения: ") +
                          merged.variants.join(QStringLiteral(", "));
                break;
            }
            // A property that is not being renamed survives if there is one, whatever its group,
            // and keeps its name. Renaming A to B, with A's x and B's y on one tag, leaves y with
            // the merged value and removes x. If all are sources, the first survives under its new
            // name.
            xml::ElementPtr survivor = group.first();
            for (const xml::ElementPtr& p : group)
                if (!source_new_names.contains(p.get())) {
                    survivor = p;
                    break;
                }
            planned.set(survivor, VALUE, merged.chosen);
            if (const auto it = source_new_names.constFind(survivor.get()); it != source_new_names.cend())
                planned.set(survivor, NAME, *it);
            for (const xml::ElementPtr& p : group)
                if (p != survivor)
                    removed.insert(p.get());
        }
        // Drops what was planned for this element only; the loop goes on, so the refusal can list
        // the other conflicts as well.
        if (failure) {
            out.conflicts.append({elem, *failure});
            continue;
        }
        // Picks up the sources without a tag, which the merge loop passed over. For tagged
        // survivors it plans the same name again.
        for (const xml::ElementPtr& p : properties)
            if (const auto it = source_new_names.constFind(p.get()); it != source_new_names.cend() && !removed.contains(p.get()))
                planned.set(p, NAME, *it);

        // Checks the names as they will be after the rename, with removed properties left out.
        // Moving x from A to B fails if B already has an x under another tag. Untouched properties
        // take part as well, so a name repeated among them also refuses the element.
        QSet<QString> final_names;
        for (const xml::ElementPtr& p : properties) {
            if (removed.contains(p.get()))
                continue;
            const QString name = planned.planned(p.get(), NAME).value_or(p->get(u"Name"));
            if (final_names.contains(name)) {
                failure = QStringLiteral("после переноса повторится имя «") + name + QStringLiteral("» с другим тегом");
                break;
            }
            final_names.insert(name);
        }
        if (failure) {
            out.conflicts.append({elem, *failure});
            continue;
        }
        // Updates and removals never share a property: only survivors and sources not marked as
        // removed were given planned values.
        GroupRenamePlan plan{elem, props_node, planned.changes(), {}};
        for (const xml::ElementPtr& p : properties)
            if (removed.contains(p.get()))
                plan.removals.append(p);
        // An element with nothing to change gets no plan, though it stays in the affected count.
        if (plan.updates.isEmpty() && plan.removals.isEmpty())
            continue;
        // Counts properties whose name changes, not updates: a survivor that only receives a value
        // is left out. Three sources of which one merges into an existing property give 2 renamed
        // and 1 merged.
        for (const auto& [prop, attrs] : plan.updates)
            if (std::any_of(attrs.cbegin(), attrs.cend(), [](const xml::Attribute& a) { return a.first == NAME; }))
                ++out.renamed_count;
        out.merged_count += int(plan.removals.size());
        out.plans.append(std::move(plan));
    }
    return out;
}

void apply_group_rename_plans(const QList<GroupRenamePlan>& plans) {
    for (const GroupRenamePlan& plan : plans) {
        for (const auto& [prop, attrs] : plan.updates)
            for (const xml::Attribute& a : attrs)
                prop->set(a.first, a.second);
        for (const xml::ElementPtr& r : plan.removals)
            if (r->parent() == plan.props_node)
                plan.props_node->remove(r.get());
    }
}

// Group planning records at most one conflict per element it visits, so the number of conflicts
// can stand for the number of elements.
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

// The figures are those of the plan, not a tally made while applying it.
QString group_report_text(const GroupRenamePlanning& p) {
    return QStringLiteral("Группа переименована. Атрибутов: %1, элементов: %2.\nОбъединено записей с одинаковым тегом: %3.")
        .arg(p.affected_attributes.size())
        .arg(p.affected.count)
        .arg(p.merged_count);
}

} // namespace kolmo
