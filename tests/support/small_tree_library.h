#pragma once
#include <QByteArray>
#include <QString>

namespace kolmo::test {

// A small folder library with a known shape, for tests of tree commands:
//   Body "Трубы"
//     f1 "Папка A": e1 "Элемент 1" (Type 0), f2 "Вложенная": e2 "Элемент 2"
//     f3 "Пустая": f4 "Ещё пустая" (empty)
//     e3 "Элемент 3"
// with a KRVT catalogue titled, by position: 0 "A", 1 untitled, 2 "B", 3 "A".
// caption replaces the Body's Caption ("" leaves the attribute out).
QByteArray small_tree_library_xml(const QString& caption = QStringLiteral("Трубы"));

// Writes it to path; false when the file cannot be written.
bool write_small_tree_library(const QString& path, const QString& caption = QStringLiteral("Трубы"));

} // namespace kolmo::test
