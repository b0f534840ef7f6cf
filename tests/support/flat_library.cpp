#include "support/flat_library.h"

#include <QFile>

namespace kolmo::test {

namespace {

QString escaped(const QString& text) {
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    return out;
}

QString attribute(const QString& name, const std::optional<QString>& value) {
    return value ? QStringLiteral(" %1=\"%2\"").arg(name, escaped(*value)) : QString();
}

} // namespace

QByteArray flat_library_xml(const QList<FlatItem>& items, const QString& body_caption) {
    QString xml = QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg>\r\n  <Body Caption=\"%1\">\r\n"
                                 "    <Items aType=\"0\">\r\n")
                      .arg(escaped(body_caption));
    int number = 0;
    for (const FlatItem& item : items) {
        // An element names its model; an <Item> without one is a folder.
        xml += QStringLiteral("      <Item") + attribute(QStringLiteral("Guid"), item.guid) +
               attribute(QStringLiteral("Content"), QStringLiteral("item%1.3ds").arg(++number)) +
               attribute(QStringLiteral("Caption"), item.caption) + QStringLiteral(">\r\n");
        if (item.has_properties) {
            xml += QStringLiteral("        <Properties aType=\"0\">\r\n");
            for (const PropFields& p : item.props)
                xml += QStringLiteral("          <Property") + attribute(QStringLiteral("Name"), p.name) +
                       attribute(QStringLiteral("Value"), p.value) + attribute(QStringLiteral("Tag"), p.tag) +
                       QStringLiteral(" />\r\n");
            xml += QStringLiteral("        </Properties>\r\n");
        }
        xml += QStringLiteral("      </Item>\r\n");
    }
    xml += QStringLiteral("    </Items>\r\n  </Body>\r\n</Stg>\r\n");
    return xml.toUtf8();
}

bool write_flat_library(const QString& path, const QList<FlatItem>& items) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = flat_library_xml(items);
    return f.write(data) == data.size();
}

} // namespace kolmo::test
