/*
 * Sets a parameter in two steps. _plan_property_assignment only reads the XML and returns either a
 * plan or a message for the user; _apply_property_assignment_plan then creates, updates and
 * removes elements. Properties count as having the same tag when their tag keys are equal, and the
 * plan merges them into one survivor if their values agree. A plan holds pointers to the elements
 * it was made from, so changes to the node between the two steps can make it out of date.
 */
#include "planning/assignment_plan.h"

#include "app/text.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

#include <QSet>

namespace kolmo {

namespace {

const QString NAME = QStringLiteral("Name");
const QString VALUE = QStringLiteral("Value");
const QString TAG = QStringLiteral("Tag");

QString quoted(const QString& text) { return QStringLiteral("«") + text + QStringLiteral("»"); }

} // namespace

const QString& stored_attribute(const xml::Element& e, QStringView name) {
    // Shared by all failed lookups, so the caller gets a valid reference but cannot tell an absent
    // attribute from an empty one.
    static const QString none;
    for (const auto& a : e.attributes())
        if (a.first == name)
            return a.second;
    return none;
}

std::expected<PropertyAssignmentPlan, QString> _plan_property_assignment(
    const xml::ElementPtr& props_node, const QString& desired_name, const QString& desired_value,
    const QString& desired_tag, const xml::ElementPtr& source, bool prefer_existing_tag_target,
    TagKeyCache* tag_keys) {
    const QList<xml::ElementPtr> properties =
        props_node ? props_node->findAll(u"Property") : QList<xml::ElementPtr>();
    // With a null props_node the list is empty, so a given source ends here too.
    if (source && !properties.contains(source))
        return std::unexpected(QStringLiteral("исходный параметр больше не существует"));

    const auto key_of = [tag_keys](const QString& tag) { return tag_keys ? tag_keys->key(tag) : _property_tag_key(tag); };
    const QString tag_key = key_of(desired_tag);
    // The source is left out, so keeping its own name is not a conflict.
    QList<xml::ElementPtr> other_name_matches;
    for (const auto& p : properties)
        if (p != source && stored_attribute(*p, NAME) == desired_name)
            other_name_matches.append(p);

    PropertyAssignmentPlan plan;
    // Without a tag there is nothing to merge by, so another property with the same name is an
    // error. An existing source also loses its Tag attribute.
    if (tag_key.isEmpty()) {
        if (!other_name_matches.isEmpty())
            return std::unexpected(QStringLiteral("параметр ") + quoted(desired_name) +
                                   QStringLiteral(" уже существует"));
        const QList<xml::Attribute> attrs{{NAME, desired_name}, {VALUE, desired_value}};
        if (!source) {
            plan.create = attrs;
        } else {
            plan.survivor = source;
            plan.updates = attrs;
            plan.remove_attrs = {TAG};
        }
        return plan;
    }

    QList<xml::ElementPtr> tag_matches;
    for (const auto& p : properties)
        if (p != source && key_of(stored_attribute(*p, TAG)) == tag_key)
            tag_matches.append(p);
    // The same name under the same tag key is fine, because that property is merged below; only
    // one with a different key blocks the name.
    for (const auto& p : other_name_matches)
        if (!tag_matches.contains(p))
            return std::unexpected(QStringLiteral("имя ") + quoted(desired_name) +
                                   QStringLiteral(" уже занято параметром с другим тегом"));

    // Existing values come first and the desired one last, and the resolver keeps the first filled
    // text. With the nodeelevationfixtype editor an existing "Dynamic" therefore survives a
    // desired "Нет фиксации", and an empty desired value does not clear a filled match. The
    // source's present value is not listed, so it can be replaced freely.
    QList<QPair<QString, xml::ElementPtr>> values;
    for (const auto& p : tag_matches)
        values.append({p->get(VALUE), p});
    values.append({desired_value, source});
    const CompatibleValue merged = _resolve_compatible_property_value(desired_tag, values);
    if (!merged.compatible)
        return std::unexpected(QStringLiteral("тег ") + quoted(desired_tag) +
                               QStringLiteral(" уже содержит другое заполненное значение: ") +
                               merged.variants.join(QStringLiteral(", ")));

    const QList<xml::Attribute> attrs{{NAME, desired_name}, {VALUE, merged.chosen}, {TAG, desired_tag}};
    // Among the matches the one already bearing the desired name is preferred, else the first. For
    // matches named "A" and "B" and the desired name "B", the second survives, and "A" and any
    // source are removed.
    if (!source || (prefer_existing_tag_target && !tag_matches.isEmpty())) {
        for (const auto& p : tag_matches) {
            if (p->get(NAME) == desired_name) {
                plan.survivor = p;
                break;
            }
        }
        if (!plan.survivor && !tag_matches.isEmpty())
            plan.survivor = tag_matches.first();
        // Happens only without a source, since with one this branch requires a match; creating
        // therefore leaves nothing to remove.
        if (!plan.survivor) {
            plan.create = attrs;
            return plan;
        }
    } else {
        plan.survivor = source;
    }
    // All the other matches go, so a single property with this tag key remains.
    for (const auto& p : tag_matches)
        if (p != plan.survivor)
            plan.removals.append(p);
    if (source && source != plan.survivor)
        plan.removals.append(source);
    plan.updates = attrs;
    return plan;
}

void SharedTexts::set(xml::Element& e, const QString& name, const QString& value) {
    xml::SharedText& text = texts_[{value.constData(), value.size()}];
    // The key is built from the buffer pointer and length, so an entry is used only once holds()
    // confirms that it carries this value; a new or differing one is replaced first.
    if (!text.holds(value))
        text = xml::SharedText(value);
    e.set(name, text);
}

xml::ElementPtr _apply_property_assignment_plan(const xml::ElementPtr& props_node,
                                                const PropertyAssignmentPlan& plan, SharedTexts* names) {
    if (plan.create && props_node) {
        auto created = xml::Element::create(QStringLiteral("Property"));
        for (const auto& [name, value] : *plan.create)
            created->set(name, value);
        props_node->append(created);
        return created;
    }
    // A plan to create with a null props_node also gets here and, having no survivor, returns
    // null.
    const xml::ElementPtr& survivor = plan.survivor;
    if (!survivor)
        return nullptr;
    // Removal comes before the updates, so an attribute named in both lists ends up with its new
    // value.
    for (const auto& name : plan.remove_attrs)
        survivor->removeAttribute(name);
    for (const auto& [name, value] : plan.updates) {
        if (names && name == NAME)
            names->set(*survivor, name, value);
        else
            survivor->set(name, value);
    }
    for (const auto& p : plan.removals) {
        // An element that has since left this node is skipped, and the survivor is never removed
        // even if it is listed.
        if (p == survivor || p->parent() != props_node)
            continue;
        props_node->remove(p.get());
    }
    return survivor;
}

CompatibleValue _resolve_compatible_property_value(
    const QString& tag, const QList<QPair<QString, xml::ElementPtr>>& values) {
    CompatibleValue result;
    // One filled value agrees with itself: its key is worked out only when there is another.
    qsizetype filled = 0;
    // Stops at the second filled value, since only the difference between at most one and several
    // matters here.
    for (const auto& [value, origin] : values)
        if (!strip(value).isEmpty() && ++filled > 1)
            break;
    if (filled <= 1) {
        for (const auto& [value, origin] : values)
            if (QString text = strip(value); !text.isEmpty()) {
                result.chosen = text;
                result.variants.append(std::move(text));
                break;
            }
        // With no filled value the chosen text and the variants stay empty.
        return result;
    }
    QSet<QString> seen;
    for (const auto& [value, origin] : values) {
        const QString text = strip(value);
        if (text.isEmpty())
            continue;
        // Each value is read through the editor of its own property, and a null origin leaves only
        // the tag to go by. "True" and "true" share a key and give one variant, whereas "3" and
        // "4" give two and make the result incompatible.
        const QString key = _semantic_property_value_key(tag, text, origin);
        if (!seen.contains(key)) {
            seen.insert(key);
            result.variants.append(text);
        }
        // The first filled text is kept in its own spelling, only trimmed, and not converted to
        // the storage form.
        if (result.chosen.isEmpty())
            result.chosen = text;
    }
    result.compatible = seen.size() <= 1;
    return result;
}

QString _element_caption_for_message(const xml::ElementPtr& elem) {
    QString caption = elem->get(u"Caption");
    if (caption.isEmpty())
        caption = QStringLiteral("Без названия");
    caption = strip(caption);
    const QString guid = strip(elem->get(u"Guid"));
    // The GUID tells apart elements with the same caption; without one the message shows the
    // caption alone.
    if (guid.isEmpty())
        return caption;
    return caption + QStringLiteral(" (") + guid + QLatin1Char(')');
}

} // namespace kolmo
