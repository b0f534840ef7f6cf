#include "params/condition_eval.h"

#include "app/text.h"

#include <algorithm>
#include <optional>

namespace kolmo {

namespace {

enum class Mode { Exact, Any, Base };

Mode mode_of(const QString& m) {
    if (m == u"any")
        return Mode::Any;
    if (m == u"base")
        return Mode::Base;
    return Mode::Exact;
}

GuidSet minus(const GuidSet& a, const GuidSet& b) {
    GuidSet out;
    out.reserve(a.size());
    for (const QString& g : a)
        if (!b.contains(g))
            out.insert(g);
    return out;
}

// One condition with what it derives from the index. Lookups never create index entries.
class ConditionEval {
public:
    ConditionEval(const ParamIndex& index, const FilterCondition& c)
        : index_(index), c_(c), mode_(mode_of(c.tag_match_mode)), value_(_norm(c.value)) {
        if (mode_ != Mode::Any)
            tag_ = c.tag;
        any_ = index_.find_any_bucket(c_.param);
        target_ = mode_ == Mode::Any ? any_ : tag_bucket();
    }

    // running is the set so far under AND (candidates of the scans are narrowed to it), else null.
    GuidSet match_set(const GuidSet* running) const {
        const QString& op = c_.op;
        if (op == u"param_exists")
            return target_ ? target_->present : GuidSet();
        if (op == u"param_missing")
            return target_ ? minus(index_.all_guids, target_->present) : index_.all_guids;
        if (op == u"empty")
            return empty_set();
        if (op == u"not_empty")
            return target_ ? minus(target_->present, target_->empty) : GuidSet();
        if (op == u"equals") {
            const GuidSet* s = target_ ? target_->guids_for(value_) : nullptr;
            return s ? *s : GuidSet();
        }
        if (op == u"not_equals") {
            if (!target_)
                return GuidSet();
            const GuidSet* s = target_->guids_for(value_);
            return s ? minus(target_->present, *s) : target_->present;
        }
        if (op == u"contains")
            return scan(running, true);
        if (op == u"not_contains")
            return scan(running, false);
        return GuidSet();
    }

private:
    const IndexBucket* tag_bucket() const { return index_.find_tag_bucket(c_.param, *tag_); }

    GuidSet empty_set() const {
        GuidSet s = target_ ? target_->empty : GuidSet();
        if (!any_)
            return s;
        for (const QString& g : index_.all_guids)
            if (!any_->present.contains(g))
                s.insert(g);
        if (tag_) {
            for (const QString& g : any_->present)
                if (!target_ || !target_->present.contains(g))
                    s.insert(g);
        }
        return s;
    }

    bool triple_kept(const ValueTriple& t) const {
        switch (mode_) {
        case Mode::Any:
            return true;
        case Mode::Exact:
            return t.tag == *tag_;
        case Mode::Base:
            return false;
        }
        return false;
    }

    GuidSet scan(const GuidSet* running, bool contains) const {
        GuidSet s;
        if (!target_)
            return s;
        // Under AND only the survivors so far are candidates; walk the smaller side.
        const bool walk_running = running && running->size() < target_->present.size();
        const GuidSet& walk = walk_running ? *running : target_->present;
        for (const QString& g : walk) {
            if (walk_running ? !target_->present.contains(g) : (running && !running->contains(g)))
                continue;
            const QList<ValueTriple>* triples = index_.find_triples(g, c_.param);
            if (!triples)
                continue;
            bool any_value = false;
            bool found = false;
            for (const ValueTriple& t : *triples) {
                if (!triple_kept(t))
                    continue;
                any_value = true;
                if (t.norm.contains(value_)) {
                    found = true;
                    break;
                }
            }
            if (contains ? found : (any_value && !found))
                s.insert(g);
        }
        return s;
    }

    const ParamIndex& index_;
    const FilterCondition& c_;
    Mode mode_;
    QString value_;
    std::optional<QString> tag_;
    const IndexBucket* any_ = nullptr;
    const IndexBucket* target_ = nullptr;
};

} // namespace

GuidSet filter_guids_by_conditions(const ParamIndex& index, const QList<FilterCondition>& conditions,
                                   bool use_and_logic) {
    GuidSet running = use_and_logic ? index.all_guids : GuidSet();
    for (const FilterCondition& c : conditions) {
        const ConditionEval eval(index, c);
        const GuidSet s = eval.match_set(use_and_logic ? &running : nullptr);
        if (use_and_logic) {
            running.intersect(s);
            if (running.isEmpty())
                return GuidSet();
        } else {
            running.unite(s);
        }
    }
    return running;
}

QList<xml::ElementPtr> get_elements_matching_conditions(const ParamIndex& index,
                                                        const QList<xml::ElementPtr>& all_items,
                                                        const QHash<QString, xml::ElementPtr>& guid_to_element,
                                                        const QList<FilterCondition>& conditions,
                                                        bool use_and_logic) {
    GuidSet guids = filter_guids_by_conditions(index, conditions, use_and_logic);
    QList<xml::ElementPtr> out;
    auto take = [&](const QString& g) {
        if (!guids.remove(g))
            return;
        if (auto it = guid_to_element.constFind(g); it != guid_to_element.cend())
            out.append(*it);
    };
    for (const xml::ElementPtr& elem : all_items)
        take(elem->get(QStringLiteral("Guid")));
    QStringList rest(guids.begin(), guids.end());
    std::sort(rest.begin(), rest.end());
    for (const QString& g : rest)
        take(g);
    return out;
}

} // namespace kolmo
