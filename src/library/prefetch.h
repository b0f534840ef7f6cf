#pragma once

namespace kolmo {

// Asks for the memory at p ahead of its use: a walk over scattered nodes waits on each otherwise.
// Only a hint; where the compiler offers none it does nothing.
inline void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The same for memory about to be written.
inline void prefetch_for_write(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

} // namespace kolmo
