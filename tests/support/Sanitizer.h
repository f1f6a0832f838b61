#pragma once

// ORVANE_ASAN is 1 in the sanitizer build (clang's AddressSanitizer), whose programs keep freed
// memory aside and start slower, so that a test can allow for it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_ASAN 1
#endif
#endif

// True when the programs under test are built with an address sanitizer, clang's or gcc's.
#if defined(ORVANE_ASAN) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
