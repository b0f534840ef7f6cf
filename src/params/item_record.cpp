/*
 * Keeps one element's parameter occurrences as a flat list of id triples and turns them back into
 * texts on reading. Occurrences of a name lie side by side, and lookup, iteration and equality
 * step from run to run on that basis, so whatever adds occurrences must keep the grouping. A name
 * without occurrences is held by a placeholder with raw -1, which counts as an entry but reads as
 * an empty list. Records on the same tables compare by ids, others by texts.
 */
#include "params/item_record.h"

#include "app/text.h"

#include <algorithm>

namespace kolmo {

int IndexTexts::raw_id(const QString& raw) {
    const qsizetype known = raws->size();
    const int id = raws->id_of(raw);
    // Ids are dense, so only a new text gets the old size as its id: with three texts held, a new
    // one gets 3. Each new raw id adds one entry to norm_of_raw, which keeps the two in step.
    if (id == known) {
        const QString n = _norm(raw);
        // Where normalising changes nothing, the raw string itself is filed, so both tables share
        // its characters.
        norm_of_raw.push_back(n.isEmpty() ? -1 : norms->id_of(n == raw ? raw : n));
    }
    return id;
}

// The given form counts only when the stored value is new; for a known one it is ignored.
int IndexTexts::raw_id(const QString& raw, const QString& norm) {
    const qsizetype known = raws->size();
    const int id = raws->id_of(raw);
    if (id == known)
        norm_of_raw.push_back(norm.isEmpty() ? -1 : norms->id_of(norm == raw ? raw : norm));
    return id;
}

ValueTriple IndexTexts::triple(int raw, int tag) const {
    // The raw id must not be a placeholder's -1, which would index far outside the vector.
    // Placeholders are handed out as empty lists, so reading those does not get here.
    const int norm = norm_of_raw[size_t(raw)];
    return ValueTriple{norm < 0 ? QString() : norms->guid(norm), raws->guid(raw), tags.guid(tag)};
}

QList<ValueTriple> TripleList::toList() const {
    QList<ValueTriple> out;
    out.reserve(size());
    for (const ValueTriple& t : *this)
        out.append(t);
    return out;
}

bool TripleList::operator==(const TripleList& o) const {
    if (size() != o.size())
        return false;
    // On shared tables equal ids mean equal texts, and the normalised form follows from the raw
    // id, so it need not be compared.
    if (texts_ == o.texts_)
        return std::equal(b_, e_, o.b_, [](const Occurrence& a, const Occurrence& b) {
            return a.raw == b.raw && a.tag == b.tag;
        });
    for (qsizetype i = 0; i < size(); ++i)
        if (!(at(i) == o.at(i)))
            return false;
    return true;
}

bool TripleList::operator==(const QList<ValueTriple>& o) const {
    if (size() != o.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (!(at(i) == o.at(i)))
            return false;
    return true;
}

const Occurrence* ItemRecord::run_end(const Occurrence* at) const {
    const Occurrence* e = occ_.data() + occ_.size();
    // A placeholder is a run of one; without this its -1 entry would be treated like a real
    // occurrence.
    if (at == e || at->raw < 0)
        return at == e ? e : at + 1;
    const int name = at->name;
    while (at != e && at->name == name)
        ++at;
    return at;
}

ItemRecord::Entry ItemRecord::const_iterator::operator*() const {
    const IndexTexts* texts = record_->texts_.get();
    // Beginning and end coincide for a placeholder, so the name is reported with an empty list.
    const Occurrence* e = at_->raw < 0 ? at_ : record_->run_end(at_);
    return {texts->names.guid(at_->name), TripleList(texts, at_, e)};
}

ItemRecord::const_iterator& ItemRecord::const_iterator::operator++() {
    at_ = record_->run_end(at_);
    return *this;
}

IndexTexts& ItemRecord::own_texts() {
    if (!texts_)
        texts_ = std::make_shared<IndexTexts>();
    return *texts_;
}

const Occurrence* ItemRecord::find_run(int name) const {
    for (const Occurrence* at = occ_.data(), *e = at + occ_.size(); at != e; at = run_end(at))
        if (at->name == name)
            return at;
    return nullptr;
}

TripleList ItemRecord::operator[](const QString& name) {
    if (std::optional<TripleList> found = find(name))
        return *found;
    // May move the whole list, so views handed out earlier go stale and the pointer below is taken
    // afterwards.
    occ_.push_back({own_texts().names.id_of(name), -1, -1});
    ++entries_;
    const Occurrence* at = occ_.data() + occ_.size() - 1;
    return TripleList(texts_.get(), at, at);
}

std::optional<TripleList> ItemRecord::find(const QString& name) const {
    if (!texts_)
        return std::nullopt;
    const int id = texts_->names.find(name);
    if (id < 0)
        return std::nullopt;
    // The tables may be shared, so a name can have an id there and still be absent from this
    // record.
    const Occurrence* at = find_run(id);
    if (!at)
        return std::nullopt;
    return TripleList(texts_.get(), at, at->raw < 0 ? at : run_end(at));
}

std::vector<QString> ItemRecord::keys() const {
    std::vector<QString> out;
    out.reserve(size_t(entries_));
    for (const auto& [name, triples] : *this)
        out.push_back(name);
    return out;
}

bool ItemRecord::operator==(const ItemRecord& o) const {
    // Counts names, not occurrences. It also lets the loop below test only a against its end, as b
    // has the same number of runs.
    if (entries_ != o.entries_)
        return false;
    if (texts_ == o.texts_ || isEmpty())
        return occ_ == o.occ_;
    for (auto a = begin(), b = o.begin(); a != end(); ++a, ++b) {
        const Entry x = *a, y = *b;
        if (x.first != y.first || !(x.second == y.second))
            return false;
    }
    return true;
}

void ItemRecord::adopt(const IndexTextsPtr& texts) {
    if (texts_ == texts)
        return;
    if (texts_) {
        for (Occurrence& o : occ_) {
            // The old tables are still needed to read each text, so texts_ is replaced after the
            // loop.
            o.name = texts->names.id_of(texts_->names.guid(o.name));
            if (o.raw >= 0) {
                // Through raw_id rather than the table itself, so that a new value also gets its
                // entry in norm_of_raw.
                o.raw = texts->raw_id(texts_->raws->guid(o.raw));
                o.tag = texts->tags.id_of(texts_->tags.guid(o.tag));
            }
        }
    }
    texts_ = texts;
}

void ItemRecord::add_grouped(const IndexTextsPtr& texts, const std::vector<Occurrence>& grouped) {
    if (grouped.empty())
        return;
    if (occ_.empty()) {
        texts_ = texts;
        // Taken over unchanged, so the ids must already belong to the given tables. The loop below
        // counts the runs.
        occ_ = grouped;
        entries_ = 0;
        for (const Occurrence* at = occ_.data(), *e = at + occ_.size(); at != e; at = run_end(at))
            ++entries_;
        return;
    }
    // Filed into again (a build over maps not cleared).
    adopt(texts);
    for (size_t i = 0; i < grouped.size();) {
        size_t j = i;
        while (j < grouped.size() && grouped[j].name == grouped[i].name)
            ++j;
        // Searched anew for each group, since the insertions below can move the list.
        const Occurrence* run = find_run(grouped[i].name);
        if (!run) {
            occ_.insert(occ_.end(), grouped.begin() + qsizetype(i), grouped.begin() + qsizetype(j));
            ++entries_;
        } else if (run->raw < 0) {
            // The placeholder gives way to the real run in the same place. The name was counted
            // when it was entered, so entries_ stays.
            const auto at = occ_.begin() + (run - occ_.data());
            occ_.insert(occ_.erase(at), grouped.begin() + qsizetype(i), grouped.begin() + qsizetype(j));
        } else {
            // Joining at the end of the run keeps the name's occurrences together and in filing
            // order.
            const auto at = occ_.begin() + (run_end(run) - occ_.data());
            occ_.insert(at, grouped.begin() + qsizetype(i), grouped.begin() + qsizetype(j));
        }
        i = j;
    }
}

} // namespace kolmo
