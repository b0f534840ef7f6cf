// libFuzzer target for the model import readers: the input is read as an STL file, as an OBJ file
// and as a 3DS file to centre. Besides memory faults it stops on a mesh whose faces name vertices it
// does not have, or a centred copy whose length differs.
#include "app/error.h"
#include "models3d/mesh_import.h"
#include "models3d/three_ds_centering.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(const kolmo::ImportedMesh& mesh) {
    if (mesh.vertices.empty() || mesh.faces.empty())
        __builtin_trap();
    for (const kolmo::MeshTriangle& f : mesh.faces)
        for (int i : f)
            if (i < 0 || size_t(i) >= mesh.vertices.size())
                __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        check(kolmo::_read_stl_mesh(input));
    } catch (const kolmo::Error&) {
    }
    try {
        check(kolmo::_read_obj_mesh(input));
    } catch (const kolmo::Error&) {
    }
    try {
        if (kolmo::_center_3ds_bytes(input).size() != input.size())
            __builtin_trap();
    } catch (const kolmo::Error&) {
    }
    return 0;
}
