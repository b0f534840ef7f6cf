#pragma once
#include <QHash>
#include <QString>

// The tag keys of many properties: a walk over thousands of elements meets the same few tag
// texts again and again, and each is parsed and case-folded once.
namespace kolmo {

class TagKeyCache {
public:
    // `_property_tag_key(tag)`.
    QString key(const QString& tag);

private:
    QHash<QString, QString> keys_;
};

} // namespace kolmo
