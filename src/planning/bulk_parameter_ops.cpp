/*
 * Plans and carries out bulk creation, merging, deletion and de-duplication of parameters, which
 * are stored as <Property> nodes under an element's <Properties>. Creation and merging run in two
 * steps: a planner reads the tree and gathers plans and conflicts, and an apply function later
 * writes the plans. The touched rows have to be noted between the two, while the properties still
 * carry their old Names. Deletion and de-duplication change the tree directly. Names are matched
 * by overview row and tags by their key, so different spellings can mean one parameter. The text
 * functions turn the results into questions, descriptions and reports.
 */
#include "planning/bulk_parameter_ops.h"

#include "app/constants.h"
#include "app/text.h"
#include "planning/assignment_plan.h"
#include "params/tag_grammar.h"
#include "params/tag_key_cache.h"
#include "params/value_conversion.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kolmo {

namespace {

const QString NAME = QStringLiteral("Name");
const QString VALUE = QStringLiteral("Value");
const QString TAG = QStringLiteral("Tag");

// A null `props` gives an empty list, so the planners can pass on a failed find() without testing
// it first.
QList<xml::ElementPtr> properties_of(const xml::ElementPtr& props) {
    return props ? props->findAll(u"Property") : QList<xml::ElementPtr>();
}

// False when either side is null, so a caller that gets true may dereference both. Removal code
// asks this first because its properties were gathered earlier and may have left that parent
// since.
bool still_child(const xml::ElementPtr& node, const xml::ElementPtr& parent) {
    return node && parent && node->parent() == parent;
}

// The prefixes keep the two kinds of key apart: an element whose Guid reads "#12" gets "g:#12",
// while one without a Guid and with id 12 gets "#12". Elements sharing a Guid share a key.
QString element_key(const xml::ElementPtr& elem) {
    const QString guid = elem->get(u"Guid");
    return guid.isEmpty() ? QStringLiteral("#%1").arg(elem->id()) : QStringLiteral("g:") + guid;
}

// Elements in order of their first entry, each with its entries' properties in entry order.
struct EntriesByElement {
    QList<xml::ElementPtr> order;
    // Keyed by bare address; the shared pointers in `order` keep those elements alive, so an
    // address cannot be reused while this struct exists.
    QHash<const xml::Element*, QList<xml::ElementPtr>> props;
};

EntriesByElement group_by_element(const QList<BulkEntry>& entries) {
    EntriesByElement out;
    for (const BulkEntry& e : entries) {
        // An entry lacking either half is dropped here, so users of the grouping can dereference
        // its elements and properties unchecked.
        if (!e.element || !e.property)
            continue;
        auto it = out.props.find(e.element.get());
        if (it == out.props.end()) {
            out.order.append(e.element);
            it = out.props.insert(e.element.get(), {});
        }
        it->append(e.property);
    }
    return out;
}

QString number(qsizetype n) {
    return QString::number(n);
}

} // namespace

QString conflict_list_text(const QList<ElementConflict>& conflicts) {
    QStringList lines;
    // Lists at most eight conflicts and sums up the rest: 11 conflicts give eight lines and a tail
    // saying 3 more, exactly 8 give no tail.
    for (qsizetype i = 0; i < conflicts.size() && i < 8; ++i)
        lines.append(QStringLiteral("• ") + _element_caption_for_message(conflicts[i].element) + QStringLiteral(" — ") +
                     conflicts[i].reason);
    QString text = lines.join(QLatin1Char('\n'));
    if (conflicts.size() > 8)
        text += QStringLiteral("\n… и ещё ") + number(conflicts.size() - 8);
    return text;
}

QString compose_full_name(const QString& group, const QString& name) {
    // An empty group and NO_GROUP_TITLE both give the bare name, with no "|" in front. Group "A"
    // with name "P" gives "A|P".
    if (group.isEmpty() || group == NO_GROUP_TITLE)
        return name;
    return group + QLatin1Char('|') + name;
}

// ---- Delete

int remove_entries(const QList<BulkEntry>& entries) {
    int removed = 0;
    for (const BulkEntry& e : entries) {
        // <Properties> is looked up afresh for each entry. A null element, a missing <Properties>
        // and a null property all fail the one test below.
        const xml::ElementPtr props = e.element ? e.element->find(u"Properties") : nullptr;
        if (!still_child(e.property, props))
            continue;
        props->remove(e.property.get());
        // Counts removals that took place, so the result can be smaller than the number of
        // entries.
        ++removed;
    }
    return removed;
}

QString delete_question_text(const QString& group, const QString& param_name) {
    return QStringLiteral("Удалить параметр '") + param_name + QStringLiteral("' из группы '") + group +
           QStringLiteral("' у всех элементов?");
}

QString delete_description(const QString& group, const QString& param_name, int removed) {
    // arg() applies to the last literal alone, before the texts are joined, so a "%1" inside a
    // group or parameter name stays as it is.
    return QStringLiteral("Массовое удаление параметра: ") + group + QStringLiteral(" → ") + param_name +
           QStringLiteral(" (%1 записей)").arg(removed);
}

// ---- Create

CreationPlanning plan_parameter_creation(const QList<xml::ElementPtr>& elements, const QString& group,
                                         const QString& param, const QString& value, const QString& tag) {
    // Reads the tree without changing it. Each pass over an element ends in one plan, one
    // conflict, or neither when the parameter is already as wanted. With a tag key, existing
    // properties are sought by tag and the Name may only belong to that tag; without one they are
    // sought by Name.
    CreationPlanning out;
    out.full_name = compose_full_name(group, param);
    out.tag = tag;
    const QString& full_name = out.full_name;
    // Found by the overview's row: "Разное|P" and "P" are one parameter.
    const ParamRowNames row(param_row_key(full_name));
    // Converted once under the requested tag, so every element is compared with, and given, the
    // same stored text.
    const QString stored_value = _kolmo_storage_value(value, tag);
    const QString tag_key = _property_tag_key(tag);
    TagKeyCache tag_keys;

    auto new_entry = [&](const xml::ElementPtr& elem, const xml::ElementPtr& props) {
        QList<xml::Attribute> attribs{{NAME, full_name}, {VALUE, stored_value}};
        // Without a tag the attribute is left out altogether rather than written empty.
        if (!tag.isEmpty())
            attribs.append({TAG, tag});
        // The null survivor marks a plan that creates a property. `props` may be null too, when
        // the element has no <Properties> yet; apply_creation_plans then finds or makes it.
        out.plans.append({elem, props, nullptr, {}, {}, attribs});
        ++out.created_count;
    };

    for (const xml::ElementPtr& elem : elements) {
        if (!elem)
            continue;
        const xml::ElementPtr props = elem->find(u"Properties");
        const QList<xml::ElementPtr> properties = properties_of(props);
        QList<xml::ElementPtr> name_matches;
        for (const xml::ElementPtr& p : properties)
            if (row.holds(stored_attribute(*p, NAME)))
                name_matches.append(p);

        if (!tag_key.isEmpty()) {
            QList<xml::ElementPtr> tag_matches;
            // The addresses of the tag matches, so that the test below asks whether each name
            // match is also one of them.
            QSet<const xml::Element*> tagged;
            for (const xml::ElementPtr& p : properties)
                if (tag_keys.key(p->get(u"Tag")) == tag_key) {
                    tag_matches.append(p);
                    tagged.insert(p.get());
                }
            // A property with the wanted Name but another tag blocks the element, even if a
            // further property has the right tag: otherwise two tags would end up under one Name.
            // Asking for P with tag B where P already has tag A is such a conflict.
            const bool foreign = std::any_of(name_matches.cbegin(), name_matches.cend(),
                                             [&](const xml::ElementPtr& p) { return !tagged.contains(p.get()); });
            if (foreign) {
                out.conflicts.append({elem, QStringLiteral("имя «") + full_name + QStringLiteral("» уже занято другим тегом")});
                continue;
            }
            if (!tag_matches.isEmpty()) {
                QList<QPair<QString, xml::ElementPtr>> values;
                for (const xml::ElementPtr& p : tag_matches)
                    values.append({p->get(u"Value"), p});
                // The requested value joins the comparison after the stored ones; its null
                // property marks it as coming from no node.
                values.append({stored_value, nullptr});
                const CompatibleValue merged = _resolve_compatible_property_value(tag, values);
                if (!merged.compatible) {
                    out.conflicts.append({elem, QStringLiteral("у тега «") + tag + QStringLiteral("» разные заполненные значения: ") +
                                                    merged.variants.join(QStringLiteral(", "))});
                    continue;
                }
                // Prefers a tag match that already bears the row's Name, else takes the first. The
                // other tag matches become removals, so one property per tag is left in the
                // element.
                xml::ElementPtr survivor = tag_matches.first();
                for (const xml::ElementPtr& p : tag_matches)
                    if (row.holds(stored_attribute(*p, NAME))) {
                        survivor = p;
                        break;
                    }
                QList<xml::ElementPtr> removals;
                for (const xml::ElementPtr& p : tag_matches)
                    if (p != survivor)
                        removals.append(p);
                // A survivor of the row keeps the Name it is written with.
                const QString& survivor_name = stored_attribute(*survivor, NAME);
                // If the survivor is written "Разное|P" and "P" is requested, its Name stays
                // "Разное|P"; a survivor from another row gets `full_name`. The Tag is rewritten
                // as requested, since equal keys do not mean equal spelling.
                const QList<xml::Attribute> updates{
                    {NAME, row.holds(survivor_name) ? survivor_name : full_name}, {VALUE, merged.chosen}, {TAG, tag}};
                // An element that already matches in all three attributes and has nothing to
                // remove gets no plan, so it is neither counted nor written.
                const bool changes = !removals.isEmpty() || std::any_of(updates.cbegin(), updates.cend(), [&](const auto& u) {
                                         return survivor->get(u.first) != u.second;
                                     });
                if (changes) {
                    out.plans.append({elem, props, survivor, updates, removals, std::nullopt});
                    ++out.reused_count;
                    out.removed_duplicates += int(removals.size());
                }
                continue;
            }
            new_entry(elem, props);
            continue;
        }

        if (!name_matches.isEmpty()) {
            // With two or more properties of this Name and no tag to tell them apart, there is no
            // ground for choosing one, so the element is refused.
            if (name_matches.size() > 1) {
                out.conflicts.append({elem, QStringLiteral("имя «") + full_name + QStringLiteral("» уже продублировано")});
                continue;
            }
            const xml::ElementPtr& existing = name_matches.first();
            // The request has no tag key of its own here, so the values are compared under the tag
            // the existing property carries.
            const CompatibleValue merged = _resolve_compatible_property_value(
                existing->get(u"Tag"), {{existing->get(u"Value"), existing}, {stored_value, nullptr}});
            if (!merged.compatible) {
                out.conflicts.append({elem, QStringLiteral("у параметра «") + full_name + QStringLiteral("» уже другое значение: ") +
                                                merged.variants.join(QStringLiteral(", "))});
                continue;
            }
            if (existing->get(u"Value") != merged.chosen) {
                // Value is the one attribute written, so the property keeps its Tag and the
                // spelling of its Name.
                out.plans.append({elem, props, existing, {{VALUE, merged.chosen}}, {}, std::nullopt});
                ++out.reused_count;
            }
            continue;
        }
        new_entry(elem, props);
    }
    return out;
}

void apply_creation_plans(const QList<CreationPlan>& plans) {
    for (const CreationPlan& plan : plans) {
        xml::ElementPtr props = plan.props;
        // The element had no <Properties> when planned. Looking again matters when it has two
        // plans: the first one creates the node and the second must find it instead of adding
        // another.
        if (!props)
            props = plan.elem->find(u"Properties");
        if (!props) {
            props = plan.elem->sub(QStringLiteral("Properties"));
            props->set(QStringLiteral("aType"), QStringLiteral("0"));
        }
        // A plan without a survivor must have `attribs` set, as they are dereferenced unchecked;
        // the planner fills them in exactly that case.
        if (!plan.survivor) {
            const xml::ElementPtr entry = props->sub(QStringLiteral("Property"));
            for (const xml::Attribute& a : *plan.attribs)
                entry->set(a.first, a.second);
            continue;
        }
        for (const xml::Attribute& u : plan.updates)
            plan.survivor->set(u.first, u.second);
        // Removals are checked against the tree again, since they were collected at planning time.
        // The survivor is edited in place and so keeps its position among its siblings.
        for (const xml::ElementPtr& r : plan.removals)
            if (still_child(r, props))
                props->remove(r.get());
    }
}

// Call this before apply_creation_plans: the row a property leaves is known by the Name it carries
// now, and after the change that Name is gone, so its old row would not be refreshed.
void add_touched_rows(TouchedRows& touched, const QList<CreationPlan>& plans) {
    for (const CreationPlan& plan : plans) {
        touched.add_change(plan.survivor, plan.updates);
        if (plan.attribs)
            touched.add_change(nullptr, *plan.attribs);
        for (const xml::ElementPtr& r : plan.removals)
            touched.add_change(r);
    }
}

// Elements that have a plan, once each and in plan order; those in conflict or already as wanted
// do not appear.
QList<xml::ElementPtr> planned_elements(const QList<CreationPlan>& plans) {
    QList<xml::ElementPtr> out;
    QSet<const xml::Element*> seen;
    for (const CreationPlan& plan : plans)
        if (!seen.contains(plan.elem.get())) {
            seen.insert(plan.elem.get());
            out.append(plan.elem);
        }
    return out;
}

// The text says that no element was changed, so it fits only while the plans are unapplied. A
// planning result can hold plans for some elements next to conflicts for others, and the apply
// function does not look at conflicts.
QString creation_refusal_text(const QList<ElementConflict>& conflicts) {
    return QStringLiteral("Нельзя гарантировать уникальность тегов и сохранность значений. Ни один элемент не изменён.\n\n") +
           conflict_list_text(conflicts);
}

// Every plan is counted once, as created or as reused, so the two add up to the number of plans.
// Reused also takes in survivors whose only change is the loss of their duplicates.
QString creation_question_text(const CreationPlanning& p) {
    return QStringLiteral("Параметр: ") + p.full_name + QStringLiteral("\nТег: ") +
           (p.tag.isEmpty() ? QStringLiteral("(пустой)") : p.tag) + QStringLiteral("\n\nБудет создано: ") +
           number(p.created_count) + QStringLiteral("\nБудет безопасно перенесено/заполнено: ") + number(p.reused_count) +
           QStringLiteral("\nБудет схлопнуто совместимых дублей: ") + number(p.removed_duplicates) +
           QStringLiteral("\n\nЗаполненные значения сохраняются. Продолжить?");
}

QString creation_description(const QString& full_name, qsizetype elements) {
    return QStringLiteral("Создание/перенос параметра: ") + full_name + QStringLiteral(" (") + number(elements) +
           QStringLiteral(" элементов)");
}

QString creation_report_text(const CreationPlanning& p, qsizetype elements) {
    return QStringLiteral("Создано новых записей: ") + number(p.created_count) +
           QStringLiteral("\nПеренесено или заполнено существующих: ") + number(p.reused_count) +
           QStringLiteral("\nЗатронуто элементов: ") + number(elements);
}

// ---- Merge

MergePlanning plan_parameter_merge(const QList<MergeSource>& sources, const QString& new_group,
                                   const QString& new_param_name, const QString& new_tag) {
    // Reads the tree without changing it. Properties picked from all sources are brought together
    // per element, so an element found in three sources gets one plan. Unlike creation, a plan is
    // made even if its survivor already holds the final values.
    MergePlanning out;
    out.new_name = compose_full_name(new_group, new_param_name);
    const ParamRowNames new_row(param_row_key(out.new_name));
    const QString new_tag_key = _property_tag_key(new_tag);
    TagKeyCache tag_keys;
    QList<BulkEntry> all_entries;
    for (const MergeSource& s : sources)
        all_entries.append(s.elements);
    const EntriesByElement by_element = group_by_element(all_entries);
    // All elements of the sources, including those that later end in a conflict or are passed
    // over.
    out.elements = by_element.order;

    for (const xml::ElementPtr& elem : by_element.order) {
        // No <Properties>: no selected entry can still be in place.
        const xml::ElementPtr props_node = elem->find(u"Properties");
        if (!props_node)
            continue;
        QSet<const xml::Element*> selected;
        for (const xml::ElementPtr& p : by_element.props.value(elem.get()))
            selected.insert(p.get());
        QList<xml::ElementPtr> selected_props, outside_name, outside_tag;
        // Walking the present properties rather than the entries drops selected ones that are no
        // longer there, and gives the rest in the order findAll returns them.
        for (const xml::ElementPtr& p : properties_of(props_node)) {
            if (selected.contains(p.get())) {
                selected_props.append(p);
                continue;
            }
            // The tag is tested before the Name: an unselected property with the new tag joins the
            // merge even if it bears the new Name, while one with that Name and another tag blocks
            // it. With an empty tag key none can join, so any unselected holder of the Name
            // blocks.
            const bool same_tag = !new_tag_key.isEmpty() && tag_keys.key(p->get(u"Tag")) == new_tag_key;
            if (same_tag)
                outside_tag.append(p);
            else if (new_row.holds(stored_attribute(*p, NAME)))
                outside_name.append(p);
        }
        if (selected_props.isEmpty())
            continue;
        if (!outside_name.isEmpty()) {
            out.conflicts.append({elem, QStringLiteral("имя «") + out.new_name + QStringLiteral("» занято другим тегом")});
            continue;
        }
        // The first Value that is not blank wins, and the selected values are not compared with
        // each other: "", "5", "7" give "5". Trimming serves the test alone; the text is taken as
        // written.
        QString chosen;
        for (const xml::ElementPtr& p : selected_props)
            if (!strip(p->get(u"Value")).isEmpty()) {
                chosen = p->get(u"Value");
                break;
            }
        // Properties drawn in by their tag were not selected by the user, so their values do have
        // to agree with the chosen one.
        if (!outside_tag.isEmpty()) {
            QList<QPair<QString, xml::ElementPtr>> values;
            for (const xml::ElementPtr& p : outside_tag)
                values.append({p->get(u"Value"), p});
            values.append({chosen, nullptr});
            const CompatibleValue merged = _resolve_compatible_property_value(new_tag, values);
            if (!merged.compatible) {
                out.conflicts.append({elem, QStringLiteral("у тега «") + new_tag + QStringLiteral("» несовместимые значения: ") +
                                                merged.variants.join(QStringLiteral(", "))});
                continue;
            }
            chosen = merged.chosen;
        }
        MergePlan plan;
        plan.elem = elem;
        plan.props_node = props_node;
        // With a and b selected and an unselected t holding the new tag, t survives, a and b are
        // removed and the count rises by 2. Without t, a survives and the count rises by 1.
        plan.survivor = outside_tag.isEmpty() ? selected_props.first() : outside_tag.first();
        for (const QList<xml::ElementPtr>* list : {&selected_props, &outside_tag})
            for (const xml::ElementPtr& p : *list)
                if (p != plan.survivor && !plan.removals.contains(p))
                    plan.removals.append(p);
        // A survivor already of the merged row keeps the Name it is written with.
        const QString& survivor_name = stored_attribute(*plan.survivor, NAME);
        plan.updates = {{NAME, new_row.holds(survivor_name) ? survivor_name : out.new_name}, {VALUE, chosen}};
        // An empty new tag takes the Tag attribute off the survivor instead of writing it empty.
        if (new_tag.isEmpty())
            plan.remove_attrs = {TAG};
        else
            plan.updates.append({TAG, new_tag});
        out.merged_count += int(plan.removals.size());
        out.plans.append(plan);
    }
    return out;
}

// Like its counterpart for creation, this must run before the plans are applied. `remove_attrs`
// needs no entry of its own: rows are keyed by Name, and the survivor's row is noted here anyway.
void add_touched_rows(TouchedRows& touched, const QList<MergePlan>& plans) {
    for (const MergePlan& plan : plans) {
        touched.add_change(plan.survivor, plan.updates);
        for (const xml::ElementPtr& r : plan.removals)
            touched.add_change(r);
    }
}

// Returns the number of distinct element keys, so several elements with the same Guid count as
// one.
int apply_merge_plans(const QList<MergePlan>& plans) {
    QSet<QString> updated;
    for (const MergePlan& plan : plans) {
        for (const QString& a : plan.remove_attrs)
            plan.survivor->removeAttribute(a);
        for (const xml::Attribute& u : plan.updates)
            plan.survivor->set(u.first, u.second);
        for (const xml::ElementPtr& r : plan.removals)
            if (still_child(r, plan.props_node))
                plan.props_node->remove(r.get());
        updated.insert(element_key(plan.elem));
    }
    return int(updated.size());
}

QString merge_refusal_text(const QList<ElementConflict>& conflicts) {
    return QStringLiteral("Нельзя безопасно сохранить уникальность тега. Ни один элемент не изменён.\n\n") +
           conflict_list_text(conflicts);
}

QString merge_description(qsizetype sources, qsizetype elements) {
    return QStringLiteral("Объединение ") + number(sources) + QStringLiteral(" параметров (") + number(elements) +
           QStringLiteral(" элементов)");
}

QString merge_report_text(qsizetype sources, int merged_count, int updated_elements) {
    return QStringLiteral("Объединено ") + number(sources) +
           QStringLiteral(" параметров\nСохранено по одной записи на элемент без изменения её позиции\n"
                          "Удалено объединённых записей: ") +
           number(merged_count) + QStringLiteral("\nЗатронуто элементов: ") + number(updated_elements);
}

// ---- De-duplicate

namespace {

// Greater than any real child index, so a property no longer under the node sorts behind those
// that are.
constexpr int NOT_A_CHILD = 1000000000;

// State shared by all sources of one dedupe_parameters call, so its counts run across them.
// `options` is a reference and must outlive the run; `affected` holds bare addresses, kept valid
// by the caller's entries.
struct DedupeRun {
    const DedupeOptions& options;
    DedupeOutcome outcome;
    QSet<const xml::Element*> affected;
    TagKeyCache tag_keys;

    // Both modes remove through here, so the counts cover real removals only, and an element
    // becomes affected when it has lost at least one property.
    void drop(const xml::ElementPtr& elem, const xml::ElementPtr& props, const xml::ElementPtr& prop) {
        if (!still_child(prop, props))
            return;
        props->remove(prop.get());
        ++outcome.removed;
        affected.insert(elem.get());
    }
};

// The properties sorted by their place among the node's children (stable).
QList<xml::ElementPtr> in_document_order(const xml::ElementPtr& props, QList<xml::ElementPtr> list) {
    // Children of other tags take up an index too, which does not disturb the order: with children
    // Property a, Other, Property b, the list {b, a} gets places 2 and 0 and comes back as {a, b}.
    QHash<const xml::Element*, int> position;
    const QList<xml::ElementPtr>& children = props->children();
    for (int i = 0; i < children.size(); ++i)
        if (children[i]->tag() == u"Property")
            position.insert(children[i].get(), i);
    std::stable_sort(list.begin(), list.end(), [&](const xml::ElementPtr& a, const xml::ElementPtr& b) {
        return position.value(a.get(), NOT_A_CHILD) < position.value(b.get(), NOT_A_CHILD);
    });
    return list;
}

using ValueCounts = QHash<QString, QHash<QString, int>>;   // tag key -> trimmed value -> entries

// Keeps the value met most often in the whole source; a tie goes to the count within this element,
// then to the value listed first. With "5" and "7" both met 3 times overall and "7", "5", "7"
// here, "7" wins by 2 to 1, and its first property in document order is kept. `sorted` must not be
// empty.
xml::ElementPtr kept_by_frequency(const QList<xml::ElementPtr>& sorted, const QStringList& vals,
                                  const QHash<QString, int>* global) {
    if (!global || global->isEmpty())
        return sorted.first();
    QStringList distinct;
    QHash<QString, int> local;
    for (const QString& v : vals)
        if (local[v]++ == 0)
            distinct.append(v);
    std::stable_sort(distinct.begin(), distinct.end(), [&](const QString& a, const QString& b) {
        const int ga = global->value(a, 0), gb = global->value(b, 0);
        if (ga != gb)
            return ga > gb;
        return local.value(a) > local.value(b);
    });
    for (const xml::ElementPtr& p : sorted)
        if (strip(p->get(u"Value")) == distinct.first())
            return p;
    return sorted.first();
}

void dedupe_full(DedupeRun& run, const xml::ElementPtr& elem, const xml::ElementPtr& props,
                 const QList<xml::ElementPtr>& list) {
    // Two properties are duplicates when row, tag key and trimmed Value all agree; the first in
    // document order stays.
    QSet<QString> seen;
    for (const xml::ElementPtr& p : in_document_order(props, list)) {
        // The Name by its overview row: "Разное|P" and "P" are one parameter.
        const ParamRowKey row = param_row_key(strip(p->get(u"Name")));
        // The zero characters keep the parts from running together: without them, tag key "a" with
        // value "bc" would look like "ab" with "c".
        const QString key = row.group + QLatin1Char('|') + row.param_name + QChar(0) +
                            run.tag_keys.key(strip(p->get(u"Tag"))) + QChar(0) + strip(p->get(u"Value"));
        if (seen.contains(key))
            run.drop(elem, props, p);
        else
            seen.insert(key);
    }
}

void dedupe_by_tag(DedupeRun& run, const xml::ElementPtr& elem, const xml::ElementPtr& props,
                   const QList<xml::ElementPtr>& list, const ValueCounts& global) {
    // The hash has no order of its own, so the keys are also listed as they are first met; groups
    // are then handled in that order.
    QStringList order;
    QHash<QString, QList<xml::ElementPtr>> by_tag;
    for (const xml::ElementPtr& p : list) {
        const QString t = strip(p->get(u"Tag"));
        // Blank tags are passed over unless the option asks for them; then the element's untagged
        // properties in this list form one group, whatever their Names.
        if (!run.options.include_empty_tag && t.isEmpty())
            continue;
        const QString key = run.tag_keys.key(t);
        QList<xml::ElementPtr>& group = by_tag[key];
        if (group.isEmpty())
            order.append(key);
        group.append(p);
    }
    for (const QString& key : order) {
        const QList<xml::ElementPtr>& group = by_tag[key];
        if (group.size() < 2)
            continue;
        QStringList vals;
        for (const xml::ElementPtr& p : group)
            vals.append(strip(p->get(u"Value")));
        // Counted per tag group, not per element: an element with two groups of differing values
        // adds 2. The group is still reduced to one property.
        if (QSet<QString>(vals.cbegin(), vals.cend()).size() > 1)
            ++run.outcome.conflict_elements;
        const QList<xml::ElementPtr> sorted = in_document_order(props, group);
        xml::ElementPtr keep = sorted.first();
        // With "", "5", "7" in document order, strategy 1 keeps "7", strategy 2 keeps "5" as the
        // first that is not blank, and an unlisted number keeps the first, "". Strategy 2 also
        // falls back to the first when all are blank.
        switch (run.options.keep_strategy) {
        case 1:
            keep = sorted.last();
            break;
        case 2:
            for (const xml::ElementPtr& p : sorted)
                if (!strip(p->get(u"Value")).isEmpty()) {
                    keep = p;
                    break;
                }
            break;
        case 3: {
            const auto it = global.constFind(key);
            keep = kept_by_frequency(sorted, vals, it == global.cend() ? nullptr : &*it);
            break;
        }
        default:
            break;
        }
        for (const xml::ElementPtr& p : sorted)
            if (p != keep)
                run.drop(elem, props, p);
    }
}

} // namespace

DedupeOutcome dedupe_parameters(const QList<QList<BulkEntry>>& sources, const DedupeOptions& options) {
    // Edits the tree as it goes, with no plan to confirm. Each source is handled by itself, so
    // equal properties in two different sources are not compared.
    DedupeRun run{options, {}, {}, {}};
    // Any mode other than "full" works by tag.
    const bool by_tag = options.mode != u"full";
    for (const QList<BulkEntry>& entries : sources) {
        const EntriesByElement by_element = group_by_element(entries);
        ValueCounts global;
        // Strategy 3 needs the value counts of the whole source before its first removal. For one
        // tag, entries "5", "5", "7" give "5" 2 and "7" 1. Blank tags are left out under the same
        // option as in dedupe_by_tag.
        if (by_tag && options.keep_strategy == 3)
            for (const BulkEntry& e : entries) {
                if (!e.property)
                    continue;
                const QString t = strip(e.property->get(u"Tag"));
                if (!options.include_empty_tag && t.isEmpty())
                    continue;
                ++global[run.tag_keys.key(t)][strip(e.property->get(u"Value"))];
            }
        for (const xml::ElementPtr& elem : by_element.order) {
            const xml::ElementPtr props = elem->find(u"Properties");
            if (!props)
                continue;
            const QList<xml::ElementPtr>& list = by_element.props[elem.get()];
            if (by_tag)
                dedupe_by_tag(run, elem, props, list, global);
            else
                dedupe_full(run, elem, props, list);
        }
    }
    // Taken from a set, so an element that lost properties in several sources counts once.
    run.outcome.affected_elements = int(run.affected.size());
    return run.outcome;
}

// Elements of the entries, once each in the order met, whether or not they hold duplicates. This
// covers every element dedupe_parameters could change for the same sources, and may include more.
QList<xml::ElementPtr> entry_elements(const QList<QList<BulkEntry>>& sources) {
    QList<xml::ElementPtr> out;
    QSet<const xml::Element*> seen;
    for (const QList<BulkEntry>& entries : sources)
        for (const BulkEntry& e : entries)
            if (e.element && !seen.contains(e.element.get())) {
                seen.insert(e.element.get());
                out.append(e.element);
            }
    return out;
}

QString dedupe_description(int removed) {
    return QStringLiteral("Удаление дублей параметров (%1 записей)").arg(removed);
}

QString dedupe_report_text(const DedupeOutcome& o) {
    return QStringLiteral("Удалено дублей: %1\nЗатронуто элементов: %2\nКонфликтов (разные Value при одинаковом Tag): %3")
        .arg(o.removed)
        .arg(o.affected_elements)
        .arg(o.conflict_elements);
}

} // namespace kolmo
