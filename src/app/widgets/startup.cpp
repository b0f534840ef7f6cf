/*
 * Shows one empty main window and runs Qt's event loop until it ends.
 */
#include "app/widgets/startup.h"

#include <QApplication>
#include <QMainWindow>

namespace kolmo {

int run_editor(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.show();
    return app.exec();
}

} // namespace kolmo
