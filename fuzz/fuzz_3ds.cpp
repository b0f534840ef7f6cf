// libFuzzer target for the 3DS reader and the recolouring: the input is one model file's bytes, read
// from memory. Besides memory faults it stops on a result that breaks their own promises.
#include "app/error.h"
#include "models3d/three_ds_reader.h"
#include "models3d/three_ds_recolor.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's console lines would drown the fuzzer's own output on stderr.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const kolmo::ThreeDsModel model =
            kolmo::read_3ds(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), {0.5f, 0.5f, 0.55f});
        if (model.mesh.vertices.empty() || model.mesh.faces.empty()
            || model.face_colors.size() != model.mesh.faces.size())
            __builtin_trap();
    } catch (const kolmo::Error&) {
    }
    try {
        const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
        const kolmo::RecolorResult once = kolmo::_recolor_3ds_bytes(input, {12, 34, 56});
        if (once.total_faces <= 0 || once.recolored.size() < 50)
            __builtin_trap();
        kolmo::_recolor_3ds_bytes(once.recolored, {65, 43, 21});
    } catch (const kolmo::Error&) {
    }
    return 0;
}
