#pragma once
#include "library/xml_element.h"
#include "params/param_index.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace kolmo::test {

// A small library for the advanced filter (elements carry a Content model name), with tag variants, a yes/no tag, Cyrillic and Greek
// names and an element without a caption:
//   Body "Мебель"
//     folder "Шкафы": s1 "Шкаф Α", s2 "Шкаф Б", s3 (no caption)
//     t1 "Стол"
// s1: Размеры|Длина 100 [SpFullName], Размеры|Ширина 50 [SpFullName info float|m|false],
//     Прочее|Цвет Белый, Ελληνικά|ΟΔΟΣ Άλφα, Прочее|Флаг True [Flag info bool]
// s2: Размеры|Длина 200 [SpFullName info float|m|false], Прочее|Цвет Чёрный, Прочее|Флаг False [Flag info bool]
// s3: Размеры|Длина 100 [SpFullName], Прочее|Цвет Белый
// t1: Прочее|Цвет Белый, Высота 75 (no group)
QByteArray filter_library_xml();
bool write_filter_library(const QString& path);

// The library read back from disk and indexed: what the editor holds after loading it.
struct IndexedLibrary {
    xml::ElementPtr body;
    QList<xml::ElementPtr> all_items;                 // elements only, in document order
    QHash<QString, xml::ElementPtr> guid_to_element;
    QHash<QString, QString> guid_to_path;             // "Мебель > Шкафы > Шкаф Α"
    ParamIndex params;
};
// Reads the library at path; the body is null when it cannot be read.
IndexedLibrary read_indexed_library(const QString& path);

// The dialog's path look-up over a GUID -> path table; the table must outlive it.
inline std::function<QString(const QString&)> path_lookup(const QHash<QString, QString>& paths) {
    return [&paths](const QString& guid) { return paths.value(guid); };
}

} // namespace kolmo::test
