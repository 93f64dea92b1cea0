// The assembled program leaves no window callback without a handler but those that
// docs/program-hooks.md lists with their reason: the real program, read through the test
// control channel once start-up has run.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "orvane/test/build_paths.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

// The callback names of the table under the heading "Window callbacks without a handler".
std::set<std::string> documented_empty_callbacks() {
    const std::string text = read_file(std::filesystem::path(orvane::build_paths::docs_dir) / "program-hooks.md");
    std::set<std::string> names;
    std::istringstream lines(text);
    bool in_section = false;
    static const std::regex row(R"(^\| `([a-z_]+)` \|)");
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("## ")) in_section = line == "## Window callbacks without a handler";
        std::smatch match;
        if (in_section && std::regex_search(line, match, row)) names.insert(match[1].str());
    }
    return names;
}

std::set<std::string> split_names(const std::string& list) {
    std::set<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        if (!name.empty()) names.insert(name);
    }
    return names;
}

using ProgramHooks = ProgramFixture;

TEST_F(ProgramHooks, OnlyTheDocumentedCallbacksAreLeftWithoutAHandler) {
    const std::set<std::string> documented = documented_empty_callbacks();
    control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control->send("unhandled\nquit\n");
    ASSERT_TRUE(run.expect_end(30s));
    const std::string out = run.out();
    const auto at = out.find("ORVANE_TEST unhandled=");
    ASSERT_NE(at, std::string::npos) << out;
    const auto from = at + std::string("ORVANE_TEST unhandled=").size();
    EXPECT_EQ(split_names(out.substr(from, out.find('\n', from) - from)), documented);
}

}  // namespace
}  // namespace orvane
