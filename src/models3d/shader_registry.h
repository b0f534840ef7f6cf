#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kolmo {

// The vertex stage of the preview's lit programs: the eye-space unit normal and the vertex colour
// handed on to the fragment stage, the position by the fixed-function transform (legacy built-ins).
inline constexpr const char* NORMAL_AND_COLOR_VERTEX_SHADER = R"(
varying vec3 normal;
varying vec4 color;
void main() {
    normal = normalize(gl_NormalMatrix * gl_Normal);
    color = gl_Color;
    gl_Position = ftransform();
}
)";

// A shader program as its GLSL sources, by name. The view compiles and links a program once per
// context and again only when the sources under its name change.
struct ShaderStage {
    enum class Kind { Vertex, Fragment };
    Kind kind;
    QString source;
    friend bool operator==(const ShaderStage&, const ShaderStage&) = default;
};

struct ShaderProgramSpec {
    QString name;
    QList<ShaderStage> stages;
    friend bool operator==(const ShaderProgramSpec&, const ShaderProgramSpec&) = default;
};

// The process-wide registry the preview's mesh items name their shader in. It starts with the
// stock "shaded" program; a store replaces what the name held.
class ShaderRegistry {
public:
    static ShaderRegistry& instance();
    void store(ShaderProgramSpec program);
    std::optional<ShaderProgramSpec> find(const QString& name) const;

private:
    ShaderRegistry();
    QHash<QString, ShaderProgramSpec> programs_;
};

} // namespace kolmo
