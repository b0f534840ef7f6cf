#pragma once
#include <QByteArray>
#include <QHashFunctions>

#include <optional>

namespace kolmo {

// Serialised first <Properties> child of an <Item> and its position among the item's child elements.
// Immutable: a changed snapshot is a new record.
class PropertiesSnapshot {
public:
    PropertiesSnapshot(std::optional<QByteArray> xml, int child_index)
        : xml_(std::move(xml)), child_index_(child_index) {}

    // Absent when the item had no <Properties> child.
    const std::optional<QByteArray>& xml() const { return xml_; }
    // −1 together with an absent xml.
    int child_index() const { return child_index_; }

    bool operator==(const PropertiesSnapshot&) const = default;

private:
    std::optional<QByteArray> xml_;
    int child_index_;
};

inline size_t qHash(const PropertiesSnapshot& s, size_t seed = 0) {
    return qHashMulti(seed, s.xml().has_value(), s.xml().value_or(QByteArray()), s.child_index());
}

} // namespace kolmo
