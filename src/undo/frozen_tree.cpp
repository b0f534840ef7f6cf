#include "undo/frozen_tree.h"

namespace kolmo {

FrozenTree::FrozenTree(const xml::Element& root) {
    std::vector<const xml::Element*> stack{&root};
    while (!stack.empty()) {
        const xml::Element* e = stack.back();
        stack.pop_back();
        const xml::AttributeList list = e->attributes();
        for (auto it = list.begin(); it != list.end(); ++it)
            attributes_.push_back({it.slot()->name, it.slot()->value});
        nodes_.push_back({e->sharedTag(), e->sharedText(), e->sharedTail(), uint32_t(attributes_.size()),
                          uint32_t(e->childCount())});
        const QList<xml::ElementPtr>& children = e->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.push_back(children[i].get());
    }
}

xml::ElementPtr FrozenTree::thaw(bool with_root_tail) const {
    struct Open {
        xml::Element* element;
        uint32_t left;
    };
    std::vector<Open> stack;
    xml::ElementPtr root;
    uint32_t attributes_begin = 0;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        xml::ElementPtr e = xml::Element::create(n.tag);
        e->setText(n.text);
        if (i > 0 || with_root_tail)
            e->setTail(n.tail);
        e->reserveAttributes(n.attributes_end - attributes_begin);
        for (; attributes_begin < n.attributes_end; ++attributes_begin)
            e->addAttribute(attributes_[attributes_begin].name, attributes_[attributes_begin].value);
        e->reserveChildren(n.children);
        xml::Element* raw = e.get();
        if (stack.empty()) {
            root = std::move(e);
        } else {
            while (stack.back().left == 0)
                stack.pop_back();
            --stack.back().left;
            stack.back().element->appendNew(std::move(e));
        }
        if (n.children > 0)
            stack.push_back({raw, n.children});
    }
    return root;
}

bool FrozenTree::same_node(const Node& n, uint32_t attributes_begin, const xml::Element& e) const {
    if (n.children != uint32_t(e.childCount()) || !(n.tag == e.sharedTag()) || !(n.text == e.sharedText()) ||
        !(n.tail == e.sharedTail()))
        return false;
    const xml::AttributeList list = e.attributes();
    if (qsizetype(n.attributes_end - attributes_begin) != list.size())
        return false;
    for (auto it = list.begin(); it != list.end(); ++it, ++attributes_begin) {
        const Attribute& a = attributes_[attributes_begin];
        if (!(a.name == it.slot()->name) || !(a.value == it.slot()->value))
            return false;
    }
    return true;
}

bool FrozenTree::same_as(const xml::Element& root) const {
    std::vector<const xml::Element*> stack{&root};
    size_t i = 0;
    uint32_t attributes_begin = 0;
    while (!stack.empty()) {
        const xml::Element* e = stack.back();
        stack.pop_back();
        if (i == nodes_.size() || !same_node(nodes_[i], attributes_begin, *e))
            return false;
        attributes_begin = nodes_[i++].attributes_end;
        const QList<xml::ElementPtr>& children = e->children();
        for (qsizetype c = children.size() - 1; c >= 0; --c)
            stack.push_back(children[c].get());
    }
    return i == nodes_.size();
}

bool FrozenTree::operator==(const FrozenTree& o) const { return nodes_ == o.nodes_ && attributes_ == o.attributes_; }

} // namespace kolmo
