// ORVANE_LEAK_CHECKED is defined in an AddressSanitizer build (with its leak check): g++ names
// such a build by a macro, clang by a feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_LEAK_CHECKED 1
#endif
#endif
