/*
 * Keeps shader sources by name for the whole process, without compiling them. The one instance is
 * created at the first call of instance(), and its constructor stores the stock program, so find
 * can return that one from the start.
 */
#include "models3d/shader_registry.h"

#include "models3d/preview_scene.h"

namespace kolmo {
namespace {

// Lambert from one light along (1, -1, -1) in view space over a 0.2 ambient floor.
const char* const SHADED_FRAGMENT = R"(
varying vec3 normal;
varying vec4 color;
void main() {
    float p = dot(normal, normalize(vec3(1.0, -1.0, -1.0)));
    p = p < 0.0 ? 0.0 : p * 0.8;
    gl_FragColor = vec4(color.rgb * (0.2 + p), color.a);
}
)";

} // namespace

ShaderRegistry& ShaderRegistry::instance() {
    static ShaderRegistry registry;
    return registry;
}

ShaderRegistry::ShaderRegistry() {
    store({SHADED_SHADER,
           {{ShaderStage::Kind::Vertex, QString::fromLatin1(NORMAL_AND_COLOR_VERTEX_SHADER)},
            {ShaderStage::Kind::Fragment, QString::fromLatin1(SHADED_FRAGMENT)}}});
}

void ShaderRegistry::store(ShaderProgramSpec program) {
    // The name is copied first because the insert below moves the program, and a reference into it
    // could be read after the move.
    const QString name = program.name;
    programs_.insert(name, std::move(program));
}

std::optional<ShaderProgramSpec> ShaderRegistry::find(const QString& name) const {
    auto it = programs_.constFind(name);
    if (it == programs_.constEnd())
        return std::nullopt;
    // Returned as a copy, so a later store under the same name does not change what the caller
    // holds.
    return *it;
}

} // namespace kolmo
