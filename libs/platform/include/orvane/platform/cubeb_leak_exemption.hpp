// LeakSanitizer and the audio library the tree links but does not build: libcubeb's one known
// leak is exempted object by object, so that a leak check in a program holding a cubeb context
// still sees every other allocation of the sound server's client library.
#pragma once

namespace orvane::platform {

// Call where a cubeb context is created. In an AddressSanitizer build the program then carries
// the exemption (the source says how it works); in any other build it does nothing. Any thread.
void exempt_cubeb_server_info_requests() noexcept;

}  // namespace orvane::platform
