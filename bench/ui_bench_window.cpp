/*
 * Puts a synthetic library into a live editor window and lets benchmarks run actions that would
 * otherwise wait for a user. The filtered variant loads through the plain one, then sets the
 * filter over the loaded items.
 */
#include "ui_bench_window.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

kolmo::XMLParamEditor& shown_window_with_library(const QString& file_name,
                                                 const kolmo::test::SyntheticLibraryOptions& options) {
    const QString path = kolmo::test::synthetic_libx_for_process(file_name, options);
    auto* win = new kolmo::XMLParamEditor();
    win->resize(1200, 900);
    win->show();
    win->_load_xml_path(path);
    return *win;
}

kolmo::XMLParamEditor& shown_window_all_filtered(const QString& file_name, int elements, bool shared_tags) {
    kolmo::test::SyntheticLibraryOptions o;
    o.elements = elements;
    o.shared_tags = shared_tags;
    o.parameters = 30;
    o.folders = 200;
    o.model_bytes = 16;
    kolmo::XMLParamEditor& window = shown_window_with_library(file_name, o);
    window.workspace().set_filter({window.workspace().all_items()});
    return window;
}

void answered_at_once(const std::function<void()>& action, const QString& pick) {
    QTimer timer;
    // A zero interval fires whenever the event loop is idle, including the nested loop a modal
    // dialog runs inside action().
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // With no modal open this is null, both casts fail and the tick does nothing.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
            prompt->setTextValue(pick);
            prompt->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->accept();
        }
    });
    // Must precede action(), which blocks while a dialog is open; the local timer stops on return.
    timer.start();
    action();
}
