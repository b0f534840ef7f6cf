/*
 * Cleans, compares and groups model references and normalises colour texts, working on strings and
 * elements without touching files. model_key gives the form in which references are compared, and
 * _items_sharing_model expects its key in that form already, so a raw reference passed there may
 * match nothing.
 */
#include "models3d/model_recolor_text.h"

#include "app/text.h"

#include <QRegularExpression>

namespace kolmo {

namespace {

QString unquoted(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin] == QLatin1Char('"'))
        ++begin;
    while (end > begin && s[end - 1] == QLatin1Char('"'))
        --end;
    return s.mid(begin, end - begin);
}

QString trimmed_unquoted(const QString& value) { return unquoted(strip(value)); }

// The order matters. With blanks just inside the quotes, trimming first leaves those blanks in the
// result; with blanks outside, unquoting first finds no quote at the ends and leaves the quotes.
QString cleaned(const QString& value, ReferenceTrim trim) {
    return trim == ReferenceTrim::TrimThenUnquote ? trimmed_unquoted(value) : strip(unquoted(value));
}

} // namespace

QString _tool_model_reference(const xml::ElementPtr& elem, ReferenceTrim trim) {
    if (!elem)
        return QString();
    const QString content = cleaned(elem->get(u"Content"), trim);
    // Tested after cleaning, so a Content of mere blanks or of mere quotes still gives way to
    // ModelFileName.
    return content.isEmpty() ? cleaned(elem->get(u"ModelFileName"), trim) : content;
}

QString model_key(const QString& value) {
    QString s = trimmed_unquoted(value);
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qsizetype slashes = 0;
    while (slashes < s.size() && s[slashes] == QLatin1Char('/'))
        ++slashes;
    s.remove(0, slashes);
    if (lower(s).startsWith(QLatin1String("content/")))
        s.remove(0, 8);
    return casefold(s);
}

QString normalize_hex(const QString& text) {
    QString s = strip(text);
    if (!s.startsWith(QLatin1Char('#')))
        s.prepend(QLatin1Char('#'));
    // The whole text has to match: "ff8000" becomes "#FF8000", while "#fff" has three digits and
    // gives the empty text.
    static const QRegularExpression pattern(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    return pattern.match(s).hasMatch() ? s.toUpper() : QString();
}

QList<xml::ElementPtr> _items_sharing_model(const xml::ElementPtr& body, const QString& wanted_key) {
    QList<xml::ElementPtr> linked;
    // A blank attribute has the empty key, so an empty wanted key would link unrelated items.
    if (!body || wanted_key.isEmpty())
        return linked;
    for (const xml::ElementPtr& item : body->iter(u"Item"))
        if (model_key(item->get(u"Content")) == wanted_key || model_key(item->get(u"ModelFileName")) == wanted_key)
            linked.append(item);
    return linked;
}

} // namespace kolmo
