#include "undo/frozen_tree.h"

#include "library/xml_bytes.h"

#include <algorithm>
#include <iterator>

namespace kolmo {

// The nodes of a copy being made, gathered in blocks kept per thread (a batch makes thousands of
// small copies) and then moved into blocks of the exact size.
struct FrozenTree::Walk {
    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    std::vector<const xml::Element*> stack;
    std::vector<size_t> differing;

    static Walk& scratch() {
        static thread_local Walk walk;
        walk.nodes.clear();
        walk.attributes.clear();
        walk.stack.clear();
        walk.differing.clear();
        return walk;
    }
    void push_children(const xml::Element& e) {
        const QList<xml::ElementPtr>& children = e.children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.push_back(children[i].get());
    }
    void take(const xml::Element& e) {
        const xml::AttributeList list = e.attributes();
        for (auto it = list.begin(); it != list.end(); ++it)
            attributes.push_back({it.slot()->name, it.slot()->value});
        nodes.push_back({e.sharedTag(), e.sharedText(), e.sharedTail(), uint32_t(attributes.size()),
                         uint32_t(e.childCount())});
        push_children(e);
    }
    void move_into(FrozenTree& out) {
        out.nodes_.assign(std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
        out.attributes_.assign(std::make_move_iterator(attributes.begin()), std::make_move_iterator(attributes.end()));
        nodes.clear();
        attributes.clear();
    }
};

namespace {
// For a copy made alone: it forgets the texts of the copy before.
TextByteCounter& lone_counter() {
    static thread_local TextByteCounter counter;
    counter.forget();
    return counter;
}
} // namespace

FrozenTree::FrozenTree(const xml::Element& root) : FrozenTree(root, lone_counter()) {}

FrozenTree::FrozenTree(const xml::Element& root, TextByteCounter& counter) {
    Walk& walk = Walk::scratch();
    walk.stack.push_back(&root);
    while (!walk.stack.empty()) {
        const xml::Element* e = walk.stack.back();
        walk.stack.pop_back();
        walk.take(*e);
    }
    walk.move_into(*this);
    byte_size_ = all_bytes(counter);
}

std::optional<FrozenTree> FrozenTree::changed(const xml::Element& root, TextByteCounter& counter) const {
    Walk& walk = Walk::scratch();
    walk.stack.push_back(&root);
    size_t i = 0;
    while (!walk.stack.empty()) {
        const xml::Element* e = walk.stack.back();
        if (i == nodes_.size() || !same_node(nodes_[i], attributes_begin(i), *e))
            break;
        walk.stack.pop_back();
        walk.push_children(*e);
        ++i;
    }
    if (walk.stack.empty() && i == nodes_.size())
        return std::nullopt;

    // The same up to node i: those nodes are taken from this copy, the rest from the subtree.
    walk.nodes.assign(nodes_.begin(), nodes_.begin() + qsizetype(i));
    walk.attributes.assign(attributes_.begin(), attributes_.begin() + attributes_begin(i));
    // The count is the sum of every node's own bytes, so node j of the copy may stand against node
    // j here whatever the shapes: only the pairs whose own bytes differ, and the nodes past the
    // shorter of the two, change it.
    while (!walk.stack.empty()) {
        const xml::Element* e = walk.stack.back();
        walk.stack.pop_back();
        const size_t j = walk.nodes.size();
        if (j < nodes_.size() && !same_own_bytes(nodes_[j], attributes_begin(j), *e))
            walk.differing.push_back(j);
        walk.take(*e);
    }
    FrozenTree out;
    walk.move_into(out);
    const size_t paired = std::min(nodes_.size(), out.nodes_.size());
    const size_t recount = 2 * walk.differing.size() + (out.nodes_.size() - paired) + (nodes_.size() - paired);
    if (recount >= out.nodes_.size()) {
        out.byte_size_ = out.all_bytes(counter);
        return out;
    }
    out.byte_size_ = byte_size_;
    for (const size_t j : walk.differing)
        out.byte_size_ += out.node_bytes(j, counter) - node_bytes(j, counter);
    for (size_t j = paired; j < out.nodes_.size(); ++j)
        out.byte_size_ += out.node_bytes(j, counter);
    for (size_t j = paired; j < nodes_.size(); ++j)
        out.byte_size_ -= node_bytes(j, counter);
    return out;
}

qsizetype FrozenTree::node_bytes(size_t node, TextByteCounter& counter) const {
    // As the writer puts it: <tag name="value"…>text</tag> or <tag … />, then the tail.
    const Node& n = nodes_[node];
    qsizetype total = 1 + counter.name(n.tag);
    for (uint32_t a = attributes_begin(node); a < n.attributes_end; ++a)
        total += 4 + counter.name(attributes_[a].name) + counter.value(attributes_[a].value);
    if (n.children == 0 && n.text.isEmpty())
        total += 3;
    else
        total += 1 + counter.text(n.text) + 3 + counter.name(n.tag);
    return total + counter.text(n.tail);
}

namespace {
void prefetch(const QString& s) {
#if defined(__GNUC__)
    __builtin_prefetch(s.constData());
#else
    (void)s;
#endif
}
} // namespace

qsizetype FrozenTree::all_bytes(TextByteCounter& counter) const {
    // The values' characters are the cold part (names and indents are shared): they are asked for
    // a few nodes ahead of being counted.
    constexpr size_t AHEAD = 3;
    qsizetype total = 0;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (i + AHEAD < nodes_.size())
            for (uint32_t a = attributes_begin(i + AHEAD); a < nodes_[i + AHEAD].attributes_end; ++a)
                prefetch(attributes_[a].value.str());
        total += node_bytes(i, counter);
    }
    return total;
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
    return n.children == uint32_t(e.childCount()) && same_texts(n, attributes_begin, e);
}

bool FrozenTree::same_own_bytes(const Node& n, uint32_t attributes_begin, const xml::Element& e) const {
    // With the same text, only having children or not changes how the node itself is written.
    return (n.children == 0) == (e.childCount() == 0) && same_texts(n, attributes_begin, e);
}

bool FrozenTree::same_texts(const Node& n, uint32_t attributes_begin, const xml::Element& e) const {
    if (!(n.tag == e.sharedTag()) || !(n.text == e.sharedText()) || !(n.tail == e.sharedTail()))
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
