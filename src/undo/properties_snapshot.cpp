#include "undo/properties_snapshot.h"

#include "library/xml_bytes.h"
#include "undo/properties_xml_codec.h"

namespace kolmo {

PropertiesSnapshot PropertiesSnapshot::of_node(const xml::Element& properties, int child_index) {
    PropertiesSnapshot s(std::nullopt, child_index);
    s.copy_ = std::make_shared<const Copy>(Copy{FrozenTree(properties), std::nullopt});
    return s;
}

PropertiesSnapshot PropertiesSnapshot::of_node(const xml::Element& properties, int child_index,
                                               TextByteCounter& counter) {
    PropertiesSnapshot s(std::nullopt, child_index);
    s.copy_ = std::make_shared<const Copy>(Copy{FrozenTree(properties, counter), std::nullopt});
    return s;
}

const std::optional<QByteArray>& PropertiesSnapshot::xml() const {
    if (!copy_)
        return xml_;
    if (!copy_->xml)
        copy_->xml = serialize_xml_fragment(*copy_->tree.thaw(true));
    return copy_->xml;
}

qsizetype PropertiesSnapshot::byte_size() const {
    if (!copy_)
        return xml_ ? xml_->size() : 0;
    return copy_->tree.byte_size();
}

xml::ElementPtr PropertiesSnapshot::make_node() const {
    if (copy_)
        return copy_->tree.thaw();
    return xml_ ? parse_xml_fragment(*xml_) : nullptr;
}

bool PropertiesSnapshot::operator==(const PropertiesSnapshot& o) const {
    if (child_index_ != o.child_index_)
        return false;
    if (copy_ && o.copy_)
        return copy_ == o.copy_ || copy_->tree == o.copy_->tree;
    return xml() == o.xml();
}

bool PropertiesSnapshot::same_as(const xml::Element* properties, int child_index) const {
    if (child_index_ != child_index)
        return false;
    if (!properties)
        return !copy_ && !xml_;
    if (copy_)
        return copy_->tree.same_as(*properties);
    return *this == of_node(*properties, child_index);
}

std::optional<PropertiesSnapshot> PropertiesSnapshot::changed(const xml::Element* properties, int child_index,
                                                              TextByteCounter& counter) const {
    if (copy_ && properties && child_index == child_index_) {
        std::optional<FrozenTree> tree = copy_->tree.changed(*properties, counter);
        if (!tree)
            return std::nullopt;
        PropertiesSnapshot s(std::nullopt, child_index);
        s.copy_ = std::make_shared<const Copy>(Copy{std::move(*tree), std::nullopt});
        return s;
    }
    if (same_as(properties, child_index))
        return std::nullopt;
    if (!properties)
        return PropertiesSnapshot(std::nullopt, -1);
    return of_node(*properties, child_index, counter);
}

} // namespace kolmo
