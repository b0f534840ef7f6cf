#pragma once

// How many times a test repeats a pass that would race were it wrong. Under a sanitizer the first
// rounds report the race, or the memory it freed; a plain build shows it only once the heap it
// corrupted is used again, mostly after some hundreds of rounds.
namespace kolmo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KOLMO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KOLMO_TEST_SANITIZED 1
#endif
#endif

constexpr int race_rounds(int plain, int sanitized) {
#ifdef KOLMO_TEST_SANITIZED
    (void)plain;
    return sanitized;
#else
    (void)sanitized;
    return plain;
#endif
}

} // namespace kolmo::test
