/*
 * Finds the text by which an Item names its model, and trims blanks and quotes off such a text.
 */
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

QString strip_blanks_and_quotes(const QString& value) {
    const QString s = strip(value);
    qsizetype begin = 0;
    qsizetype end = s.size();
    // begin never passes end, so a text of quotes alone gives an empty string; in `" a.stl "` the
    // last strip takes the blanks that stood inside the quotes.
    while (begin < end && s[begin] == QLatin1Char('"'))
        ++begin;
    while (end > begin && s[end - 1] == QLatin1Char('"'))
        --end;
    return strip(QStringView(s).mid(begin, end - begin));
}

} // namespace kolmo
