#pragma once

namespace kolmo {

// The editor from process start to exit code: 0 when another instance holds the lock (after the
// refusal box), the event loop's result after a normal run, 1 with a report on stderr when
// start-up fails.
int run_editor(int argc, char** argv);

} // namespace kolmo
