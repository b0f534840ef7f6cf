#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kolmo {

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
