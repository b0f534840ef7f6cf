#include "planning/sorted_texts.h"

#include "library/codepoint_order.h"

#include <algorithm>
#include <queue>
#include <vector>

namespace kolmo {

QStringList sorted_distinct(QStringList texts) {
    texts.removeIf([](const QString& t) { return t.isEmpty(); });
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

QStringList merge_sorted_distinct(const QList<const QStringList*>& lists) {
    if (lists.size() == 1)
        return *lists.first();
    qsizetype total = 0;
    // The heads of the lists, the least first.
    struct Head {
        const QStringList* list;
        qsizetype at;
    };
    const auto later = [](const Head& a, const Head& b) { return codepoint_less((*b.list)[b.at], (*a.list)[a.at]); };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    for (const QStringList* list : lists) {
        total += list->size();
        if (!list->isEmpty())
            heads.push({list, 0});
    }
    QStringList out;
    out.reserve(total);
    while (!heads.empty()) {
        Head h = heads.top();
        heads.pop();
        const QString& text = (*h.list)[h.at];
        if (out.isEmpty() || out.constLast() != text)
            out.append(text);
        if (++h.at < h.list->size())
            heads.push(h);
    }
    return out;
}

} // namespace kolmo
