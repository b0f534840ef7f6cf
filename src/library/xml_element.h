#pragma once
#include "library/xml_attributes.h"
#include "library/xml_text.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace kolmo::xml {

class Element;
using ElementPtr = std::shared_ptr<Element>;

// One node of a library document. Held by shared pointer: an element stays valid while anything
// (an undo step, a clipboard, a dialog) holds it, in or out of a tree. A parent holds its children;
// the link back is weak. `id()` is a serial number never reused in the process, the element's identity
// wherever a map or a key needs one. An element is one allocation: its texts are shared pointers
// (SharedText) and up to three attributes are stored inside it.
class Element : public std::enable_shared_from_this<Element> {
    struct Tag {};

public:
    Element(Tag, SharedText tag);
    static ElementPtr create(const QString& tag);
    static ElementPtr create(SharedText tag);   // tag already interned
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    quint64 id() const { return id_; }

    const QString& tag() const { return tag_.str(); }
    void setTag(const QString& tag) { note_change(); tag_ = intern_name(tag); }
    const SharedText& sharedTag() const { return tag_; }

    const QString& text() const { return text_.str(); }
    void setText(const QString& text) { note_change(); put(text_, text); }
    void setText(SharedText text) { note_change(); text_ = std::move(text); }
    const SharedText& sharedText() const { return text_; }
    const QString& tail() const { return tail_.str(); }
    void setTail(const QString& tail) { note_change(); put(tail_, tail); }
    void setTail(SharedText tail) { note_change(); tail_ = std::move(tail); }
    const SharedText& sharedTail() const { return tail_; }

    // Attributes in stored order.
    AttributeList attributes() const { return attributes_.list(); }
    bool hasAttribute(QStringView name) const;
    std::optional<QString> attr(QStringView name) const;
    QString get(QStringView name, const QString& fallback = QString()) const;
    void set(const QString& name, const QString& value);   // replaces in place or appends
    void set(const QString& name, SharedText value);       // the same with a text already made
    bool removeAttribute(QStringView name);
    void clearAttributes() { note_change(); attributes_.clear(); }
    // For builders that already know the name is new (the parser checks duplicates itself).
    void addAttribute(const QString& name, const QString& value) {
        note_change();
        attributes_.append(intern_name(name), SharedText(value));
    }
    void addAttribute(SharedText name, SharedText value) {
        note_change();
        attributes_.append(std::move(name), std::move(value));
    }
    void reserveAttributes(qsizetype n) { attributes_.reserve(n); }

    // Children in document order.
    const QList<ElementPtr>& children() const { return children_; }
    qsizetype childCount() const { return children_.size(); }
    ElementPtr child(qsizetype i) const { return children_.value(i); }
    ElementPtr parent() const { return parent_ ? parent_->weak_from_this().lock() : nullptr; }
    qsizetype indexOf(const Element* child) const;
    ElementPtr find(QStringView tag) const;                 // first child with this tag
    QList<ElementPtr> findAll(QStringView tag) const;       // children with this tag

    // Moving a child in detaches it from its old parent first.
    void append(const ElementPtr& child);
    void insert(qsizetype index, const ElementPtr& child);
    // Appends an element that has no parent yet (a builder's fast path).
    void appendNew(ElementPtr child);
    void reserveChildren(qsizetype n) { children_.reserve(n); }
    ElementPtr takeAt(qsizetype index);
    bool remove(const Element* child);
    void clearChildren();
    // Detaches this element from its parent, if any.
    void detach();

    ElementPtr sub(const QString& tag);                     // appends a new child with this tag

    // Deep copy (new identities, no parent). Iterative, so deep nesting never overflows the stack.
    ElementPtr deepCopy() const;

    // Every element of this subtree in document order, this one first. Iterative.
    QList<ElementPtr> iter();
    QList<ElementPtr> iter(QStringView tag);

    // A count that moves once any element of the process has changed since it was last read: a result
    // worked out from a tree still holds while the count read before working it out has not moved.
    static quint64 changes() noexcept;

    // Before this tree is freed on another thread: each element below it that something else
    // still holds is let go of as destruction lets go of it (it loses its parent and keeps its
    // subtree) and is not descended into, so that what stays below is held by this tree alone.
    void releaseHeldDescendants();

    ~Element();

private:
    static void note_change() noexcept;
    // Leaves this element's texts to the tally of the subtree being destroyed.
    void drop_own_texts(TextCounts& counts) noexcept;
    static void put(SharedText& slot, const QString& text) {
        if (!slot.holds(text))
            slot = SharedText(text);
    }

    quint64 id_;
    SharedText tag_;
    SharedText text_;
    SharedText tail_;
    // Weak: a parent clears it in its children when it lets them go or is destroyed.
    Element* parent_ = nullptr;
    QList<ElementPtr> children_;
    AttributeStore attributes_;
};

} // namespace kolmo::xml
