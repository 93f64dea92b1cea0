/*
 * Runs the screenshot tool over a set of scenarios and judges what it wrote. load_scenarios turns
 * a folder of JSON files into scenarios, run_walk starts one child process per run on a few worker
 * threads through run_shot, and check_walk then applies the rules to the collected outputs. The
 * exit code links the last two steps: a negative value marks a run that could not be started or
 * waited for, or was given up on. Problems of a run are stored in its RunOutput, so one bad run
 * does not end the walk.
 */
#include "walk_runner.hpp"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "orvane/platform/child_process.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::ui::walk {
namespace {

// A run's folder name: "zh_light", "en_dark_onboarding_step_2".
std::string folder_name(const RunSpec& spec) {
    std::string out;
    for (const char c : spec.name()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        out += plain ? c : '_';
    }
    return out;
}

}  // namespace

ScenarioSet load_scenarios(const std::filesystem::path& folder) {
    ScenarioSet set;
    for (const auto& file : files_with_extension(folder, ".json")) {
        // With exceptions turned off, malformed JSON comes back as a discarded value, and the loop
        // can report the file and go on with the next.
        Json json = Json::parse(read_whole_file(file), nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            set.problems.push_back(file.filename().string() + ": not a JSON object");
            continue;
        }
        // The file's stem becomes the scenario's name. run_walk builds the path back from it as
        // name + ".json", so the two have to agree.
        set.scenarios.push_back(Scenario{file.stem().string(), std::move(json)});
    }
    return set;
}

RunOutput run_shot(const std::filesystem::path& tool, const std::filesystem::path& scenario_file, const RunSpec& spec,
                   const std::filesystem::path& out) {
    RunOutput run;
    run.spec = spec;
    // Comes first because stderr.txt is opened inside this folder.
    std::filesystem::create_directories(out);
    std::vector<std::string> arguments{"--scenario", scenario_file.string(), "--out", out.string(),
                                       "--lang",     spec.lang,             "--theme", spec.theme};
    if (spec.each) {
        arguments.push_back("--set");
        // The value is written as JSON: the number 0 gives "hifi_guide_step=0", and a string keeps
        // its quotes.
        arguments.push_back(spec.each->first + "=" + spec.each->second.dump());
    }
    const std::string errors = (out / "stderr.txt").string();
    // O_TRUNC drops what an earlier run left. O_CLOEXEC keeps the descriptor out of children that
    // other workers start at the same moment.
    const platform::UniqueFd error_file(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!error_file) {
        run.exit_code = -1;
        run.error_output = "cannot write " + errors;
        return run;
    }
    platform::ChildSpec child_spec;
    child_spec.program = tool.string();
    child_spec.arguments = std::move(arguments);
    child_spec.stdout_stream = platform::ChildStdio::null();
    child_spec.stderr_stream = platform::ChildStdio::file(error_file.get());
    auto child = platform::spawn_child(child_spec);
    if (!child) {
        run.exit_code = -1;
        run.error_output = "cannot start " + tool.string() + ": " + child.error().display();
        return run;
    }
    // One scenario takes seconds; a run that hangs is ended well before the test's own limit,
    // and its failure says so.
    constexpr auto kRunLimit = std::chrono::seconds(240);
    // The result has two layers: an error if waiting itself failed, and otherwise an exit status
    // that is empty when the time ran out.
    const auto waited = (*child)->wait_for(kRunLimit);
    if (!waited) {
        run.exit_code = -1;
        run.error_output = "cannot wait for " + tool.string() + ": " + waited.error().display();
        return run;
    }
    if (!*waited) {
        (void)(*child)->kill();
        run.exit_code = -1;
        // Whatever the tool printed before it hung is appended, since it may show how far the run
        // came.
        run.error_output = "gave up after 240 s waiting for " + tool.string() + " --scenario " + scenario_file.string() +
                           " to end; killed it\n" + read_whole_file(errors);
        return run;
    }
    const auto& status = *waited;
    // Shell convention: a run ended by a signal counts as 128 + the signal.
    run.exit_code = status->kind == platform::ExitStatus::Kind::exited ? status->value : 128 + status->value;
    run.error_output = read_whole_file(errors);
    read_run_files(out, run);
    return run;
}

// Lays out all results first and then lets the workers fill them in. Results keep the order of the
// scenarios and of their runs, whichever run ends first, and each entry points at its scenario in
// the caller's vector.
std::vector<ScenarioRuns> run_walk(const std::filesystem::path& tool, const std::filesystem::path& folder,
                                   const std::vector<Scenario>& scenarios, const std::filesystem::path& out, unsigned jobs) {
    std::vector<ScenarioRuns> walked;
    struct Job {
        size_t scenario;
        size_t run;
    };
    std::vector<Job> queue;
    for (size_t s = 0; s < scenarios.size(); ++s) {
        ScenarioRuns entry{&scenarios[s], {}};
        for (const auto& spec : scenarios[s].runs()) {
            RunOutput run;
            run.spec = spec;
            entry.runs.push_back(std::move(run));
            queue.push_back({s, entry.runs.size() - 1});
        }
        walked.push_back(std::move(entry));
    }
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // Each index is handed to one worker. With ten jobs and four workers, a worker stops when
        // it draws 10 or more.
        for (size_t i = next++; i < queue.size(); i = next++) {
            const Job& job = queue[i];
            const Scenario& scenario = scenarios[job.scenario];
            // No lock is needed: each job has its own slot, and neither vector is resized once the
            // threads start.
            RunOutput& run = walked[job.scenario].runs[job.run];
            run = run_shot(tool, folder / (scenario.name + ".json"), run.spec, out / scenario.name / folder_name(run.spec));
        }
    };
    std::vector<orvane::test::BoundedThread> threads;
    // At least one worker starts, so jobs = 0 still completes the walk.
    for (unsigned i = 0; i < std::max(1u, jobs); ++i) {
        threads.push_back(orvane::test::BoundedThread(worker, "a walk worker running orvane-ui-shot"));
    }
    // A worker runs its share of the whole walk, each run bounded on its own (kRunLimit): its
    // join waits as long as the walk may take.
    for (auto& thread : threads) thread.join(std::chrono::minutes(25));
    return walked;
}

const std::set<std::string>& loaders_exempt_from_coverage() {
    static const std::set<std::string> exempt{"PostpaidVoiceConfirmDialog"};
    return exempt;
}

WalkResult check_walk(const std::vector<ScenarioRuns>& walked, const std::vector<FixedTextRow>& rows) {
    WalkResult result;
    const KnownTexts chinese(rows, false);
    const KnownTexts english(rows, true);
    Coverage coverage(rows);
    auto add = [&](std::vector<Finding> found) {
        result.findings.insert(result.findings.end(), found.begin(), found.end());
    };
    for (const auto& entry : walked) {
        const Scenario& scenario = *entry.scenario;
        // Finds the partner run with the same "each" value, so step 0 is not compared with step 1.
        const auto find = [&](const RunSpec& like, const char* lang, const char* theme) -> const RunOutput* {
            for (const auto& run : entry.runs) {
                if (run.spec.lang == lang && run.spec.theme == theme && run.spec.each == like.each) return &run;
            }
            return nullptr;
        };
        for (const auto& run : entry.runs) {
            add(run_failures(scenario.name, run));
            // Cut shapes are checked in both themes and all languages, unlike the rules in the
            // next loop.
            if (run.exit_code != 2 && run.exit_code >= 0) add(cut_shapes(scenario.name, run));
        }
        for (const auto& run : entry.runs) {
            // A bad scenario writes nothing to compare.
            if (run.spec.theme != "light" || run.spec.lang == "2" || run.exit_code == 2 || run.exit_code < 0) continue;
            const KnownTexts& known = run.spec.english() ? english : chinese;
            add(unknown_texts(scenario.name, run, known, scenario.dynamic_texts(run.spec)));
            add(missing_texts(scenario.name, run, rows, scenario.states(run.spec)));
            add(unnamed_controls(scenario.name, run));
            add(truncated_texts(scenario.name, run, rows));
            coverage.add(run);
            if (const RunOutput* dark = find(run.spec, run.spec.lang.c_str(), "dark"); dark && dark->exit_code != 2) {
                add(theme_differences(scenario.name, run, *dark));
            }
            // Index 2 stands for Chinese, so the English run has no partner to compare.
            if (!run.spec.english()) {
                if (const RunOutput* index = find(run.spec, "2", "light"); index && index->exit_code != 2) {
                    add(index_language_differences(scenario.name, run, *index));
                }
            }
        }
    }
    // Read after the loops, when all runs have been added. Both lists are kept apart from the
    // findings.
    result.unmet_rows = coverage.unmet_rows();
    result.inactive_loaders = coverage.inactive_loaders(loaders_exempt_from_coverage());
    return result;
}

}  // namespace orvane::ui::walk
