/*
 * Finds an Item's children in the two places they can stand, inside an Items container or directly
 * under the parent, so that listing, existence test and removal agree on what a child is. Listing
 * collects the pointers and sorts a side list by key; the document keeps its own order. Removal
 * does change the tree, so a list taken before it is stale and has to be built again.
 */
#include "library/item_children.h"

#include "app/text.h"
#include "library/codepoint_order.h"

#include <algorithm>

namespace kolmo {

namespace {

const QString ITEM = QStringLiteral("Item");
const QString ITEMS = QStringLiteral("Items");

bool blank(const std::optional<QString>& s) { return !s || strip(*s).isEmpty(); }

} // namespace

bool is_folder_elem(const xml::Element& item) {
    if (!blank(item.attr(u"Content")))
        return false;
    if (const xml::ElementPtr content = item.find(u"Content"); content && !strip(content->text()).isEmpty())
        return false;
    return blank(item.attr(u"ModelFileName"));
}

QList<xml::ElementPtr> _iter_item_children(const xml::ElementPtr& elem) {
    QList<xml::ElementPtr> out;
    if (!elem || elem->tag() == u"StgContext")
        return out;
    // Collection order settles ties in the sort: "b" from a container stays ahead of a direct "B",
    // as both have the key "b".
    for (const auto& c : elem->children())
        if (c->tag() == ITEMS)
            for (const auto& g : c->children())
                if (g->tag() == ITEM)
                    out.append(g);
    for (const auto& c : elem->children())
        if (c->tag() == ITEM)
            out.append(c);
    if (out.size() < 2)
        return out;

    struct Keyed {
        QString key;    // lower-cased caption; empty: sorts last
        xml::ElementPtr elem;
    };
    QList<Keyed> keyed;
    keyed.reserve(out.size());
    // Braced values are evaluated left to right, so the caption is read before e is moved from.
    for (auto& e : out)
        keyed.append({lower(e->get(u"Caption")), std::move(e)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Two empty keys must compare as equal, false both ways, or the sort's ordering rule would
        // be broken.
        if (a.key.isEmpty() || b.key.isEmpty())
            return !a.key.isEmpty() && b.key.isEmpty();
        return codepoint_less(a.key, b.key);
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        out[i] = std::move(keyed[i].elem);
    return out;
}

bool _has_item_children(const xml::Element& elem) {
    if (elem.tag() == u"StgContext")
        return false;
    for (const auto& c : elem.children()) {
        if (c->tag() == ITEM)
            return true;
        if (c->tag() == ITEMS)
            for (const auto& g : c->children())
                if (g->tag() == ITEM)
                    return true;
    }
    return false;
}

bool _remove_item_from_owner(const xml::ElementPtr& owner, const xml::ElementPtr& child) {
    if (!owner || !child)
        return false;
    const xml::ElementPtr holder = child->parent();
    // A child nested deeper, under another Item of owner, is refused here.
    if (!holder || (holder != owner && !(holder->tag() == ITEMS && holder->parent() == owner)))
        return false;
    return holder->remove(child.get());
}

QString _library_caption_from_body(const xml::ElementPtr& body) {
    if (!body)
        return QString();
    const QString own = strip(body->get(u"Caption"));
    if (!own.isEmpty())
        return own;
    // A container without an Item is passed over, but the first Item found ends the search even if
    // its caption is blank.
    for (const auto& c : body->children())
        if (c->tag() == ITEMS)
            if (const xml::ElementPtr first = c->find(ITEM))
                return strip(first->get(u"Caption"));
    return QString();
}

} // namespace kolmo
