// Texts for failures of system calls and of the sound server, as the audio host reports them:
// a context, ": ", then the system's message with its code.
#pragma once

#include <string>
#include <string_view>

namespace orvane::platform {

// The system's description of an errno value followed by its symbolic name in parentheses,
// for example "No such process (ESRCH)"; "(errno N)" for a code without a name. Any thread.
std::string errno_text(int code);

// `context`, ": ", `text`.
std::string with_context(std::string_view context, std::string_view text);

}  // namespace orvane::platform
