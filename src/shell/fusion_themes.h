#pragma once

class QApplication;

namespace kolmo {

// Fusion style with the editor's own palette and style sheet, the same on every Windows version
// and independent of the system colour scheme. Each replaces the other's sheet whole.
void _apply_dark_fusion(QApplication& app);
void _apply_light_fusion(QApplication& app);

} // namespace kolmo
