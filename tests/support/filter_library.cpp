#include "support/filter_library.h"

#include "library/library_reader.h"

#include <QFile>

namespace kolmo::test {

QByteArray filter_library_xml() {
    return QStringLiteral(
               "<?xml version='1.0' encoding='utf-8'?>\r\n"
               "<Stg>\r\n"
               "  <Body Caption=\"Мебель\">\r\n"
               "    <Items aType=\"0\">\r\n"
               "      <Item Guid=\"f1\" Caption=\"Шкафы\">\r\n"
               "        <Items aType=\"0\">\r\n"
               "          <Item Guid=\"s1\" Content=\"s1.3ds\" Caption=\"Шкаф Α\">\r\n"
               "            <Properties aType=\"0\">\r\n"
               "              <Property Name=\"Размеры|Длина\" Value=\"100\" Tag=\"SpFullName\" />\r\n"
               "              <Property Name=\"Размеры|Ширина\" Value=\"50\" Tag=\"SpFullName info float|m|false\" />\r\n"
               "              <Property Name=\"Прочее|Цвет\" Value=\"Белый\" />\r\n"
               "              <Property Name=\"Ελληνικά|ΟΔΟΣ\" Value=\"Άλφα\" />\r\n"
               "              <Property Name=\"Прочее|Флаг\" Value=\"True\" Tag=\"Flag info bool\" />\r\n"
               "            </Properties>\r\n"
               "          </Item>\r\n"
               "          <Item Guid=\"s2\" Content=\"s2.3ds\" Caption=\"Шкаф Б\">\r\n"
               "            <Properties aType=\"0\">\r\n"
               "              <Property Name=\"Размеры|Длина\" Value=\"200\" Tag=\"SpFullName info float|m|false\" />\r\n"
               "              <Property Name=\"Прочее|Цвет\" Value=\"Чёрный\" />\r\n"
               "              <Property Name=\"Прочее|Флаг\" Value=\"False\" Tag=\"Flag info bool\" />\r\n"
               "            </Properties>\r\n"
               "          </Item>\r\n"
               "          <Item Guid=\"s3\" Content=\"s3.3ds\">\r\n"
               "            <Properties aType=\"0\">\r\n"
               "              <Property Name=\"Размеры|Длина\" Value=\"100\" Tag=\"SpFullName\" />\r\n"
               "              <Property Name=\"Прочее|Цвет\" Value=\"Белый\" />\r\n"
               "            </Properties>\r\n"
               "          </Item>\r\n"
               "        </Items>\r\n"
               "      </Item>\r\n"
               "      <Item Guid=\"t1\" Content=\"t1.3ds\" Caption=\"Стол\">\r\n"
               "        <Properties aType=\"0\">\r\n"
               "          <Property Name=\"Прочее|Цвет\" Value=\"Белый\" />\r\n"
               "          <Property Name=\"Высота\" Value=\"75\" />\r\n"
               "        </Properties>\r\n"
               "      </Item>\r\n"
               "    </Items>\r\n"
               "  </Body>\r\n"
               "</Stg>\r\n")
        .toUtf8();
}

bool write_filter_library(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = filter_library_xml();
    return f.write(data) == data.size();
}

namespace {

// Folders hold an <Items> child; elements do not.
void walk(IndexedLibrary& lib, const xml::ElementPtr& items, const QString& path) {
    for (const xml::ElementPtr& item : items->findAll(u"Item")) {
        const QString caption = item->get(u"Caption");
        const QString guid = item->get(u"Guid");
        const QString own = path + QStringLiteral(" > ") + (caption.isEmpty() ? guid : caption);
        const QList<xml::ElementPtr> sub = item->findAll(u"Items");
        if (!sub.isEmpty()) {
            walk(lib, sub.first(), own);
            continue;
        }
        lib.all_items.append(item);
        if (!guid.isEmpty()) {
            lib.guid_to_element.insert(guid, item);
            lib.guid_to_path.insert(guid, own);
        }
    }
}

} // namespace

IndexedLibrary read_indexed_library(const QString& path) {
    IndexedLibrary lib;
    auto body = _extract_body(path);
    if (!body)
        return lib;
    lib.body = *body;
    for (const xml::ElementPtr& items : lib.body->findAll(u"Items"))
        walk(lib, items, lib.body->get(u"Caption"));
    lib.params._build_indexes(lib.all_items, [] {});
    return lib;
}

} // namespace kolmo::test
