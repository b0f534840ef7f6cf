/*
 * Holds the out-of-line parts of the shared texts: the tally that changes many reference counts in
 * batches, and the process-wide table of names.
 */
#include "library/xml_text.h"

#include "library/prefetch.h"

#include <QHash>

#include <mutex>

namespace kolmo::xml {

namespace {
const QString g_null_text;

constexpr qsizetype MOST_KEPT_NAMES = 4096;
}

const QString& SharedText::null_text() noexcept { return g_null_text; }

void TextCounts::gather(SharedText::Node* node) noexcept {
    const auto p = reinterpret_cast<quintptr>(node);
    unsigned at = unsigned(((p >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & (SLOTS - 1);
    // Probing always ends, because a batch is applied at 128 used slots and the other 128 stay
    // empty.
    while (slots_[at].node && slots_[at].node != node)
        at = (at + 1) & (SLOTS - 1);
    Slot& slot = slots_[at];
    if (slot.node) {
        ++slot.count;
        return;
    }
    // The count is written to at apply(): ask for its line now, ready to be changed.
    prefetch_for_write(node);
    slot = {node, 1};
    order_[used_++] = at;
    if (used_ == MOST_USED)
        apply();
}

void TextCounts::apply() noexcept {
    for (unsigned i = 0; i < used_; ++i) {
        Slot& slot = slots_[order_[i]];
        // Adding an owner needs no ordering. For a release, an old count equal to the tally means
        // these were the last owners: 3 held and 3 gathered frees the node, 2 gathered leaves 1.
        if (count_ == Count::Retain)
            slot.node->refs.fetch_add(slot.count, std::memory_order_relaxed);
        else if (slot.node->refs.fetch_sub(slot.count, std::memory_order_acq_rel) == slot.count)
            delete slot.node;
        slot = {};
    }
    used_ = 0;
}

SharedText intern_name(const QString& name) {
    if (name.isNull())
        return SharedText();
    static std::mutex lock;
    // Never destroyed: the names it keeps are never freed and stay reachable to the end.
    static auto* const table = new QHash<QString, SharedText>();
    // Held from lookup to insertion, so threads asking for one new name share one node.
    const std::lock_guard<std::mutex> guard(lock);
    if (auto it = table->constFind(name); it != table->constEnd())
        return it.value();
    // Names already in the table are still found when it is full.
    if (table->size() >= MOST_KEPT_NAMES)
        return SharedText(name);
    SharedText made = SharedText::lasting(name);
    table->insert(name, made);
    return made;
}

} // namespace kolmo::xml
