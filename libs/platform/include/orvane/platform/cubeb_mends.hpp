// Mends the system's implementation brings to the audio library the tree links but does not
// build (libcubeb). On Linux, for two faults of Debian's 0.0~git20230201 in every program
// holding a cubeb context on PulseAudio:
// - its device listing crashes when the server names no default device at the moment it asks
//   (a server that has just started, or whose last device has just gone) and a device exists
//   when the list arrives: it then compares each device's name with a null default name;
// - in an AddressSanitizer build, its one known leak is exempted object by object, so that a
//   leak check still sees every other allocation of the sound server's client library.
#pragma once

namespace orvane::platform {

// Call where a cubeb context is created: the program then carries the mends (the system's
// source says how they work; where a system needs none, nothing). Any thread.
void link_cubeb_mends() noexcept;

}  // namespace orvane::platform
