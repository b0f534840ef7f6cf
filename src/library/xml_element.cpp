/*
 * Builds, edits, searches, copies and frees trees of XML elements in which a parent owns its
 * children through shared pointers and each child points back with a plain pointer. The insert and
 * take paths keep both directions in step, so a child that leaves a list loses its parent in the
 * same call. They also mark one change word shared by all trees, which changes() turns into a
 * number to compare with an earlier reading. Destruction and whole-subtree walks keep their own
 * stacks, so deep nesting costs heap and not call stack.
 */
#include "library/xml_element.h"

#include "library/xml_element_pool.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace kolmo::xml {

namespace {
// Starts at 1, so no element is handed the id 0.
std::atomic<quint64> g_next_id{1};
// Twice the number of readings that saw a change, plus one while a change has not been read yet.
std::atomic<quint64> g_changes{0};
}

// Mutations are many and readings few: a change only writes the shared word when its mark is not set.
void Element::note_change() noexcept {
    if (!(g_changes.load(std::memory_order_relaxed) & 1))
        g_changes.fetch_or(1, std::memory_order_relaxed);
}

// An odd value means an unread change, and the reader closes it by moving to the next even number.
// From 4, any number of changes gives 5; the next reading stores and returns 6, and further
// readings return 6 until something changes again.
quint64 Element::changes() noexcept {
    quint64 v = g_changes.load(std::memory_order_acquire);
    // A failed exchange reloads v, so if another thread has already moved 5 to 6 the loop ends and
    // both readers return 6.
    while (v & 1)
        if (g_changes.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel))
            return v + 1;
    return v;
}

Element::Element(Tag, SharedText tag) : id_(g_next_id.fetch_add(1, std::memory_order_relaxed)), tag_(std::move(tag)) {}

ElementPtr Element::create(const QString& tag) { return create(intern_name(tag)); }

// Elements come from the pool's slots: made in document order, freed in bulk.
ElementPtr Element::create(SharedText tag) {
    return std::allocate_shared<Element>(ElementSlotAllocator<Element>(), Tag{}, std::move(tag));
}

namespace {
// The releases of the subtree being destroyed on this thread, gathered by text (see TextCounts).
thread_local TextCounts* t_dropping = nullptr;
}

// Each text is added to the tally before its handle is abandoned, since the tally needs the handle
// to know which text to count.
void Element::drop_own_texts(TextCounts& counts) noexcept {
    for (SharedText* t : {&tag_, &text_, &tail_}) {
        counts.add(*t);
        TextCounts::abandon(*t);
    }
    AttributeSlot* own = attributes_.data();
    for (qsizetype i = 0; i < attributes_.size(); ++i) {
        counts.add(own[i].name);
        counts.add(own[i].value);
        TextCounts::abandon(own[i].name);
        TextCounts::abandon(own[i].value);
    }
}

Element::~Element() {
    // Non-null when this destructor runs inside another element's on the same thread; the texts
    // then join that tally, and only the outermost destructor applies it.
    TextCounts* const outer = t_dropping;
    // A leaf lets its texts go at once, or into the subtree's tally; its empty list is not
    // touched (iterating a list that never held anything would allocate one).
    if (children_.isEmpty()) {
        if (outer)
            drop_own_texts(*outer);
        return;
    }
    // The whole subtree's texts are released per distinct text when this destructor ends.
    std::optional<TextCounts> own;
    if (!outer) {
        own.emplace(TextCounts::Count::Release);
        t_dropping = &*own;
    }
    drop_own_texts(*t_dropping);
    // Unlink a deep subtree iteratively: the default recursive release could overflow the stack.
    // Children that others still hold lose their parent here.
    std::vector<ElementPtr> pending;
    auto let_go = [&pending](QList<ElementPtr>& children) {
        for (auto& c : children) {
            // Cleared for every child, including those that outlive this element, because the back
            // pointer would otherwise dangle.
            c->parent_ = nullptr;
            // A leaf goes at once: its own release cannot go deeper.
            if (c.use_count() == 1 && !c->children_.isEmpty())
                pending.push_back(std::move(c));
        }
        children.clear();
    };
    let_go(children_);
    while (!pending.empty()) {
        ElementPtr e = std::move(pending.back());
        pending.pop_back();
        // Emptying the list before e goes out of scope makes e a leaf by the time its own
        // destructor runs, so destructors never nest deeper with the tree.
        if (!e->children_.isEmpty())
            let_go(e->children_);
    }
    if (own) {
        // Reset before the tally is applied and goes away, so no later destructor on this thread
        // finds a pointer to it.
        t_dropping = nullptr;
        own->apply();
    }
}

// Cuts off each descendant that has another owner, with its subtree intact, and goes down only
// into those the tree alone holds. The element itself is not tested.
void Element::releaseHeldDescendants() {
    std::vector<Element*> stack{this};
    while (!stack.empty()) {
        Element* const e = stack.back();
        stack.pop_back();
        QList<ElementPtr>& children = e->children_;
        if (children.isEmpty())
            continue;
        if (!children.isDetached()) {
            // A copy of the list still holds every child.
            for (const ElementPtr& c : std::as_const(children))
                c->parent_ = nullptr;
            children.clear();
            continue;
        }
        // Compacts the list in place: with children A, B, C and B held elsewhere, B is reset, C
        // moves into its slot and the erase leaves A, C. Moving a handle does not move the
        // element, so the raw pointers on the stack stay valid.
        auto kept = children.begin();
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (it->use_count() > 1) {
                (*it)->parent_ = nullptr;
                it->reset();
                continue;
            }
            if (!(*it)->children_.isEmpty())
                stack.push_back(it->get());
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
        children.erase(kept, children.end());
    }
}

namespace {
// Points into the list's own storage, so the result is good only until the attributes change.
const AttributeSlot* find_slot(const AttributeList& list, QStringView name) {
    const AttributeSlot* s = list.data();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (s[i].name.str() == name)
            return s + i;
    return nullptr;
}
} // namespace

bool Element::hasAttribute(QStringView name) const { return find_slot(attributes_.list(), name) != nullptr; }

std::optional<QString> Element::attr(QStringView name) const {
    if (const AttributeSlot* s = find_slot(attributes_.list(), name))
        return s->value.str();
    return std::nullopt;
}

// The fallback stands in for a missing attribute only; one that is present but empty gives its
// empty value.
QString Element::get(QStringView name, const QString& fallback) const {
    if (const AttributeSlot* s = find_slot(attributes_.list(), name))
        return s->value.str();
    return fallback;
}

// An existing attribute keeps its position and a new one goes last, which matters because
// attributes are written in stored order. The change is marked even if the value is equal.
void Element::set(const QString& name, const QString& value) {
    note_change();
    AttributeSlot* s = attributes_.data();
    for (qsizetype i = 0; i < attributes_.size(); ++i)
        if (s[i].name.str() == name) {
            put(s[i].value, value);
            return;
        }
    attributes_.append(intern_name(name), SharedText(value));
}

void Element::set(const QString& name, SharedText value) {
    note_change();
    AttributeSlot* s = attributes_.data();
    for (qsizetype i = 0; i < attributes_.size(); ++i)
        if (s[i].name.str() == name) {
            s[i].value = std::move(value);
            return;
        }
    attributes_.append(intern_name(name), std::move(value));
}

bool Element::removeAttribute(QStringView name) {
    const AttributeSlot* s = attributes_.data();
    for (qsizetype i = 0; i < attributes_.size(); ++i)
        if (s[i].name.str() == name) {
            note_change();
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
        if (c->tag() == tag)
            return c;
    return nullptr;
}

QList<ElementPtr> Element::findAll(QStringView tag) const {
    QList<ElementPtr> out;
    for (const auto& c : children_)
        if (c->tag() == tag)
            out.append(c);
    return out;
}

void Element::append(const ElementPtr& child) { insert(children_.size(), child); }

// The index counts positions before the child leaves its old place. With A, B, C, append(A) passes
// 3; taking A out from 0 lowers it to 2, giving B, C, A. Out-of-range indexes are clamped to the
// nearest end.
void Element::insert(qsizetype index, const ElementPtr& child) {
    Q_ASSERT(child && child.get() != this);
    note_change();
    // The caller's reference may be a slot of the very list removeAt changes below, so a handle of
    // its own keeps the child alive and reachable.
    ElementPtr keep = child;
    if (Element* old = keep->parent_) {
        const qsizetype at = old->indexOf(keep.get());
        if (at >= 0) {
            old->children_.removeAt(at);
            if (old == this && at < index)
                --index;
        }
    }
    index = std::clamp<qsizetype>(index, 0, children_.size());
    children_.insert(index, keep);
    keep->parent_ = this;
}

// Skips insert's search for an old parent, so the child must not have one.
void Element::appendNew(ElementPtr child) {
    Q_ASSERT(child && !child->parent_ && child.get() != this);
    note_change();
    child->parent_ = this;
    children_.append(std::move(child));
}

ElementPtr Element::takeAt(qsizetype index) {
    if (index < 0 || index >= children_.size())
        return nullptr;
    note_change();
    ElementPtr c = children_.takeAt(index);
    c->parent_ = nullptr;
    return c;
}

// The handle takeAt returns is dropped here, so the child is destroyed if nobody else holds it.
bool Element::remove(const Element* child) {
    const qsizetype at = indexOf(child);
    if (at < 0)
        return false;
    takeAt(at);
    return true;
}

void Element::clearChildren() {
    note_change();
    // Read in place: a list shared with a copy of children() is not copied only to be cleared.
    for (const auto& c : std::as_const(children_))
        c->parent_ = nullptr;
    children_.clear();
}

// May destroy this element when the parent held the last handle, so nothing may touch members
// after the call.
void Element::detach() {
    if (ElementPtr p = parent())
        p->remove(this);
}

ElementPtr Element::sub(const QString& tag) {
    ElementPtr c = create(tag);
    append(c);
    return c;
}

// The copy includes the tail, has no parent, and its elements get new ids.
ElementPtr Element::deepCopy() const {
    auto clone_one = [](const Element& src) {
        ElementPtr e = create(src.tag_);
        e->text_ = src.text_;
        e->tail_ = src.tail_;
        e->attributes_.assign(src.attributes_);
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
            copy->parent_ = dst;
            // Children are appended in source order here; the stack only decides whose children
            // are filled next.
            dst->children_.append(copy);
            stack.push_back({c.get(), copy.get()});
        }
    }
    return root;
}

// Document order, starting with this element. The list holds a handle to each one, so while it
// lives releaseHeldDescendants sees every descendant as held.
QList<ElementPtr> Element::iter() {
    QList<ElementPtr> out;
    std::vector<ElementPtr> stack{shared_from_this()};
    while (!stack.empty()) {
        ElementPtr e = std::move(stack.back());
        stack.pop_back();
        // Pushed last to first so that the first child is popped next: a root with a (holding b)
        // and c gives root, a, b, c.
        for (qsizetype i = e->children_.size() - 1; i >= 0; --i)
            stack.push_back(e->children_.at(i));
        out.append(std::move(e));
    }
    return out;
}

QList<ElementPtr> Element::iter(QStringView tag) {
    QList<ElementPtr> out;
    for (auto& e : iter())
        if (e->tag() == tag)
            out.append(e);
    return out;
}

} // namespace kolmo::xml
