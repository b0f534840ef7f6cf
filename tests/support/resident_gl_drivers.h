#pragma once

namespace kolmo::test {

// Mesa unloads its driver when the last display closes, before LeakSanitizer looks; its leaks
// then come from an unnamed module that no suppression can name. Call after a GL context was
// created: it keeps every loaded Mesa driver resident until exit.
void keep_gl_drivers_resident();

} // namespace kolmo::test
