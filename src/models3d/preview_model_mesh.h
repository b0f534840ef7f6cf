#pragma once
#include "models3d/preview_scene.h"
#include "models3d/three_ds_reader.h"

#include <optional>
#include <vector>

namespace kolmo {

// The mesh a model is shown with: per-face colours when there is one colour for every face that
// is drawn, else one colour with smooth shading.
struct PreparedModelMesh {
    MeshData data;
    Shading shading = Shading::Smooth;
    std::optional<Rgba4f> color;
};

// Drops faces that index missing vertices (with two "[3D Viewer] " lines), then builds the data of
// the path taken (with its line). Nothing when no face is left.
std::optional<PreparedModelMesh> prepare_model_mesh(const MeshArrays& mesh,
                                                    const std::optional<std::vector<Rgba4f>>& face_colors,
                                                    const Rgba4f& default_color);

// A 32-bit float in its shortest round-trip form with at least one digit after the point ("0.55", "1.0").
QString shortest_float(float v);

} // namespace kolmo
