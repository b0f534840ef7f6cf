#pragma once
#include "params/guid_set.h"
#include "params/index_bucket.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kolmo {

// The texts a parameter index files by id: stored values (with the normalised id of each, so a
// distinct value is normalised once), normalised values, full names and tag texts. Ids are never
// taken back; copies of an index share one set of tables, a clear() starts new ones.
struct IndexTexts {
    GuidTablePtr raws = std::make_shared<GuidTable>();    // stored values
    GuidTablePtr norms = std::make_shared<GuidTable>();   // normalised values, never ""
    std::vector<int> norm_of_raw;                         // by raw id; -1 when blank
    GuidTable names;                                      // full names
    GuidTable tags;                                       // tag texts as stored

    int raw_id(const QString& raw);   // files a new stored value and its normalised form
    // The same with the normalised form worked out already (empty: a blank value).
    int raw_id(const QString& raw, const QString& norm);
    ValueTriple triple(int raw_id, int tag_id) const;
    bool empty() const { return raws->size() == 0 && norms->size() == 0 && names.size() == 0 && tags.size() == 0; }
};
using IndexTextsPtr = std::shared_ptr<IndexTexts>;

// One filed occurrence as ids of the record's tables; raw -1 marks a name entered with no
// occurrence yet.
struct Occurrence {
    int32_t name;
    int32_t raw;
    int32_t tag;
    bool operator==(const Occurrence&) const = default;
};

// The occurrences of one name in one record, answered as triples of texts in filing order.
class TripleList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ValueTriple;
        using difference_type = std::ptrdiff_t;
        using reference = ValueTriple;
        using pointer = void;
        const_iterator() = default;
        const_iterator(const IndexTexts* texts, const Occurrence* at) : texts_(texts), at_(at) {}
        ValueTriple operator*() const { return texts_->triple(at_->raw, at_->tag); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        const IndexTexts* texts_ = nullptr;
        const Occurrence* at_ = nullptr;
    };

    TripleList() = default;
    TripleList(const IndexTexts* texts, const Occurrence* b, const Occurrence* e) : texts_(texts), b_(b), e_(e) {}

    qsizetype size() const { return e_ - b_; }
    bool isEmpty() const { return b_ == e_; }
    ValueTriple at(qsizetype i) const { return texts_->triple(b_[i].raw, b_[i].tag); }
    ValueTriple first() const { return at(0); }
    const_iterator begin() const { return {texts_, b_}; }
    const_iterator end() const { return {texts_, e_}; }
    QList<ValueTriple> toList() const;
    operator QList<ValueTriple>() const { return toList(); }

    bool operator==(const TripleList& o) const;
    bool operator==(const QList<ValueTriple>& o) const;

private:
    const IndexTexts* texts_ = nullptr;
    const Occurrence* b_ = nullptr;
    const Occurrence* e_ = nullptr;
};

// One element's occurrences by full name, in first-filing order: one flat list of ids, grouped by
// name, instead of a list of texts per name. Views it hands out are good until it changes.
class ItemRecord {
public:
    using Entry = std::pair<QString, TripleList>;
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = Entry;
        using pointer = void;
        const_iterator() = default;
        const_iterator(const ItemRecord* record, const Occurrence* at) : record_(record), at_(at) {}
        Entry operator*() const;
        const_iterator& operator++();
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        const ItemRecord* record_ = nullptr;
        const Occurrence* at_ = nullptr;
    };

    ItemRecord() = default;
    explicit ItemRecord(IndexTextsPtr texts) : texts_(std::move(texts)) {}

    // The name's occurrences; a missing name is entered, empty, at the end.
    TripleList operator[](const QString& name);
    std::optional<TripleList> find(const QString& name) const;
    bool contains(const QString& name) const { return find(name).has_value(); }
    qsizetype size() const { return entries_; }
    bool isEmpty() const { return entries_ == 0; }
    std::vector<QString> keys() const;
    const_iterator begin() const { return {this, occ_.data()}; }
    const_iterator end() const { return {this, occ_.data() + occ_.size()}; }

    // Equal names in the same order with equal triples, whichever tables the records draw on.
    bool operator==(const ItemRecord& o) const;

    // The id side, for the index.
    const IndexTextsPtr& texts() const { return texts_; }
    const std::vector<Occurrence>& occurrences() const { return occ_; }
    // Occurrences grouped by name (each name's run in one place), all of the record's tables.
    // An empty record takes them as they are; otherwise each run joins the end of its name's run,
    // or the end of the record for a new name.
    void add_grouped(const IndexTextsPtr& texts, const std::vector<Occurrence>& grouped);
    // As a new record, the room for occurrences kept for the next ones.
    void clear() {
        texts_.reset();
        occ_.clear();
        entries_ = 0;
    }
    // Draws on these tables from now on, its ids changed to theirs.
    void adopt(const IndexTextsPtr& texts);
    // The run of the name starting at this position.
    const Occurrence* run_end(const Occurrence* at) const;

private:
    IndexTexts& own_texts();
    const Occurrence* find_run(int name) const;

    IndexTextsPtr texts_;
    std::vector<Occurrence> occ_;
    qsizetype entries_ = 0;
};

} // namespace kolmo
