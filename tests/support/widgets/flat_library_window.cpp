/*
 * Writes a flat library, loads it into a real window and filters all its elements.
 */
#include "support/widgets/flat_library_window.h"

#include "main_window/xml_param_editor.h"
#include "support/widgets/message_box_answers.h"

#include <algorithm>

namespace kolmo::test {

std::unique_ptr<XMLParamEditor> flat_library_window(const QString& path, const QList<FlatItem>& items,
                                                    FilteredOrder order) {
    if (!write_flat_library(path, items))
        return nullptr;
    auto win = std::make_unique<XMLParamEditor>();
    // Loading may open message boxes, which would otherwise wait for a user.
    answer_boxes([&] { win->_load_xml_path(path); });
    // A copy, so sorting it leaves the workspace's own order alone.
    QList<xml::ElementPtr> filtered = win->workspace().all_items();
    // Guids compare as text, so "e10" comes before "e2"; fixtures need equal-width numbers to keep
    // their order.
    if (order == FilteredOrder::Guid)
        std::sort(filtered.begin(), filtered.end(),
                  [](const xml::ElementPtr& a, const xml::ElementPtr& b) { return a->get(u"Guid") < b->get(u"Guid"); });
    win->workspace().set_filter({filtered});
    return win;
}

} // namespace kolmo::test
