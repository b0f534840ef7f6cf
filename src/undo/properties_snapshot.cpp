/*
 * Keeps a properties element and its child index for later comparison or rebuilding, in one of
 * three forms: a shared live node, a frozen copy, or plain XML text that may be absent.
 * Serialising is put off until text is asked for, and comparisons use nodes and trees first.
 */
#include "undo/properties_snapshot.h"

#include "library/xml_bytes.h"
#include "undo/properties_xml_codec.h"

namespace kolmo {

PropertiesSnapshot PropertiesSnapshot::of_node(const xml::Element& properties, int child_index) {
    PropertiesSnapshot s(std::nullopt, child_index);
    s.copy_ = std::make_shared<const Copy>(Copy{FrozenTree(properties), std::nullopt});
    return s;
}

// Shares the node without copying, so later edits to it show through; the size stays the one
// passed in.
PropertiesSnapshot PropertiesSnapshot::held(xml::ElementPtr properties, int child_index, qsizetype byte_size) {
    PropertiesSnapshot s(std::nullopt, child_index);
    s.held_ = std::make_shared<const Held>(Held{std::move(properties), byte_size, std::nullopt});
    return s;
}

const std::optional<QByteArray>& PropertiesSnapshot::xml() const {
    if (held_) {
        // Serialised afresh on each call because the node can change; the next call overwrites the
        // text behind the returned reference. A frozen copy is serialised once.
        held_->xml = serialize_xml_fragment(*held_->node);
        return held_->xml;
    }
    if (!copy_)
        return xml_;
    if (!copy_->xml)
        copy_->xml = serialize_xml_fragment(*copy_->tree.thaw(true));
    return copy_->xml;
}

qsizetype PropertiesSnapshot::byte_size() const {
    if (held_)
        return held_->byte_size;
    if (!copy_)
        return xml_ ? xml_->size() : 0;
    return copy_->tree.byte_size();
}

xml::ElementPtr PropertiesSnapshot::make_node() const {
    if (held_) {
        xml::ElementPtr node = held_->node->deepCopy();
        // Text after the element belongs to its old place, so the copy leaves it behind.
        node->setTail(QString());
        return node;
    }
    if (copy_)
        return copy_->tree.thaw();
    return xml_ ? parse_xml_fragment(*xml_) : nullptr;
}

bool PropertiesSnapshot::operator==(const PropertiesSnapshot& o) const {
    if (child_index_ != o.child_index_)
        return false;
    if (held_ && o.held_ && held_->node == o.held_->node)
        return true;
    if (copy_ && o.copy_)
        return copy_ == o.copy_ || copy_->tree == o.copy_->tree;
    if (held_ && o.copy_)
        return o.copy_->tree.same_as(*held_->node);
    if (copy_ && o.held_)
        return copy_->tree.same_as(*o.held_->node);
    // Reached by two different held nodes, or when either side has neither node nor copy.
    return xml() == o.xml();
}

bool PropertiesSnapshot::same_as(const xml::Element* properties, int child_index) const {
    if (child_index_ != child_index)
        return false;
    if (!properties)
        return !copy_ && !held_ && !xml_;
    if (held_ && held_->node.get() == properties)
        return true;
    if (copy_)
        return copy_->tree.same_as(*properties);
    // Freezes the node for the comparison, which handles both a different held node and plain
    // text.
    return *this == of_node(*properties, child_index);
}

std::optional<PropertiesSnapshot> PropertiesSnapshot::changed(const xml::ElementPtr& properties,
                                                              int child_index) const {
    // Position counts too: equal content moved from index 2 to 3 is a change.
    if (same_as(properties.get(), child_index))
        return std::nullopt;
    if (!properties)
        return PropertiesSnapshot(std::nullopt, -1);
    return held(properties, child_index, element_byte_size(*properties));
}

} // namespace kolmo
