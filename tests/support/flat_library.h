#pragma once
#include "support/item_builder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kolmo::test {

// One element of a flat test library: absent Guid or Caption attributes are left out; each element
// names a model file "item<N>.3ds" (N from 1), which is not written.
struct FlatItem {
    std::optional<QString> guid;
    std::optional<QString> caption;
    QList<PropFields> props;
    bool has_properties = true;   // false: no <Properties> child at all
};

// A library document "Stg > Body > Items > Item..." holding the elements in order, UTF-8 with
// CR LF line ends; attribute values are escaped.
QByteArray flat_library_xml(const QList<FlatItem>& items, const QString& body_caption = QStringLiteral("Тест"));
bool write_flat_library(const QString& path, const QList<FlatItem>& items);

} // namespace kolmo::test
