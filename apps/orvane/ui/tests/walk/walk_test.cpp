// tst_fixed_texts: the UI walk. Runs every scenario of shots/walk through orvane-ui-shot in
// Chinese and English, light and dark, and with the numeric language index 2, and compares what
// is shown with the fixed-text tables of tests/fixed_texts.
//
// Options (before the GoogleTest ones):
//   --require-coverage  rows never met and children never active fail (else they are a report)
//   --keep DIR          writes the runs' files (shot.png, texts.json, ...) under DIR and keeps them
//   --jobs N            runs at most N tool processes at once (default: the hardware threads, at most 4)
//   --scenarios DIR     walks the scenarios of DIR instead of shots/walk
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "walk_runner.hpp"

namespace {

using namespace orvane::ui::walk;

bool require_coverage = false;
std::string keep_folder;
std::string scenario_folder = std::string(orvane::build_paths::ui_shots_dir) + "/walk";
unsigned jobs = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-walk.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(Walk, EveryScenarioShowsTheTablesTextsInBothLanguagesAndThemes) {
    const auto table = load_fixed_text_tables(std::filesystem::path(orvane::build_paths::ui_source_dir) / "tests" / "fixed_texts");
    std::vector<std::string> table_problems;
    for (const auto& problem : table.problems) table_problems.push_back(problem.display());
    ASSERT_TRUE(table_problems.empty()) << "malformed tables (see ui_fixed_texts_format):\n" << joined(table_problems);

    const std::filesystem::path folder = scenario_folder;
    const auto set = load_scenarios(folder);
    EXPECT_TRUE(set.problems.empty()) << joined(set.problems);

    std::optional<TemporaryFolder> temporary;
    std::filesystem::path out;
    if (keep_folder.empty()) {
        temporary.emplace();
        out = temporary->path();
    } else {
        out = keep_folder;
    }
    const auto walked = run_walk(orvane::build_paths::ui_shot_program, folder, set.scenarios, out, jobs);
    size_t runs = 0;
    for (const auto& entry : walked) runs += entry.runs.size();
    const auto result = check_walk(walked, table.rows);

    std::cout << "walk: " << set.scenarios.size() << " scenarios, " << runs << " runs, " << table.rows.size()
              << " table rows, " << result.findings.size() << " findings\n";
    std::vector<std::string> findings;
    for (const auto& finding : result.findings) findings.push_back(finding.display());
    EXPECT_TRUE(findings.empty()) << joined(findings);

    std::vector<std::string> coverage;
    for (const auto& row : result.unmet_rows) coverage.push_back("never met: " + row);
    for (const auto& loader : result.inactive_loaders) coverage.push_back("never active: " + loader);
    if (require_coverage) {
        EXPECT_TRUE(coverage.empty()) << joined(coverage);
    } else if (!coverage.empty()) {
        std::cout << "coverage report (not enforced without --require-coverage): " << result.unmet_rows.size()
                  << " rows never met, " << result.inactive_loaders.size() << " children never active\n"
                  << joined(coverage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--require-coverage") == 0) {
            require_coverage = true;
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep_folder = argv[++i];
        } else if (std::strcmp(argv[i], "--scenarios") == 0 && i + 1 < argc) {
            scenario_folder = argv[++i];
        } else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) {
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    rest.push_back(nullptr);  // argv[argc]
    ::testing::InitGoogleTest(&count, rest.data());
    return RUN_ALL_TESTS();
}
