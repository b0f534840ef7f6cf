#pragma once

namespace kolmo {

// The editor from process start to exit code.
int run_editor(int argc, char** argv);

} // namespace kolmo
