#include "undo/properties_snapshot.h"

#include "library/xml_bytes.h"
#include "undo/properties_xml_codec.h"

#include <vector>

namespace kolmo {

namespace {

// Whether two subtrees hold the same tags, attributes in the same order, texts and tails (the tops'
// tails included): then their bytes are the same. Iterative.
bool same_subtree(const xml::Element& a, const xml::Element& b) {
    std::vector<std::pair<const xml::Element*, const xml::Element*>> stack{{&a, &b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x == y)
            continue;
        if (x->tag() != y->tag() || x->childCount() != y->childCount() || x->text() != y->text() ||
            x->tail() != y->tail() || x->attributes() != y->attributes())
            return false;
        for (qsizetype i = 0; i < x->childCount(); ++i)
            stack.push_back({x->children()[i].get(), y->children()[i].get()});
    }
    return true;
}

} // namespace

PropertiesSnapshot PropertiesSnapshot::of_node(const xml::Element& properties, int child_index) {
    PropertiesSnapshot s(std::nullopt, child_index);
    auto copy = std::make_shared<Copy>();
    copy->node = properties.deepCopy();
    s.copy_ = std::move(copy);
    return s;
}

const std::optional<QByteArray>& PropertiesSnapshot::xml() const {
    if (!copy_)
        return xml_;
    if (!copy_->xml)
        copy_->xml = serialize_xml_fragment(*copy_->node);
    return copy_->xml;
}

qsizetype PropertiesSnapshot::byte_size() const {
    if (!copy_)
        return xml_ ? xml_->size() : 0;
    if (copy_->size < 0)
        copy_->size = copy_->xml ? copy_->xml->size() : element_byte_size(*copy_->node);
    return copy_->size;
}

xml::ElementPtr PropertiesSnapshot::make_node() const {
    if (copy_) {
        xml::ElementPtr node = copy_->node->deepCopy();
        node->setTail(QString());
        return node;
    }
    return xml_ ? parse_xml_fragment(*xml_) : nullptr;
}

bool PropertiesSnapshot::operator==(const PropertiesSnapshot& o) const {
    if (child_index_ != o.child_index_)
        return false;
    if (copy_ && o.copy_)
        return copy_ == o.copy_ || same_subtree(*copy_->node, *o.copy_->node);
    return xml() == o.xml();
}

bool PropertiesSnapshot::same_as(const xml::Element* properties, int child_index) const {
    if (child_index_ != child_index)
        return false;
    if (!properties)
        return !copy_ && !xml_;
    if (copy_)
        return same_subtree(*copy_->node, *properties);
    return *this == of_node(*properties, child_index);
}

} // namespace kolmo
