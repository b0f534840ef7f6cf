#include "library/xml_element.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace kolmo::xml {

namespace {
std::atomic<quint64> g_next_id{1};
}

Element::Element(Tag, QString tag) : id_(g_next_id.fetch_add(1, std::memory_order_relaxed)), tag_(std::move(tag)) {}

ElementPtr Element::create(QString tag) { return std::make_shared<Element>(Tag{}, std::move(tag)); }

Element::~Element() {
    // Unlink a deep subtree iteratively: the default recursive release could overflow the stack.
    std::vector<ElementPtr> pending;
    for (auto& c : children_)
        if (c.use_count() == 1)
            pending.push_back(std::move(c));
    children_.clear();
    while (!pending.empty()) {
        ElementPtr e = std::move(pending.back());
        pending.pop_back();
        for (auto& c : e->children_)
            if (c.use_count() == 1)
                pending.push_back(std::move(c));
        e->children_.clear();
    }
}

bool Element::hasAttribute(QStringView name) const {
    for (const auto& a : attributes_)
        if (a.first == name)
            return true;
    return false;
}

std::optional<QString> Element::attr(QStringView name) const {
    for (const auto& a : attributes_)
        if (a.first == name)
            return a.second;
    return std::nullopt;
}

QString Element::get(QStringView name, const QString& fallback) const {
    for (const auto& a : attributes_)
        if (a.first == name)
            return a.second;
    return fallback;
}

void Element::set(const QString& name, const QString& value) {
    for (auto& a : attributes_)
        if (a.first == name) {
            a.second = value;
            return;
        }
    attributes_.append({name, value});
}

bool Element::removeAttribute(QStringView name) {
    for (qsizetype i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].first == name) {
            attributes_.removeAt(i);
            return true;
        }
    return false;
}

qsizetype Element::indexOf(const Element* child) const {
    for (qsizetype i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return i;
    return -1;
}

ElementPtr Element::find(QStringView tag) const {
    for (const auto& c : children_)
        if (c->tag_ == tag)
            return c;
    return nullptr;
}

QList<ElementPtr> Element::findAll(QStringView tag) const {
    QList<ElementPtr> out;
    for (const auto& c : children_)
        if (c->tag_ == tag)
            out.append(c);
    return out;
}

void Element::append(const ElementPtr& child) { insert(children_.size(), child); }

void Element::insert(qsizetype index, const ElementPtr& child) {
    Q_ASSERT(child && child.get() != this);
    ElementPtr keep = child;
    if (auto old = keep->parent_.lock()) {
        const qsizetype at = old->indexOf(keep.get());
        if (at >= 0) {
            old->children_.removeAt(at);
            if (old.get() == this && at < index)
                --index;
        }
    }
    index = std::clamp<qsizetype>(index, 0, children_.size());
    children_.insert(index, keep);
    keep->parent_ = weak_from_this();
}

void Element::appendNew(ElementPtr child) {
    Q_ASSERT(child && !child->parent_.lock() && child.get() != this);
    child->parent_ = weak_from_this();
    children_.append(std::move(child));
}

ElementPtr Element::takeAt(qsizetype index) {
    if (index < 0 || index >= children_.size())
        return nullptr;
    ElementPtr c = children_.takeAt(index);
    c->parent_.reset();
    return c;
}

bool Element::remove(const Element* child) {
    const qsizetype at = indexOf(child);
    if (at < 0)
        return false;
    takeAt(at);
    return true;
}

void Element::clearChildren() {
    for (auto& c : children_)
        c->parent_.reset();
    children_.clear();
}

void Element::detach() {
    if (auto p = parent_.lock())
        p->remove(this);
}

ElementPtr Element::sub(const QString& tag) {
    ElementPtr c = create(tag);
    append(c);
    return c;
}

ElementPtr Element::deepCopy() const {
    auto clone_one = [](const Element& src) {
        ElementPtr e = create(src.tag_);
        e->text_ = src.text_;
        e->tail_ = src.tail_;
        e->attributes_ = src.attributes_;
        return e;
    };
    ElementPtr root = clone_one(*this);
    std::vector<std::pair<const Element*, Element*>> stack{{this, root.get()}};
    while (!stack.empty()) {
        auto [src, dst] = stack.back();
        stack.pop_back();
        dst->children_.reserve(src->children_.size());
        for (const auto& c : src->children_) {
            ElementPtr copy = clone_one(*c);
            copy->parent_ = dst->weak_from_this();
            dst->children_.append(copy);
            stack.push_back({c.get(), copy.get()});
        }
    }
    return root;
}

QList<ElementPtr> Element::iter() {
    QList<ElementPtr> out;
    std::vector<ElementPtr> stack{shared_from_this()};
    while (!stack.empty()) {
        ElementPtr e = std::move(stack.back());
        stack.pop_back();
        for (qsizetype i = e->children_.size() - 1; i >= 0; --i)
            stack.push_back(e->children_[i]);
        out.append(std::move(e));
    }
    return out;
}

QList<ElementPtr> Element::iter(QStringView tag) {
    QList<ElementPtr> out;
    for (auto& e : iter())
        if (e->tag_ == tag)
            out.append(e);
    return out;
}

} // namespace kolmo::xml
