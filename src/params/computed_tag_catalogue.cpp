/*
 * Reads the properties of two element lists in one pass and yields both a tag catalogue with
 * availability counts and the sets of groups, names and tags used for suggestions.
 * collect_parameter_sources does the work: it numbers the element keys, resolves each distinct
 * (Name, Tag) text pair to a catalogue entry once, and counts further properties through that
 * pair's slot. metadata_of then reads the finished slots, so it has to run after the pass. The two
 * single-result collectors run the same pass and keep one half. The other functions are stateless
 * helpers that match, rank and order parameter texts.
 */
#include "params/computed_tag_catalogue.h"

#include "app/constants.h"
#include "app/text.h"
#include "library/codepoint_order.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

#include <algorithm>

namespace kolmo {

namespace {

xml::ElementPtr first_properties(const xml::ElementPtr& element) {
    return element ? element->find(u"Properties") : nullptr;
}

// The zero character cannot occur in XML text, so it keeps the parts apart: group "A" with display
// "BC" and group "AB" with display "C" give different keys.
QString entry_key(const QString& group, const QString& display, const QString& tag) {
    return group + QChar(0) + display + QChar(0) + tag;
}

} // namespace

// The element must not be null. The "id:" prefix keeps a serial number from being equal to a Guid
// that consists of digits.
QString computed_element_key(const xml::ElementPtr& element) {
    const QString guid = element->get(u"Guid");
    return guid.isEmpty() ? QStringLiteral("id:") + QString::number(element->id()) : guid;
}

SplitParamName split_xml_name(QStringView raw_name) {
    const qsizetype bar = raw_name.indexOf(u'|');
    if (bar < 0)
        return {QString(), strip(raw_name)};
    // Only the first bar splits: "Размеры | Диаметр | наружный" gives the group "Размеры" and the
    // name "Диаметр | наружный". "Размеры|" gives an empty name, which callers have to handle.
    return {strip(raw_name.left(bar)), strip(raw_name.mid(bar + 1))};
}

namespace {

// How often one (Name, Tag) pair occurs, and the catalogue entry it yields (-1: none; -2: not
// worked out yet).
struct PairSlot {
    qsizetype entry = -2;
    // Counts properties, so two equal ones in a single element add 2.
    int count = 0;
};
using PairSlots = QHash<QString, QHash<QString, PairSlot>>; // Name → Tag → slot

// Walks distinct pairs instead of properties, taking the number of occurrences from the slots.
// Tags are kept here as the whole trimmed text, not as the parsed tag that the catalogue uses.
ComputedParameterMetadata metadata_of(const PairSlots& pairs) {
    ComputedParameterMetadata meta;
    for (auto name_it = pairs.cbegin(); name_it != pairs.cend(); ++name_it) {
        SplitParamName split = split_xml_name(strip(name_it.key()));
        // A missing group gets the title here, while a catalogue entry keeps its group empty.
        if (split.group.isEmpty())
            split.group = NO_GROUP_TITLE;
        meta.groups.insert(split.group);
        if (!split.name.isEmpty()) {
            meta.all_names.insert(split.name);
            meta.group_to_names[split.group].insert(split.name);
        }
        for (auto tag_it = name_it.value().cbegin(); tag_it != name_it.value().cend(); ++tag_it) {
            const QString tag = strip(tag_it.key());
            if (tag.isEmpty())
                continue;
            meta.all_tags.insert(tag);
            meta.group_to_tags[split.group].insert(tag);
            // A property without a name part still contributes its group and tag, but cannot be
            // looked up by parameter.
            if (split.name.isEmpty())
                continue;
            meta.group_param_to_tags[split.group][split.name].insert(tag);
            // Slots are keyed by untrimmed texts, so several can meet here: "Dn" seen 3 times and
            // "Dn " seen twice with the same tag add up to 5.
            meta.group_param_tag_counts[split.group][split.name][tag] += tag_it.value().count;
            meta.param_to_tags[split.name].insert(tag);
        }
    }
    meta.groups.insert(NO_GROUP_TITLE);
    return meta;
}

} // namespace

ComputedParameterSources collect_parameter_sources(const QList<xml::ElementPtr>& all_elements,
                                                   const QList<xml::ElementPtr>& remaining_elements) {
    // Element keys become small numbers once, so the counting works on integers. A key held by
    // more than one element (a repeated GUID) is counted through a set; the others need none.
    QHash<QString, int> key_ids;
    key_ids.reserve(all_elements.size());
    QList<int> element_ids;
    element_ids.reserve(all_elements.size());
    QList<bool> repeated;
    for (const auto& element : all_elements) {
        const QString key = computed_element_key(element);
        auto it = key_ids.find(key);
        if (it == key_ids.end()) {
            // The size is read before the insertion, so ids run 0, 1, 2 and so on, and each id is
            // also the key's position in `repeated` and `remaining`.
            it = key_ids.insert(key, int(key_ids.size()));
            repeated.append(false);
        } else {
            repeated[it.value()] = true;
        }
        element_ids.append(it.value());
    }
    QList<bool> remaining(key_ids.size(), false);
    for (const auto& element : remaining_elements) {
        // A remaining element whose key is not in the full list is ignored, so a remaining count
        // cannot exceed its total.
        const auto it = key_ids.constFind(computed_element_key(element));
        if (it != key_ids.constEnd())
            remaining[it.value()] = true;
    }

    struct Counting {
        int total = 0;
        int remaining = 0;
        // Ids start at 0, so -1 matches no element and the first one is counted.
        int last_id = -1;
    };
    ComputedParameterSources sources;
    QList<ComputedTagEntry>& entries = sources.tags;
    QList<Counting> counting;
    QHash<QString, qsizetype> entry_index;
    QHash<QString, KolmoTagDefinition> parsed; // one parse per distinct tag text
    PairSlots pairs;                           // properties repeat the same Name and Tag everywhere
    QSet<quint64> repeated_counted;            // (entry, key) pairs of repeated keys

    for (qsizetype e = 0; e < all_elements.size(); ++e) {
        const auto props = first_properties(all_elements[e]);
        if (!props)
            continue;
        const int id = element_ids[e];
        for (const auto& prop : props->children()) {
            if (prop->tag() != u"Property")
                continue;
            // The raw attribute texts are the key, so a pair met before skips the trimming,
            // parsing and entry lookup below.
            PairSlot& slot = pairs[prop->get(u"Name")][prop->get(u"Tag")];
            // Counted ahead of the exits below, because the metadata needs pairs that yield no
            // entry too.
            ++slot.count;
            if (slot.entry == -2) {
                // Set first, so that a blank tag, or one that parses to nothing, stays marked as
                // "none" and is not tried again.
                slot.entry = -1;
                const QString tag_text = strip(prop->get(u"Tag"));
                if (!tag_text.isEmpty()) {
                    auto parsed_it = parsed.find(tag_text);
                    if (parsed_it == parsed.end())
                        parsed_it = parsed.insert(tag_text, _parse_kolmo_tag_definition(tag_text));
                    const KolmoTagDefinition& definition = parsed_it.value();
                    if (!definition.tag.isEmpty()) {
                        const QString raw_name = strip(prop->get(u"Name"));
                        const SplitParamName split = split_xml_name(raw_name);
                        // "Размеры|" has no name part and is shown as the whole raw name; a blank
                        // Name is shown as the tag.
                        const QString& display = !split.name.isEmpty() ? split.name
                                                 : !raw_name.isEmpty() ? raw_name
                                                                       : definition.tag;
                        const QString key = entry_key(split.group, display, definition.tag);
                        auto index_it = entry_index.find(key);
                        // Different pairs can lead to one entry, for example names that differ
                        // only in outer spaces. The first pair fills it, and later ones only add
                        // to its counts.
                        if (index_it == entry_index.end()) {
                            ComputedTagEntry entry;
                            entry.tag = definition.tag;
                            entry.group = split.group;
                            entry.raw_name = raw_name;
                            entry.display_name = display;
                            entry.tag_definition = tag_text;
                            entry.editor_spec = definition.spec ? definition.spec : _property_editor_spec(prop);
                            index_it = entry_index.insert(key, entries.size());
                            entries.append(std::move(entry));
                            // `counting` runs parallel to `entries`, so both must grow together.
                            counting.append(Counting{});
                        }
                        slot.entry = index_it.value();
                    }
                }
            }
            const qsizetype index = slot.entry;
            if (index < 0)
                continue;
            Counting& count = counting[index];
            // The properties of one element are walked in succession, so comparing with the last
            // id is enough to count an element once per entry.
            if (count.last_id == id)
                continue; // the same element again
            count.last_id = id;
            // Elements sharing a key may lie far apart in the list, where last_id no longer
            // remembers the first of them. Three elements carrying a tag, two of them with the
            // same Guid, must give a total of 2.
            if (repeated[id]) {
                // Entry position in the upper half, key id in the lower: entry 2 and id 5 give 2 *
                // 2^32 + 5, so no two pairs collide.
                const quint64 pair = (quint64(index) << 32) | quint64(id);
                if (repeated_counted.contains(pair))
                    continue;
                repeated_counted.insert(pair);
            }
            ++count.total;
            if (remaining[id])
                ++count.remaining;
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        entries[i].total_count = counting[i].total;
        entries[i].remaining_count = counting[i].remaining;
    }
    // Added after the counts are copied, since it has no row in `counting`. Its counts are the
    // list lengths, so repeated keys are not merged here.
    if (!entry_index.contains(entry_key(QString(), CAPTION_DISPLAY_NAME, CAPTION_TAG))) {
        ComputedTagEntry caption;
        caption.tag = CAPTION_TAG;
        caption.raw_name = CAPTION_DISPLAY_NAME;
        caption.display_name = CAPTION_DISPLAY_NAME;
        caption.total_count = int(all_elements.size());
        caption.remaining_count = int(remaining_elements.size());
        entries.append(std::move(caption));
    }
    sources.metadata = metadata_of(pairs);
    return sources;
}

QList<ComputedTagEntry> _collect_available_tags(const QList<xml::ElementPtr>& all_elements,
                                                const QList<xml::ElementPtr>& remaining_elements) {
    return collect_parameter_sources(all_elements, remaining_elements).tags;
}

ComputedParameterMetadata _collect_parameter_metadata(const QList<xml::ElementPtr>& all_elements) {
    return collect_parameter_sources(all_elements, {}).metadata;
}

QStringList sorted_codepoint(const QSet<QString>& values) {
    // QSet iterates in hash order, which Qt seeds anew for each process, so the sort is what makes
    // results repeatable.
    QStringList out(values.begin(), values.end());
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    return out;
}

std::optional<QString> _canonical_combo_value(const std::optional<QString>& value, const QStringList& choices) {
    const QString needle = casefold(strip(value.value_or(QString())));
    // Without this exit a blank value would match a blank choice.
    if (needle.isEmpty())
        return std::nullopt;
    for (const QString& choice : choices) {
        if (casefold(strip(choice)) == needle)
            return choice;
    }
    return std::nullopt;
}

QString _preferred_parameter_tag(const QHash<QString, int>& counts, const QSet<QString>& tags) {
    QString best;
    int best_count = 0;
    QString best_folded;
    bool first = true;
    for (const QString& tag : sorted_codepoint(tags)) {
        const int count = counts.value(tag, 0);
        const QString folded = casefold(tag);
        // `first` lets a tag with count 0 be taken. With "B" and "a" both at 2, "B" comes first in
        // code-point order, then "a" replaces it because "a" folds lower than "b". Tags that fold
        // equal keep the earlier one.
        if (first || count > best_count || (count == best_count && codepoint_less(folded, best_folded))) {
            best = tag;
            best_count = count;
            best_folded = folded;
            first = false;
        }
    }
    return best;
}

QStringList setup_combo_suggestions(const QStringList& items) {
    QStringList out;
    out.reserve(items.size());
    for (const QString& item : items) {
        QString trimmed = strip(item);
        if (!trimmed.isEmpty())
            out.append(std::move(trimmed));
    }
    // Capitals sort ahead of small letters here: "а", "Б" becomes "Б", "а", while
    // refill_combo_suggestions gives "а", "Б".
    std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    return out;
}

QStringList refill_combo_suggestions(const QStringList& values) {
    QSet<QString> seen;
    QList<std::pair<QString, QString>> keyed; // (folded, text)
    for (const QString& value : values) {
        QString trimmed = strip(value);
        // Repeats are compared with case, so "Dn" and "dn" both stay.
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        // Braced initialisers are evaluated left to right, so the text is folded before it is
        // moved from.
        keyed.append({casefold(trimmed), std::move(trimmed)});
    }
    // Texts that fold equal follow each other in code-point order, so the order is the same on every run.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int c = codepoint_compare(a.first, b.first);
        return c != 0 ? c < 0 : codepoint_less(a.second, b.second);
    });
    QStringList out;
    out.reserve(keyed.size());
    for (auto& [folded, text] : keyed)
        out.append(std::move(text));
    return out;
}

bool fragment_needs_space(QChar before) {
    // Catches the no-break space, whose direction class is not among those tested below.
    if (before.category() == QChar::Separator_Space)
        return false;
    // Tab and line breaks are control characters by category, so only their direction class shows
    // them as white space.
    switch (before.direction()) {
    case QChar::DirWS:
    case QChar::DirB:
    case QChar::DirS:
        return false;
    default:
        break;
    }
    return !QStringView(u"([,+-*/").contains(before);
}

} // namespace kolmo
