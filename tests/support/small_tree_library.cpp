/*
 * Builds one fixed XML document in which only the Body tag varies, and writes it to disk on
 * request. The writer takes its bytes from the builder, so the file and the in-memory document
 * agree for the same caption.
 */
#include "support/small_tree_library.h"

#include <QFile>

namespace kolmo::test {

QByteArray small_tree_library_xml(const QString& caption) {
    // A null caption counts as empty too. The text goes in unescaped, so it must already be valid
    // inside a double-quoted attribute.
    const QString body_open =
        caption.isEmpty() ? QStringLiteral("<Body>") : QStringLiteral("<Body Caption=\"%1\">").arg(caption);
    // The literal holds a single %1, for the Body tag. Two catalogue entries share the title "A"
    // under different ids, so a title alone does not identify an entry there.
    const QString text = QStringLiteral(
        "<?xml version='1.0' encoding='utf-8'?>\r\n"
        "<Stg>\r\n"
        "  %1\r\n"
        "    <Items aType=\"0\">\r\n"
        "      <Item Guid=\"f1\" Caption=\"Папка A\">\r\n"
        "        <Items aType=\"0\">\r\n"
        "          <Item Guid=\"e1\" Caption=\"Элемент 1\" Content=\"m1.3ds\" Type=\"0\" />\r\n"
        "          <Item Guid=\"f2\" Caption=\"Вложенная\">\r\n"
        "            <Items aType=\"0\">\r\n"
        "              <Item Guid=\"e2\" Caption=\"Элемент 2\" Content=\"m2.3ds\" />\r\n"
        "            </Items>\r\n"
        "          </Item>\r\n"
        "        </Items>\r\n"
        "      </Item>\r\n"
        "      <Item Guid=\"f3\" Caption=\"Пустая\">\r\n"
        "        <Items aType=\"0\">\r\n"
        "          <Item Guid=\"f4\" Caption=\"Ещё пустая\"><Items aType=\"0\" /></Item>\r\n"
        "        </Items>\r\n"
        "      </Item>\r\n"
        "      <Item Guid=\"e3\" Caption=\"Элемент 3\" Content=\"m3.3ds\" />\r\n"
        "    </Items>\r\n"
        "  </Body>\r\n"
        "  <StgContext>\r\n"
        "    <types>\r\n"
        "      <Item title=\"A\" id=\"a\" />\r\n"
        "      <Item id=\"x\" />\r\n"
        "      <Item title=\"B\" id=\"b\" />\r\n"
        "      <Item title=\"A\" id=\"a2\" />\r\n"
        "    </types>\r\n"
        "  </StgContext>\r\n"
        "</Stg>\r\n").arg(body_open);
    return text.toUtf8();
}

bool write_small_tree_library(const QString& path, const QString& caption) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The comparison is in UTF-8 bytes, so a short write or the -1 of an error gives false.
    const QByteArray data = small_tree_library_xml(caption);
    return f.write(data) == data.size();
}

} // namespace kolmo::test
