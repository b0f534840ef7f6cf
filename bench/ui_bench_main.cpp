// The main of the window benchmarks: a QApplication on the offscreen platform (unless one is asked
// for) with the user's folders and settings kept out of reach, and the heap set up as the editor's
// start-up sets it up.
#include "files/file_platform.h"
#include "support/isolated_user_dirs.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    kolmo::limit_heap_arenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kolmo::test::IsolatedUserDirs dirs;
    dirs.apply_to_current_process();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
