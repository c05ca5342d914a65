#pragma once

// How much slower than the real program a build is: AddressSanitizer makes
// every start and end of a process several times slower, so bounds on how
// soon the program ends hold for the real program only; under the sanitizer
// the tests keep to their exit codes.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ADDRESS_SANITIZER
#endif
#endif

#ifdef KELVANE_ADDRESS_SANITIZER
constexpr int kelvaneSlowdown = 8;
#else
constexpr int kelvaneSlowdown = 1;
#endif
