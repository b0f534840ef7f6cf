/*
 * Interprets header texts: one function finds a fixed column by its aliases, the other splits a
 * parameter header into group, name and tag. Neither keeps any state.
 */
#include "tables/import_headers.h"

#include "app/constants.h"
#include "app/text.h"

namespace kolmo::tables {

std::optional<qsizetype> _find_column(const QStringList& headers, const QStringList& names) {
    // Headers are the outer loop, so a header's position beats the order of the aliases.
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QString text = strip(lower(headers[i]));
        for (const QString& alias : names)
            if (text.contains(alias))
                return i;
    }
    return std::nullopt;
}

ParsedParamHeader _parse_param_header(const QString& header) {
    ParsedParamHeader out{NO_GROUP_TITLE, QString(), QString()};
    QString name_part = header;
    const qsizetype open = header.indexOf(u"[[");
    const qsizetype close = header.indexOf(u"]]");
    if (open >= 0 && close >= 0) {
        if (close > open + 2)
            out.tag = header.mid(open + 2, close - open - 2);
        // Everything from "[[" on leaves the name: "Size|Width[[W]] mm" gives group Size, name
        // Width and tag W.
        name_part = strip(QStringView(header).left(open));
    }
    const qsizetype bar = name_part.indexOf(u'|');
    if (bar >= 0) {
        const QString group = strip(QStringView(name_part).left(bar));
        if (!group.isEmpty())
            out.group = group;
        out.name = strip(QStringView(name_part).mid(bar + 1));
    } else {
        out.name = strip(name_part);
    }
    return out;
}

} // namespace kolmo::tables
