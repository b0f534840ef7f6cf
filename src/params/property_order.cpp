/*
 * Sorts the property children of an element into a wanted order, for one element, a range or a
 * whole list. The order is turned into hash lookups once; a property gets its position from them,
 * and the container is rebuilt only when the sorted sequence differs from the present one. The
 * range function spreads elements over threads, which read the same lookups and report through
 * flags. The block function calls it for one block after another and looks for a cancel between
 * blocks.
 */
#include "params/property_order.h"

#include "app/parallel_ranges.h"
#include "app/progress_sink.h"
#include "app/text.h"
#include "params/param_index.h"
#include "params/param_index_walk.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace kolmo {

namespace {
// Must stay above any index an order can have, so that unmatched properties sort last; they share
// this value and are told apart by their index.
constexpr qsizetype UNPLACED = 1000000000;
// Elements per thread: reordering one costs about as much as reading its properties' texts.
constexpr size_t LEAST_ELEMENTS_PER_THREAD = 256;
constexpr qint64 STEP_SHOWN_MS = 40;
// Eight shares of 256 elements; a cancel waits for at most one such block.
constexpr qsizetype LARGEST_BLOCK = 2048;
} // namespace

QString _normalized_xml_prop_name(const QString& xml_name) { return _normalized_param_key(xml_name); }

// Both kinds share one numbering, the index in the whole list: tag A, name B, tag A puts B at 1
// and A at 2.
OrderPositions::OrderPositions(const QList<OrderEntry>& order) {
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Any other kind matches nothing; a later repeat overwrites an earlier one.
        if (order[i].kind == ORDER_KIND_TAG)
            by_tag_.insert(order[i].key, i);
        else if (order[i].kind == ORDER_KIND_NAME)
            by_name_.insert(order[i].key, i);
    }
}

std::optional<qsizetype> OrderPositions::of_tag(const QString& tag) const {
    const auto it = by_tag_.constFind(tag);
    return it == by_tag_.cend() ? std::nullopt : std::optional(*it);
}

std::optional<qsizetype> OrderPositions::of_name(const QString& name_key) const {
    const auto it = by_name_.constFind(name_key);
    return it == by_name_.cend() ? std::nullopt : std::optional(*it);
}

// Builds the lookups anew on each call; a loop over many elements should keep one OrderPositions
// and use the other overload.
bool _reorder_properties_in_element(const xml::ElementPtr& elem, const QList<OrderEntry>& order, bool prefer_tag) {
    return _reorder_properties_in_element(elem, OrderPositions(order), prefer_tag);
}

bool _reorder_properties_in_element(const xml::ElementPtr& elem, const OrderPositions& positions, bool prefer_tag) {
    const xml::ElementPtr container = elem ? elem->find(u"Properties") : nullptr;
    if (!container)
        return false;
    // The fields are read as the index's walk reads them: by the identity of the shared names,
    // the first of each attribute counting.
    const index_walk::PropertyNames& known = index_walk::PropertyNames::get();
    QList<xml::ElementPtr> props;
    // One sort over (position, index among the properties): no two keys are equal, so properties
    // of one position keep their document order.
    QList<std::pair<qsizetype, qsizetype>> keys;
    props.reserve(container->childCount());
    keys.reserve(container->childCount());
    for (const xml::ElementPtr& child : container->children()) {
        index_walk::PropertyFields f;
        if (!index_walk::property_fields(known, *child, f))
            continue;
        std::optional<qsizetype> at;
        if (prefer_tag)
            if (const QString tag = strip(*f.tag); !tag.isEmpty())
                at = positions.of_tag(tag);
        // Also reached by a property whose tag the order does not list, so a name entry can still
        // place it.
        if (!at)
            at = positions.of_name(_normalized_xml_prop_name(*f.name));
        keys.append({at.value_or(UNPLACED), props.size()});
        props.append(child);
    }
    if (props.isEmpty())
        return false;
    // Properties A, B, C at positions 2, none, 0 have the keys (2,0), (1000000000,1), (0,2) and
    // come out as C, A, B.
    std::sort(keys.begin(), keys.end());
    // The second members are the numbers from 0 up, so nothing moves exactly when each equals its
    // place. Other children are not looked at: they go to the front only when some property moves.
    bool same = true;
    for (qsizetype i = 0; i < keys.size() && same; ++i)
        same = keys[i].second == i;
    if (same)
        return false;
    // A list of its own, which keeps the nodes after clearChildren() has emptied the container.
    const QList<xml::ElementPtr> children = container->children();
    // The text between the children keeps its place, so the container's layout stays as it was;
    // the texts themselves move, never copied.
    QList<xml::SharedText> tails;
    tails.reserve(children.size());
    for (const xml::ElementPtr& child : children)
        tails.append(child->sharedTail());
    container->clearChildren();
    container->reserveChildren(children.size());
    // This test must stay the complement of property_fields() above: a child passing both or
    // neither would be attached twice or lost, and the places would no longer fit the tails.
    for (const xml::ElementPtr& child : children)
        if (child->tag() != u"Property")
            container->appendNew(child);
    for (const auto& [pos, index] : keys)
        container->appendNew(std::move(props[index]));
    // Tails go by place, not by node: the last tail, often the shorter indent before the closing
    // tag, stays last whichever property ends up there.
    const QList<xml::ElementPtr>& placed = container->children();
    for (qsizetype i = 0; i < placed.size(); ++i)
        placed[i]->setTail(std::move(tails[i]));
    return true;
}

void _reorder_properties_in_elements(const QList<xml::ElementPtr>& elements, qsizetype begin, qsizetype end,
                                     const OrderPositions& positions, bool prefer_tag, std::vector<char>& changed) {
    const size_t count = size_t(std::max<qsizetype>(0, end - begin));
    // A char per element, sized before the threads start: they write neighbouring entries at the
    // same time, which the packed bits of std::vector<bool> would not allow.
    changed.assign(count, 0);
    // Two threads must never reorder one container.
    std::vector<char> again(count, 0);
    // A set that does not grow already held the id: ids 7, 9, 7 mark the third place. Null
    // elements stay unmarked and are answered with false by the reordering.
    QSet<quint64> seen;
    seen.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        if (const xml::ElementPtr& e = elements[begin + qsizetype(i)]) {
            const qsizetype before = seen.size();
            seen.insert(e->id());
            again[i] = seen.size() == before;
        }
    for_each_range(count, LEAST_ELEMENTS_PER_THREAD, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (!again[i])
                changed[i] = _reorder_properties_in_element(elements[begin + qsizetype(i)], positions, prefer_tag);
    });
}

bool _reorder_properties_by_blocks(const QList<xml::ElementPtr>& elements, const OrderPositions& positions,
                                   bool prefer_tag, ProgressSink* progress, QList<xml::ElementPtr>& reordered) {
    const qsizetype n = elements.size();
    QElapsedTimer since_shown;
    std::vector<char> flags;
    qsizetype block = 1;
    // The position advances by the block just done before the size doubles: ten elements run as 1,
    // 2, 4 and 3, from 0, 1, 3 and 7.
    for (qsizetype done = 0; done < n; done += block, block = std::min(block * 2, LARGEST_BLOCK)) {
        if (progress) {
            // Nothing is undone on a cancel: the elements of earlier blocks stay reordered and are
            // already in `reordered`.
            if (progress->cancelled())
                return false;
            // The timer is not yet started in the first round, so done == 0 has to be tested
            // before elapsed().
            const bool shown = done == 0 || since_shown.elapsed() >= STEP_SHOWN_MS;
            progress->step(done, n, shown ? QStringLiteral("Элемент %1/%2…").arg(done + 1).arg(n) : QString());
            if (shown)
                since_shown.start();
        }
        // An element listed again in a later block is in order by then, so its flag is 0 and it is
        // not appended twice.
        const auto collect = [&] {
            for (size_t i = 0; i < flags.size(); ++i)
                if (flags[i])
                    reordered.append(elements[done + qsizetype(i)]);
        };
        try {
            _reorder_properties_in_elements(elements, done, std::min(n, done + block), positions, prefer_tag, flags);
        } catch (...) {
            collect();
            throw;
        }
        collect();
    }
    return true;
}

} // namespace kolmo
