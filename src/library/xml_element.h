#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace kolmo::xml {

class Element;
using ElementPtr = std::shared_ptr<Element>;
using Attribute = QPair<QString, QString>;

// One node of a library document. Held by shared pointer: an element stays valid while anything
// (an undo step, a clipboard, a dialog) holds it, in or out of a tree. A parent holds its children;
// the link back is weak. `id()` is a serial number never reused in the process, the element's identity
// wherever a map or a key needs one.
class Element : public std::enable_shared_from_this<Element> {
    struct Tag {};

public:
    Element(Tag, QString tag);
    static ElementPtr create(QString tag);
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    quint64 id() const { return id_; }

    const QString& tag() const { return tag_; }
    void setTag(QString tag) { tag_ = std::move(tag); }

    const QString& text() const { return text_; }
    void setText(QString text) { text_ = std::move(text); }
    const QString& tail() const { return tail_; }
    void setTail(QString tail) { tail_ = std::move(tail); }

    // Attributes in stored order.
    const QList<Attribute>& attributes() const { return attributes_; }
    bool hasAttribute(QStringView name) const;
    std::optional<QString> attr(QStringView name) const;
    QString get(QStringView name, const QString& fallback = QString()) const;
    void set(const QString& name, const QString& value);   // replaces in place or appends
    bool removeAttribute(QStringView name);
    void clearAttributes() { attributes_.clear(); }
    // For builders that already know the name is new (the parser checks duplicates itself).
    void addAttribute(QString name, QString value) { attributes_.append({std::move(name), std::move(value)}); }
    void reserveAttributes(qsizetype n) { attributes_.reserve(n); }

    // Children in document order.
    const QList<ElementPtr>& children() const { return children_; }
    qsizetype childCount() const { return children_.size(); }
    ElementPtr child(qsizetype i) const { return children_.value(i); }
    ElementPtr parent() const { return parent_.lock(); }
    qsizetype indexOf(const Element* child) const;
    ElementPtr find(QStringView tag) const;                 // first child with this tag
    QList<ElementPtr> findAll(QStringView tag) const;       // children with this tag

    // Moving a child in detaches it from its old parent first.
    void append(const ElementPtr& child);
    void insert(qsizetype index, const ElementPtr& child);
    // Appends an element that has no parent yet (a builder's fast path).
    void appendNew(ElementPtr child);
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

    ~Element();

private:
    quint64 id_;
    QString tag_;
    QString text_;
    QString tail_;
    QList<Attribute> attributes_;
    QList<ElementPtr> children_;
    std::weak_ptr<Element> parent_;
};

} // namespace kolmo::xml
