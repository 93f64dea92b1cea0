// Which audio host program the application starts: ORVANE_AUDIO_HOST, else the program beside
// the application, else (for a build folder named "deps") the one a level up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvane/platform/environment.hpp"

namespace orvane::audio_sources {

// The name of the audio host program; its file carries the system's executable suffix
// (platform::program_file_name).
inline constexpr const char* kAudioHostName = "orvane-audio-host";

// Never fails; the path may be empty or name a missing file, which the launcher then reports.
std::filesystem::path audio_host_path();

// The rule itself: `environment` for the variable, `exe` the running program (none when it
// cannot be told).
std::filesystem::path audio_host_path(const platform::Environment& environment,
                                      const std::optional<std::filesystem::path>& exe);

// The variables of this process that the audio host gets on purpose, besides those every child
// gets: the capture statistics switch (ORVANE_AUDIO_DIAGNOSTICS) and, in the development build
// only, the scripts and log of the stand-in host the tests start in its place.
std::vector<std::string> audio_host_variables();

}  // namespace orvane::audio_sources
