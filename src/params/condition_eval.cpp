#include "params/condition_eval.h"

#include "app/text.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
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

enum class Op { Exists, Missing, Empty, NotEmpty, Equals, NotEquals, Contains, NotContains, Unknown };

Op op_of(const QString& op) {
    static const QHash<QString, Op> ops = {
        {QStringLiteral("param_exists"), Op::Exists},   {QStringLiteral("param_missing"), Op::Missing},
        {QStringLiteral("empty"), Op::Empty},           {QStringLiteral("not_empty"), Op::NotEmpty},
        {QStringLiteral("equals"), Op::Equals},         {QStringLiteral("not_equals"), Op::NotEquals},
        {QStringLiteral("contains"), Op::Contains},     {QStringLiteral("not_contains"), Op::NotContains},
    };
    return ops.value(op, Op::Unknown);
}

// Membership in one id set, for ids asked mostly in rising order as the filter walks them: each
// look-up goes on from where the one before stopped, so a pass over a set costs about its length
// rather than a search per id. An id lower than the last one asked starts again from the front.
class RisingProbe {
public:
    explicit RisingProbe(const GuidSet* s = nullptr)
        : begin_(s ? s->ids().begin() : nullptr), end_(s ? s->ids().end() : nullptr), at_(begin_) {}

    bool contains(int id) {
        if (id < last_)
            at_ = begin_;
        last_ = id;
        if (at_ != end_ && *at_ < id) {
            // Gallop while the place `step` ahead is still below id, then search what is left.
            ptrdiff_t step = 1;
            while (step < end_ - at_ && at_[step] < id) {
                at_ += step;
                step *= 2;
            }
            at_ = std::lower_bound(at_ + 1, at_ + std::min(step + 1, ptrdiff_t(end_ - at_)), id);
        }
        return at_ != end_ && *at_ == id;
    }

private:
    const int32_t* begin_;
    const int32_t* end_;
    const int32_t* at_;
    int last_ = std::numeric_limits<int>::min();
};

// One condition against the index. Each operator is a membership test on one element id; the sets
// a match can come from bound the walk under OR, the running set bounds it under AND. Lookups
// never create index entries.
class ConditionEval {
public:
    ConditionEval(const ParamIndex& index, const FilterCondition& c)
        : index_(index), param_(c.param), op_(op_of(c.op)), mode_(mode_of(c.tag_match_mode)), value_(_norm(c.value)) {
        if (mode_ != Mode::Any)
            tag_ = c.tag;
        any_ = index_.find_any_bucket(param_);
        if (mode_ == Mode::Any)
            target_ = any_;
        else if (mode_ == Mode::Exact)
            target_ = index_.find_tag_bucket(param_, *tag_);
        else
            target_ = merged_bucket();
        if (mode_ == Mode::Base)
            value_guids_ = base_value_guids_ ? &*base_value_guids_ : nullptr;
        else if (op_ == Op::Equals || op_ == Op::NotEquals)
            value_guids_ = target_ ? target_->guids_for(value_) : nullptr;
        present_ = RisingProbe(target_ ? &target_->present : nullptr);
        empty_ = RisingProbe(target_ ? &target_->empty : nullptr);
        any_present_ = RisingProbe(any_ ? &any_->present : nullptr);
        all_ = RisingProbe(&index_.all_guids);
        value_ids_ = RisingProbe(value_guids_);
    }
    // The bucket, the value set and the probes may point into this object's own members.
    ConditionEval(const ConditionEval&) = delete;
    ConditionEval& operator=(const ConditionEval&) = delete;

    // Sets whose union holds every GUID that can match.
    QList<const GuidSet*> sources() const {
        switch (op_) {
        case Op::Missing:
            return {&index_.all_guids};
        case Op::Empty:
            if (!any_)
                return {};
            return {&index_.all_guids, &any_->present};
        case Op::Equals:
            return value_guids_ ? QList<const GuidSet*>{value_guids_} : QList<const GuidSet*>{};
        case Op::Exists:
        case Op::NotEmpty:
        case Op::NotEquals:
        case Op::Contains:
        case Op::NotContains:
            return target_ ? QList<const GuidSet*>{&target_->present} : QList<const GuidSet*>{};
        case Op::Unknown:
            break;
        }
        return {};
    }

    bool matches(int g) const {
        switch (op_) {
        case Op::Exists:
            return present_.contains(g);
        case Op::Missing:
            return all_.contains(g) && !present_.contains(g);
        case Op::Empty:
            // Blank occurrences, plus elements lacking the parameter (under the tag, when one is set).
            if (empty_.contains(g))
                return true;
            if (!any_)
                return false;
            if (any_present_.contains(g))
                return tag_ && !present_.contains(g);
            return all_.contains(g);
        case Op::NotEmpty:
            return present_.contains(g) && !empty_.contains(g);
        case Op::Equals:
            return value_ids_.contains(g);
        case Op::NotEquals:
            return present_.contains(g) && !value_ids_.contains(g);
        case Op::Contains:
        case Op::NotContains:
            return present_.contains(g) && scan(g);
        case Op::Unknown:
            break;
        }
        return false;
    }

private:
    bool same_tag_key(const QString& tag) const {
        auto it = key_match_.constFind(tag);
        if (it == key_match_.cend())
            it = key_match_.insert(tag, _property_tag_key(tag) == tag_key_);
        return *it;
    }

    QString shown_norm(const QString& raw, const QString& tag) const {
        const std::pair<QString, QString> key(raw, tag);
        auto it = shown_.constFind(key);
        if (it == shown_.cend())
            it = shown_.insert(key, _norm(_kolmo_display_value(raw, tag)));
        return *it;
    }

    // The tag buckets of the parameter whose tag texts share the condition tag's key, seen as one
    // bucket (the bucket itself when only one matches). Only the GUID sets the operator reads are
    // merged; the GUIDs of the condition's value, by stored and by displayed form alike, go to
    // base_value_guids_.
    const IndexBucket* merged_bucket() {
        const TagBuckets* tags = index_.param_index.find(param_);
        tag_key_ = _property_tag_key(*tag_);
        if (!tags)
            return nullptr;
        QList<std::pair<const QString*, const IndexBucket*>> matched;
        for (const auto& [t, b] : *tags)
            if (same_tag_key(t))
                matched.append({&t, &b});
        if (matched.isEmpty())
            return nullptr;
        if (op_ == Op::Equals || op_ == Op::NotEquals) {
            for (const auto& [t, b] : matched) {
                for (const QString& raw : b->values_raw) {
                    const QString norm = _norm(raw);
                    if (norm != value_ && shown_norm(raw, *t) != value_)
                        continue;
                    GuidSet& g = base_value_guids_ ? *base_value_guids_ : base_value_guids_.emplace();
                    if (const GuidSet* filed = b->guids_for(norm))
                        g.unite(*filed);
                }
            }
        }
        if (matched.size() == 1)
            return matched.front().second;
        IndexBucket& m = merged_.emplace();
        for (const auto& [t, b] : matched) {
            m.present.unite(b->present);
            m.empty.unite(b->empty);
        }
        return &m;
    }

    // "contains" / "not_contains" over the element's values kept by the tag match mode.
    bool scan(int g) const {
        const std::optional<TripleList> triples = index_.find_triples(index_.guid_table()->guid(g), param_);
        if (!triples)
            return false;
        bool any_value = false;
        bool found = false;
        for (const ValueTriple& t : *triples) {
            if (mode_ == Mode::Exact && t.tag != *tag_)
                continue;
            if (mode_ == Mode::Base && !same_tag_key(t.tag))
                continue;
            any_value = true;
            if (t.norm.contains(value_) || (mode_ == Mode::Base && shown_norm(t.raw, t.tag).contains(value_))) {
                found = true;
                break;
            }
        }
        return op_ == Op::Contains ? found : (any_value && !found);
    }

    const ParamIndex& index_;
    const QString param_;
    const Op op_;
    const Mode mode_;
    const QString value_;
    std::optional<QString> tag_;
    QString tag_key_;
    const IndexBucket* any_ = nullptr;
    const IndexBucket* target_ = nullptr;
    const GuidSet* value_guids_ = nullptr;
    std::optional<IndexBucket> merged_;
    std::optional<GuidSet> base_value_guids_;
    // The sets matches reads, each probed from where it last stopped.
    mutable RisingProbe present_, empty_, any_present_, all_, value_ids_;
    mutable QHash<QString, bool> key_match_;                          // tag text -> same key
    mutable QHash<std::pair<QString, QString>, QString> shown_;       // (stored, tag) -> normalised label
};

} // namespace

GuidSet filter_guids_by_conditions(const ParamIndex& index, const QList<FilterCondition>& conditions,
                                   bool use_and_logic) {
    const GuidTablePtr& table = index.guid_table();
    std::vector<int> found;
    if (use_and_logic) {
        std::vector<int> running(index.all_guids.ids().begin(), index.all_guids.ids().end());
        for (const FilterCondition& c : conditions) {
            const ConditionEval eval(index, c);
            const QList<const GuidSet*> sources = eval.sources();
            size_t bound = 0;
            for (const GuidSet* s : sources)
                bound += size_t(s->size());
            if (bound < running.size()) {
                // Few possible matches: collect them instead of testing every survivor.
                std::vector<int> next;
                for (const GuidSet* s : sources)
                    for (const int g : s->ids())
                        if (std::binary_search(running.begin(), running.end(), g) && eval.matches(g))
                            next.push_back(g);
                std::sort(next.begin(), next.end());
                next.erase(std::unique(next.begin(), next.end()), next.end());
                running = std::move(next);
            } else {
                running.erase(std::remove_if(running.begin(), running.end(), [&](int g) { return !eval.matches(g); }),
                              running.end());
            }
            if (running.empty())
                return GuidSet();
        }
        found = std::move(running);
    } else {
        std::vector<char> taken(size_t(table->size()), 0);
        for (const FilterCondition& c : conditions) {
            const ConditionEval eval(index, c);
            for (const GuidSet* s : eval.sources())
                for (const int g : s->ids())
                    if (!taken[size_t(g)] && eval.matches(g)) {
                        taken[size_t(g)] = 1;
                        found.push_back(g);
                    }
        }
    }
    GuidSet out(table);
    out.insert_ids(found);
    return out;
}

QList<xml::ElementPtr> get_elements_matching_conditions(const ParamIndex& index,
                                                        const QList<xml::ElementPtr>& all_items,
                                                        const QHash<QString, xml::ElementPtr>& guid_to_element,
                                                        const QList<FilterCondition>& conditions,
                                                        bool use_and_logic) {
    const GuidSet guids = filter_guids_by_conditions(index, conditions, use_and_logic);
    const GuidTablePtr& table = index.guid_table();
    // Ids still to be listed; each GUID once, in the order of the list, then the rest by text.
    std::vector<char> pending(size_t(table->size()), 0);
    for (const int g : guids.ids())
        pending[size_t(g)] = 1;
    QList<xml::ElementPtr> out;
    auto take = [&](const QString& g) {
        const int id = table->find(g);
        if (id < 0 || !pending[size_t(id)])
            return;
        pending[size_t(id)] = 0;
        if (auto it = guid_to_element.constFind(g); it != guid_to_element.cend())
            out.append(*it);
    };
    for (const xml::ElementPtr& elem : all_items)
        take(elem->get(u"Guid"));
    QStringList rest;
    for (const int g : guids.ids())
        if (pending[size_t(g)])
            rest.append(table->guid(g));
    std::sort(rest.begin(), rest.end());
    for (const QString& g : rest)
        take(g);
    return out;
}

} // namespace kolmo
