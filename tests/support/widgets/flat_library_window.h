#pragma once
#include "support/flat_library.h"

#include <QList>
#include <QString>

#include <memory>

namespace kolmo {
class XMLParamEditor;
}

namespace kolmo::test {

// Which order the loaded window's filtered elements take.
enum class FilteredOrder {
    Index,   // every element, as the index lists them
    Guid,    // every element, sorted by Guid: the fixture's order when its Guids ascend
};

// A real window over a flat library written to `path`, its boxes answered while it loads, every
// element filtered. Null when the library cannot be written.
std::unique_ptr<XMLParamEditor> flat_library_window(const QString& path, const QList<FlatItem>& items,
                                                    FilteredOrder order = FilteredOrder::Index);

} // namespace kolmo::test
