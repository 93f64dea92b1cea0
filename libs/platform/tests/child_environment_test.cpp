// What a child gets of this process's environment.
#include "orvane/platform/child_environment.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

// The whole environment once went to every child: personal keys and test seams included.
TEST(ChildEnvironment, AChildGetsTheCommonVariablesAndWhatItsStarterNames) {
    // Besides ordinary entries the list holds near misses: PULSE lacks the underscore of its
    // family, LC_ has nothing after its prefix, MY_TSAN_OPTIONS only contains a known name, and
    // the last two have no equals sign or no name. DISPLAY and HTTPS_PROXY are well formed but not
    // common variables, so they too must be dropped.
    const std::vector<std::string> parent = {
        "PATH=/usr/bin:/bin",
        "HOME=/home/u",
        "ORVANE_DASHSCOPE_API_KEY=sk-canary",
        "ORVANE_OPENAI_API_KEY=sk-other",
        "ORVANE_SERVER_URL=http://127.0.0.1:9",
        "ORVANE_TEST_RESOLVE=api.example:443=127.0.0.1:9",
        "XDG_RUNTIME_DIR=/run/user/1000",
        "XDG_CONFIG_HOME=/home/u/.config",
        "PULSE_SERVER=unix:/run/pulse/native",
        "PULSE_COOKIE=/home/u/.pulse-cookie",
        "PULSE=not-a-family-member",
        "LANG=zh_CN.UTF-8",
        "LC_ALL=C.UTF-8",
        "LC_=odd",
        "DISPLAY=:0",
        "ORVANE_AUDIO_DIAGNOSTICS=1",
        "HTTPS_PROXY=http://user:pw@proxy:3128",
        "TSAN_OPTIONS=halt_on_error=1:suppressions=/src/tools/sanitizers/tsan.supp",
        "ASAN_OPTIONS=detect_leaks=1",
        "LSAN_OPTIONS=suppressions=/src/tools/sanitizers/lsan.supp",
        "UBSAN_OPTIONS=halt_on_error=1",
        "MY_TSAN_OPTIONS=not-a-runtime",
        "no-equals-sign",
        "=value-without-name",
    };
    // NOT_SET is absent from the parent and must add nothing, not even an empty entry.
    const std::vector<std::string> named = {"ORVANE_AUDIO_DIAGNOSTICS", "NOT_SET"};
    // Comparing vectors pins the order as well: entries keep the parent's order, so the named
    // ORVANE_AUDIO_DIAGNOSTICS stands between LC_ALL and TSAN_OPTIONS and is not appended at the
    // end. Values with further equals signs stay whole.
    EXPECT_EQ(child_environment(parent, named),
              (std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=/home/u", "XDG_RUNTIME_DIR=/run/user/1000",
                                        "XDG_CONFIG_HOME=/home/u/.config", "PULSE_SERVER=unix:/run/pulse/native",
                                        "PULSE_COOKIE=/home/u/.pulse-cookie", "LANG=zh_CN.UTF-8", "LC_ALL=C.UTF-8",
                                        "ORVANE_AUDIO_DIAGNOSTICS=1",
                                        "TSAN_OPTIONS=halt_on_error=1:suppressions=/src/tools/sanitizers/tsan.supp",
                                        "ASAN_OPTIONS=detect_leaks=1",
                                        "LSAN_OPTIONS=suppressions=/src/tools/sanitizers/lsan.supp",
                                        "UBSAN_OPTIONS=halt_on_error=1"}));
    // A desktop program is named its desktop's variables on purpose.
    std::vector<std::string> desktop(desktop_variables().begin(), desktop_variables().end());
    const auto with_desktop = child_environment(parent, desktop);
    EXPECT_NE(std::find(with_desktop.begin(), with_desktop.end(), "DISPLAY=:0"), with_desktop.end());
    // ORVANE_AUDIO_DIAGNOSTICS is in the parent here too, but this time nobody names it, so it
    // must go with the other ORVANE_ entries.
    for (const auto& entry : with_desktop) EXPECT_FALSE(entry.starts_with("ORVANE_")) << entry;
}

TEST(ChildEnvironment, ThisProcessHasItsEntries) {
    const auto entries = process_environment_entries();
    // Needs PATH to be set wherever the tests are run.
    EXPECT_NE(std::find_if(entries.begin(), entries.end(), [](const std::string& e) { return e.starts_with("PATH="); }),
              entries.end());
}

}  // namespace
}  // namespace orvane::platform
