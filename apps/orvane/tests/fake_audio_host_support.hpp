// The fake audio host driven by a script in a temporary folder, and what it logged of its runs.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvane/test/build_paths.hpp"
#include "settings_test_support.hpp"

namespace orvane::test {

struct HostRun {
    int pid = 0;
    std::vector<std::string> argv;
};

class FakeAudioHost {
public:
    FakeAudioHost() {
        ::setenv("ORVANE_FAKE_HOST_SCRIPT", script_path().c_str(), 1);
        ::setenv("ORVANE_FAKE_HOST_LOG", log_path().c_str(), 1);
        script("");
    }
    ~FakeAudioHost() {
        ::unsetenv("ORVANE_FAKE_HOST_SCRIPT");
        ::unsetenv("ORVANE_FAKE_HOST_LOG");
    }

    static std::filesystem::path program() { return orvane::build_paths::fake_audio_host_program; }
    std::string script_path() const { return (folder_.path() / "script").string(); }
    std::string log_path() const { return (folder_.path() / "runs").string(); }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // Replaces the steps of the next runs.
    void script(const std::string& steps) const {
        std::ofstream out(script_path(), std::ios::trunc);
        out << steps;
    }

    std::vector<HostRun> runs() const {
        std::vector<HostRun> found;
        std::ifstream in(log_path());
        for (std::string line; std::getline(in, line);) {
            const auto parsed = nlohmann::json::parse(line);
            found.push_back({parsed["pid"].get<int>(), parsed["argv"].get<std::vector<std::string>>()});
        }
        return found;
    }

    // True when no process with the pid exists any more (ended and reaped).
    static bool gone(int pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

private:
    TempDir folder_;
};

}  // namespace orvane::test
