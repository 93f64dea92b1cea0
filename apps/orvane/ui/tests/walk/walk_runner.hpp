// Runs the walk: every scenario of a folder through orvane-ui-shot, each run a process of its
// own, a bounded number at once; then the rules over all runs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "walk_rules.hpp"

namespace orvane::ui::walk {

// The scenarios of `folder` (*.json, by name). A file that is not a JSON object is a problem.
struct ScenarioSet {
    std::vector<Scenario> scenarios;
    std::vector<std::string> problems;
};
ScenarioSet load_scenarios(const std::filesystem::path& folder);

// One run of orvane-ui-shot with the scenario file, writing into `out`.
RunOutput run_shot(const std::filesystem::path& tool, const std::filesystem::path& scenario_file,
                   const RunSpec& spec, const std::filesystem::path& out);

struct ScenarioRuns {
    const Scenario* scenario = nullptr;
    std::vector<RunOutput> runs;  // in Scenario::runs() order
};

// Every run of every scenario, at most `jobs` at once; outputs under `out/<scenario>/<run>`.
std::vector<ScenarioRuns> run_walk(const std::filesystem::path& tool, const std::filesystem::path& folder,
                                   const std::vector<Scenario>& scenarios, const std::filesystem::path& out, unsigned jobs);

struct WalkResult {
    std::vector<Finding> findings;         // rules 1 to 4, 8 and 10, the language index, failed runs
    std::vector<std::string> unmet_rows;   // rule 5: rows never met
    std::vector<std::string> inactive_loaders;  // rule 5: children never active
};

// The children that need not be active anywhere: the postpaid voice confirmation never shows.
const std::set<std::string>& loaders_exempt_from_coverage();

// Applies the rules to recorded runs (rules 1, 2, 4 and 8 on the light runs; the dark runs by
// their identity with the light ones; the language index by its identity with zh; rule 10 on
// every run).
WalkResult check_walk(const std::vector<ScenarioRuns>& walked, const std::vector<FixedTextRow>& rows);

}  // namespace orvane::ui::walk
