/*
 * Finds the Mesa and LLVM modules loaded in the process by their paths and pins them in memory.
 */
#include "support/resident_gl_drivers.h"

#include <QList>
#include <QByteArray>

#include <dlfcn.h>
#include <link.h>

namespace kolmo::test {

void keep_gl_drivers_resident() {
    QList<QByteArray> drivers;
    // The callback only collects paths, because the loader holds a lock during the walk; dlopen
    // waits until it is over. Returning 0 continues the walk.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const QByteArray path(info->dlpi_name);
            if (path.contains("/dri/") || path.contains("libgallium") || path.contains("libLLVM"))
                static_cast<QList<QByteArray>*>(data)->append(path);
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD brings in nothing new, and RTLD_NODELETE stays with the module.
    for (const QByteArray& path : drivers)
        dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace kolmo::test
