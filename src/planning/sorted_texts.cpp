/*
 * Builds sorted lists of distinct texts and keeps a running union of them with a count per text.
 * sorted_distinct makes an input list; SortedTextUnion::add merges new lists with the current
 * union through merge_counted, and remove merges the leaving lists the same way before subtracting
 * their counts. texts_ and holding_ run in parallel, so a change to one has to be matched in the
 * other.
 */
#include "planning/sorted_texts.h"

#include "library/codepoint_order.h"

#include <algorithm>
#include <queue>
#include <utility>
#include <vector>

namespace kolmo {

QStringList sorted_distinct(QStringList texts) {
    texts.removeIf([](const QString& t) { return t.isEmpty(); });
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    // unique drops only neighbouring duplicates, so the sort has to come first.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

namespace {

// Sorted distinct texts with a count each (none: 1 each).
struct Counted {
    // Borrowed pointers: both lists must outlive the merge.
    const QStringList* texts;
    const QList<int>* counts;
};

// Appends the text with its count, or adds the count to the same text appended last.
void put(QStringList& texts, QList<int>& counts, const QString& text, int count) {
    // Equal texts must arrive one after another; comparing with the last one is then enough.
    if (!texts.isEmpty() && texts.constLast() == text) {
        counts.last() += count;
    } else {
        texts.append(text);
        counts.append(count);
    }
}

// The union of the lists, each text with the sum of its counts.
void merge_counted(const QList<Counted>& lists, QStringList& texts, QList<int>& counts) {
    struct Head {
        const Counted* list;
        qsizetype at;
        const QString& text() const { return (*list->texts)[at]; }
        int count() const { return list->counts ? (*list->counts)[at] : 1; }
    };
    // priority_queue keeps its greatest element on top, so the order is reversed to bring up the
    // least text.
    const auto later = [](const Head& a, const Head& b) { return codepoint_less(b.text(), a.text()); };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    qsizetype total = 0;
    for (const Counted& list : lists) {
        total += list.texts->size();
        // An empty list has no text to compare and never enters the heap.
        if (!list.texts->isEmpty())
            heads.push({&list, 0});
    }
    texts.clear();
    counts.clear();
    texts.reserve(total);
    counts.reserve(total);
    if (heads.size() == 2) {
        // One list joining the union: a plain walk of both.
        Head a = heads.top();
        heads.pop();
        Head b = heads.top();
        while (a.at < a.list->texts->size() && b.at < b.list->texts->size()) {
            // On a tie a goes first and b follows, where put adds the counts: "x" with 2 and "x"
            // with 1 become one "x" with 3.
            Head& least = codepoint_less(b.text(), a.text()) ? b : a;
            put(texts, counts, least.text(), least.count());
            ++least.at;
        }
        for (Head* rest : {&a, &b})
            for (; rest->at < rest->list->texts->size(); ++rest->at)
                put(texts, counts, rest->text(), rest->count());
        return;
    }
    while (!heads.empty()) {
        Head h = heads.top();
        heads.pop();
        put(texts, counts, h.text(), h.count());
        if (++h.at < h.list->texts->size())
            heads.push(h);
    }
}

} // namespace

void SortedTextUnion::add(const QList<const QStringList*>& lists) {
    if (lists.isEmpty())
        return;
    // merge_counted clears its outputs before reading the lists, so the old union moves into
    // locals first.
    const QStringList texts = std::exchange(texts_, {});
    const QList<int> holding = std::exchange(holding_, {});
    QList<Counted> all{{&texts, &holding}};
    for (const QStringList* list : lists)
        all.append({list, nullptr});
    merge_counted(all, texts_, holding_);
}

void SortedTextUnion::remove(const QList<const QStringList*>& lists) {
    if (lists.isEmpty())
        return;
    QList<Counted> leaving;
    for (const QStringList* list : lists)
        leaving.append({list, nullptr});
    QStringList gone;
    QList<int> times;
    merge_counted(leaving, gone, times);
    // One walk of both: every text that leaves is in the union.
    qsizetype kept = 0;
    qsizetype g = 0;
    for (qsizetype i = 0; i < texts_.size(); ++i) {
        int holding = holding_[i];
        // A count of 3 with 2 lists leaving stays as 1; a count that falls to 0 drops the text.
        if (g < gone.size() && gone[g] == texts_[i])
            holding -= times[g++];
        if (holding <= 0)
            continue;
        // Survivors close the gaps in place; kept never passes i, so unread texts are not
        // overwritten.
        if (kept != i)
            texts_[kept] = std::move(texts_[i]);
        holding_[kept++] = holding;
    }
    texts_.resize(kept);
    holding_.resize(kept);
}

void SortedTextUnion::clear() {
    texts_.clear();
    holding_.clear();
}

} // namespace kolmo
