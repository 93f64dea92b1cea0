/*
 * Finds the audio host program by trying places in order, and names the variables handed to it.
 * The environment override wins without a look at whether the file exists; otherwise the running
 * program's folder decides.
 */
#include "audio_sources/audio_host_path.hpp"

#include <system_error>

#include "orvane/platform/path_text.hpp"
#include "orvane/platform/this_process.hpp"

namespace orvane::audio_sources {

std::filesystem::path audio_host_path(const platform::Environment& environment,
                                      const std::optional<std::filesystem::path>& exe) {
    if (auto configured = environment.get("ORVANE_AUDIO_HOST")) return platform::path_from_text(*configured);
    // A root path is its own parent and so gives no folder to search.
    if (!exe || !exe->has_parent_path() || exe->parent_path() == *exe) return {};
    const auto folder = exe->parent_path();
    const auto file_name = platform::program_file_name(kAudioHostName);
    const auto beside = folder / file_name;
    // With an error_code, exists does not throw; a lookup that fails counts as a missing file.
    std::error_code ignored;
    if (std::filesystem::exists(beside, ignored)) return beside;
    // For /b/deps/app the first try is in /b/deps and the second in /b; when both miss, the path
    // in /b/deps is returned.
    if (folder.filename() == "deps") {
        const auto above = folder.parent_path() / file_name;
        if (std::filesystem::exists(above, ignored)) return above;
    }
    return beside;
}

std::vector<std::string> audio_host_variables() {
    std::vector<std::string> names = {"ORVANE_AUDIO_DIAGNOSTICS"};
#ifndef ORVANE_RELEASE
    names.insert(names.end(), {"ORVANE_FAKE_HOST_SCRIPT", "ORVANE_FAKE_HOST_LIST_SCRIPT", "ORVANE_FAKE_HOST_LOG"});
#endif
    return names;
}

std::filesystem::path audio_host_path() {
    std::error_code error;
    auto exe = platform::running_program_path(error);
    return audio_host_path(platform::ProcessEnvironment(), error ? std::nullopt : std::optional(exe));
}

}  // namespace orvane::audio_sources
