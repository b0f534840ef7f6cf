#pragma once
#include "library/xml_element.h"
#include "undo/frozen_tree.h"

#include <QByteArray>
#include <QHashFunctions>

#include <memory>
#include <optional>

namespace kolmo {

// The first <Properties> child of an <Item> as it was, and its position among the item's child
// elements. Immutable: a changed snapshot is a new record. Its byte form is UTF-8, no declaration,
// with the node's tail. A snapshot taken from a node keeps a frozen copy (sharing the node's
// texts) and its byte count, so putting it back is a copy rather than a parse; its bytes are made
// only when asked. A held snapshot is the node itself (see held()).
class PropertiesSnapshot {
public:
    PropertiesSnapshot(std::optional<QByteArray> xml, int child_index)
        : xml_(std::move(xml)), child_index_(child_index) {}
    // A copy of the node, which stays as it is however the node changes later.
    static PropertiesSnapshot of_node(const xml::Element& properties, int child_index);
    // The node itself instead of a copy, its byte size counted already: it stands for the node as
    // the node is whenever it is read. For the state a step left, which nothing changes while the
    // step is the latest and which the step's undo takes out of the tree whole.
    static PropertiesSnapshot held(xml::ElementPtr properties, int child_index, qsizetype byte_size);
    // The node of a held snapshot; null for the other kinds.
    xml::ElementPtr held_node() const { return held_ ? held_->node : nullptr; }

    // Absent when the item had no <Properties> child.
    const std::optional<QByteArray>& xml() const;
    // −1 together with an absent xml.
    int child_index() const { return child_index_; }
    // The size of xml(), 0 when absent, counted without making the bytes.
    qsizetype byte_size() const;
    // A new detached node as the snapshot holds it, without a tail (as parsing the bytes gives it);
    // null when absent. Throws kolmo::Error when the bytes are not one well-formed element.
    xml::ElementPtr make_node() const;

    // The same bytes at the same position.
    bool operator==(const PropertiesSnapshot& o) const;
    // Whether a snapshot of `properties` (null: none) at `child_index` would equal this one.
    bool same_as(const xml::Element* properties, int child_index) const;
    // A held snapshot of `properties` at `child_index` (an absent one for null) when it would not
    // equal this one, else nothing; nothing is copied.
    std::optional<PropertiesSnapshot> changed(const xml::ElementPtr& properties, int child_index) const;

private:
    struct Copy {
        FrozenTree tree;                             // its byte size counted when taken
        mutable std::optional<QByteArray> xml;       // made on request
    };
    struct Held {
        xml::ElementPtr node;
        qsizetype byte_size;
        mutable std::optional<QByteArray> xml;       // made again at each request
    };
    std::shared_ptr<const Copy> copy_;
    std::shared_ptr<const Held> held_;
    std::optional<QByteArray> xml_;                  // the byte form, when there is no copy
    int child_index_;
};

inline size_t qHash(const PropertiesSnapshot& s, size_t seed = 0) {
    return qHashMulti(seed, s.xml().has_value(), s.xml().value_or(QByteArray()), s.child_index());
}

} // namespace kolmo
