#include "params/props_paste_apply.h"

#include <algorithm>
#include <utility>

namespace kolmo {

// A pasted record's node made again from bulk copies of its template's texts. Templates are bare
// <Property> nodes (a tag and attributes, see the plan), so that is all a copy takes.
struct PropsPasteApplier::Maker {
    xml::ElementPtr node;   // held, so its address cannot name another node
    xml::BulkCopies* tag = nullptr;
    std::vector<std::pair<xml::BulkCopies*, xml::BulkCopies*>> attributes;

    xml::ElementPtr make() const {
        xml::ElementPtr made = xml::Element::create(tag->copy());
        made->reserveAttributes(qsizetype(attributes.size()));
        for (const auto& [name, value] : attributes)
            made->addAttribute(name->copy(), value->copy());
        return made;
    }
};

PropsPasteApplier::PropsPasteApplier() = default;

// The bulk texts settle here: every copy handed out is counted once.
PropsPasteApplier::~PropsPasteApplier() = default;

PropsPasteApplier::Maker& PropsPasteApplier::maker_of(const xml::ElementPtr& node) {
    std::unique_ptr<Maker>& slot = makers_[node.get()];
    if (slot)
        return *slot;
    Q_ASSERT(node->children().isEmpty() && node->text().isEmpty() && node->tail().isEmpty());
    auto bulk = [this](const xml::SharedText& text) {
        auto it = texts_.find(text.identity());
        if (it == texts_.end())
            it = texts_.emplace(text.identity(), xml::BulkCopies(text)).first;
        return &it->second;
    };
    auto maker = std::make_unique<Maker>();
    maker->node = node;
    maker->tag = bulk(node->sharedTag());
    const xml::AttributeList attributes = node->attributes();
    maker->attributes.reserve(size_t(attributes.size()));
    for (const xml::AttributeSlot* a = attributes.data(); a != attributes.data() + attributes.size(); ++a)
        maker->attributes.emplace_back(bulk(a->name), bulk(a->value));
    slot = std::move(maker);
    return *slot;
}

void PropsPasteApplier::prepare(const QList<PropsPasteOperation>& operations) {
    if (operations.constData() == operations_.constData() && operations.size() == operations_.size())
        return;
    operations_ = operations;
    op_of_name_.clear();
    op_makers_.assign(size_t(operations.size()), {});
    for (qsizetype k = 0; k < operations.size(); ++k) {
        const PropsPasteOperation& op = operations[k];
        // Names are distinct within one plan; the first would win all the same.
        op_of_name_.insert(op.name, int(k));
        for (const xml::ElementPtr& node : op.nodes)
            op_makers_[size_t(k)].push_back(&maker_of(node));
    }
    seen_.clear();   // its operation numbers belong to the list before
}

PropsPasteWritten PropsPasteApplier::apply(xml::Element& props_node, const QList<PropsPasteOperation>& operations) {
    if (operations.isEmpty())
        return {};
    prepare(operations);

    // Which operation each child gives way to: a <Property> of the operation's name.
    const QList<xml::ElementPtr>& children = props_node.children();
    const size_t count = size_t(children.size());
    if (seen_.size() < count)
        seen_.resize(count);
    match_.assign(count, -1);
    first_at_.assign(operations_.size(), -1);
    qsizetype removed = 0;
    for (size_t i = 0; i < count; ++i) {
        const xml::Element& child = *children[qsizetype(i)];
        Seen& seen = seen_[i];
        if (!reader_.is_property(child)) {
            seen.property = false;
            continue;
        }
        const QString& name = reader_.name(child);
        // Most targets list their properties as the one before them: one comparison then.
        if (!seen.property || seen.name != name)
            seen = {name, op_of_name_.value(name, -1), true};
        const int op = seen.op;
        if (op < 0)
            continue;
        match_[i] = op;
        ++removed;
        if (first_at_[size_t(op)] < 0)
            first_at_[size_t(op)] = qsizetype(i);
    }

    qsizetype added = 0;
    for (const std::vector<Maker*>& makers : op_makers_)
        added += qsizetype(makers.size());
    props_node.reserveChildren(qsizetype(count) - removed + added);

    // In one pass: each operation's records where its first property stood, the rest of its
    // properties taken out, every other child left where it is.
    qsizetype at = 0;
    for (size_t i = 0; i < count; ++i) {
        const int op = match_[i];
        if (op < 0) {
            ++at;
            continue;
        }
        props_node.takeAt(at);
        if (first_at_[size_t(op)] != qsizetype(i))
            continue;
        for (const Maker* maker : op_makers_[size_t(op)])
            props_node.insert(at++, maker->make());
    }
    // Operations of names the target did not have, at the end in their order.
    for (size_t k = 0; k < op_makers_.size(); ++k)
        if (first_at_[k] < 0)
            for (const Maker* maker : op_makers_[k])
                props_node.appendNew(maker->make());
    return {added, removed};
}

void _apply_props_paste_operations(xml::Element& props_node, const QList<PropsPasteOperation>& operations) {
    PropsPasteApplier().apply(props_node, operations);
}

} // namespace kolmo
