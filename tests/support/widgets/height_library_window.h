#pragma once
#include "library/xml_element.h"
#include "main_window/xml_param_editor.h"

#include <QString>
#include <QTemporaryDir>

class QTreeWidgetItem;

namespace kolmo {
class LibraryWorkspace;
}

namespace kolmo::test {

// A real window over the folder library lib/lib.xml of a temporary folder, the one the height
// verb inputs fit: «Арматура» (f1) holds Кран (e1) and Труба (e2), each with a model, Г|Высота
// (tag H, 1 and 2) and Цвет; «Трубы» (f2) is empty; the KRVT types are A and X. Both elements
// are filtered.
struct HeightLibraryWindow {
    QTemporaryDir dir;
    XMLParamEditor w;

    HeightLibraryWindow();
    LibraryWorkspace& ws();
    xml::ElementPtr elem(const QString& guid);
    QTreeWidgetItem* row(const QString& guid);
    QString at(const QString& rel) const;
    QString library_path() const;
};

} // namespace kolmo::test
