/*
 * Sets up a real main window over a small library written to a temporary folder, and looks up its
 * elements and tree rows by Guid. The constructor does everything in order: files, loading,
 * filter, filtered tree. A fixture that cannot be set up ends the run through qFatal, so tests
 * need not check for it.
 */
#include "support/widgets/height_library_window.h"

#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "support/file_bytes.h"
#include "support/widgets/modal_driver.h"
#include "workspace/library_workspace.h"

namespace kolmo::test {

namespace {

const QByteArray LIB = R"(<?xml version="1.0" encoding="utf-8"?>
<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="1" Tag="H"/><Property Name="Цвет" Value="синий" Tag=""/></Properties></Item>
    <Item Guid="e2" Caption="Труба" Content="truba.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="2" Tag="H"/><Property Name="Цвет" Value="серый" Tag=""/></Properties></Item>
  </Items></Item>
  <Item Guid="f2" Caption="Трубы"><Items aType="0"/></Item>
</Items></Body><StgContext><types><Item title="A"/><Item title="X"/></types></StgContext></Stg>)";

} // namespace

HeightLibraryWindow::HeightLibraryWindow() {
    if (!write_file(library_path(), LIB) || !write_file(at(QStringLiteral("lib/Content/kran.3ds")), "kran") ||
        !write_file(at(QStringLiteral("lib/Content/truba.3ds")), "truba"))
        qFatal("fixture not written");
    // Modal windows opened during loading are closed unanswered, so that none blocks the
    // constructor.
    drive_modals([&] { w._load_xml_path(library_path()); }, [](QWidget* modal) { modal->close(); });
    // Just e1 and e2 count here; the folders f1 and f2 are not among all_items().
    if (ws().all_items().size() != 2)
        qFatal("the fixture library did not load");
    ws().set_filter({{elem("e1"), elem("e2")}});
    // The filter was set on the workspace directly, so the panel's tree is brought up to date by
    // this call.
    w.filtered_group().update_filtered_tree();
}

LibraryWorkspace& HeightLibraryWindow::ws() { return w.workspace(); }

// An unknown Guid gives an empty pointer, not a failure; row() does likewise.
xml::ElementPtr HeightLibraryWindow::elem(const QString& guid) { return ws().guid_to_element().value(guid); }

QTreeWidgetItem* HeightLibraryWindow::row(const QString& guid) {
    return w.tree_panel().guid_to_itemwidget().value(guid);
}

QString HeightLibraryWindow::at(const QString& rel) const { return dir.filePath(rel); }

QString HeightLibraryWindow::library_path() const { return at(QStringLiteral("lib/lib.xml")); }

} // namespace kolmo::test
