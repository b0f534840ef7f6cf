#include "library/model_reference.h"

#include "app/text.h"

namespace kolmo {

QString item_model_reference(const xml::ElementPtr& item) {
    if (!item)
        return QString();
    if (QString s = strip(item->get(u"Content")); !s.isEmpty())
        return s;
    if (const xml::ElementPtr child = item->find(u"Content"))
        if (QString s = strip(child->text()); !s.isEmpty())
            return s;
    return strip(item->get(u"ModelFileName"));
}

} // namespace kolmo
