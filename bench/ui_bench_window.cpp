#include "ui_bench_window.h"

kolmo::XMLParamEditor& shown_window_with_library(const QString& file_name,
                                                 const kolmo::test::SyntheticLibraryOptions& options) {
    const QString path = kolmo::test::synthetic_libx_for_process(file_name, options);
    auto* win = new kolmo::XMLParamEditor();
    win->resize(1200, 900);
    win->show();
    win->_load_xml_path(path);
    return *win;
}
