#pragma once
#include <QSurfaceFormat>

namespace kolmo {

// The OpenGL the model preview renders with: 2.1 without a profile, the version that legacy
// drivers, virtual machines and software renderers still offer. Shaders target GLSL 1.20.
inline constexpr int PREVIEW_GL_MAJOR = 2;
inline constexpr int PREVIEW_GL_MINOR = 1;

inline QSurfaceFormat preview_gl_format() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(PREVIEW_GL_MAJOR, PREVIEW_GL_MINOR);
    format.setProfile(QSurfaceFormat::NoProfile);
    return format;
}

} // namespace kolmo
