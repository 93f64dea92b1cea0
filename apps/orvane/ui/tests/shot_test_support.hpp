// Running orvane-ui-shot as a program from a test: a scenario file (or text) in, the files it
// writes out.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"

namespace shot_test {

using Json = nlohmann::ordered_json;

// The shot tool's arguments for each interface language.
inline const QStringList kEnglish{QStringLiteral("--lang"), QStringLiteral("en")};
inline const QStringList kChinese{QStringLiteral("--lang"), QStringLiteral("zh")};

// The shot tool's command line as a failure names it.
inline std::string shot_command_line(const QStringList& arguments) {
    std::string line = orvane::build_paths::ui_shot_program;
    for (const QString& argument : arguments) line += " " + argument.toStdString();
    return line;
}

// How a run of the shot tool ended, once it has ended or `limit` has run out (it is killed
// then): `exit_code` the tool's status, for a crash (a signal, a sanitizer's abort) 128 + the
// signal's number as a shell reports it, -1 when it did not end; `error_output` all it said on
// standard error. Answers the failure's words when it ended otherwise than with `expected`
// (command line, how it ended, the tail of its standard error), else nothing.
inline std::string finish_shot_tool(QProcess& process, const QStringList& arguments, std::chrono::milliseconds limit,
                                    int expected, int& exit_code, std::string& error_output) {
    const auto bound = orvane::test::scaled(limit);
    const bool ended = process.waitForFinished(static_cast<int>(bound.count()));
    std::string how;
    if (!ended) {
        process.kill();
        (void)process.waitForFinished(static_cast<int>(orvane::test::scaled(std::chrono::seconds(10)).count()));
        exit_code = -1;
        how = orvane::test::not_ended_words(bound) + " (killed then)";
    } else if (process.exitStatus() == QProcess::NormalExit) {
        exit_code = process.exitCode();
        how = "ended with " + orvane::test::exit_status_words(exit_code);
    } else {
        exit_code = 128 + process.exitCode();
        how = "ended with " + orvane::test::signal_words(process.exitCode());
    }
    error_output = process.readAllStandardError().toStdString();
    if (exit_code == expected) return {};
    return orvane::test::program_end_failure(shot_command_line(arguments),
                                             how + " where " + orvane::test::exit_status_words(expected) + " was expected",
                                             error_output);
}

struct ShotRun {
    int exit_code = -1;
    // Whether the tool ended as the test expected (a test that expected otherwise has failed,
    // naming how it ended).
    bool ended_as_expected = false;
    std::string error_output;
    std::filesystem::path out;

    std::string file(const std::string& name) const {
        std::ifstream in(out / name, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    Json json(const std::string& name) const { return Json::parse(file(name)); }
};

class ShotTool : public testing::Test {
protected:
    // Runs the tool on `scenario_file` and checks its end: `expected_status`, a clean exit unless
    // the test gives the tool a bad scenario on purpose. Any other end (another status, a
    // signal, no end within a minute) fails the test, naming it in words with the command line
    // and the tail of the tool's standard error.
    ShotRun run(const std::string& scenario_file, QStringList extra = {}, int expected_status = 0) {
        ShotRun result;
        result.out = std::filesystem::path(dir_.path().toStdString()) / std::to_string(++runs_);
        QProcess process;
        QStringList arguments{QStringLiteral("--scenario"), QString::fromStdString(scenario_file), QStringLiteral("--out"),
                              QString::fromStdString(result.out.string())};
        arguments += extra;
        process.start(QString::fromUtf8(orvane::build_paths::ui_shot_program), arguments);
        const std::string failure = finish_shot_tool(process, arguments, std::chrono::seconds(60), expected_status,
                                                     result.exit_code, result.error_output);
        result.ended_as_expected = failure.empty();
        if (!failure.empty()) ADD_FAILURE() << failure;
        return result;
    }

    ShotRun run_shot(const std::string& name, QStringList extra = {}, int expected_status = 0) {
        return run(std::string(orvane::build_paths::ui_shots_dir) + "/" + name, std::move(extra), expected_status);
    }

    ShotRun run_text(const std::string& scenario, QStringList extra = {}, int expected_status = 0) {
        const std::string path = dir_.path().toStdString() + "/scenario" + std::to_string(runs_ + 1) + ".json";
        std::ofstream(path) << scenario;
        return run(path, std::move(extra), expected_status);
    }

    // One scenario per case: the window's values, the actions and the values to report; then
    // the raised calls, byte for byte, and the reported values.
    struct ActionCase {
        const char* name;
        const char* main;
        const char* actions;
        const char* report;
        const char* calls;
        const char* state;
        const char* lang = "en";
    };
    void expect_action_cases(const std::vector<ActionCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto shot = run_text(std::string(R"({"main": )") + c.main + R"(, "actions": )" + c.actions +
                                           R"(, "report": )" + c.report + "}",
                                       {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
            ASSERT_TRUE(shot.ended_as_expected);
            EXPECT_EQ(shot.file("calls.log"), c.calls);
            EXPECT_EQ(shot.json("state.json"), Json::parse(c.state));
        }
    }

    QTemporaryDir dir_;
    int runs_ = 0;
};

inline Json first_with_role(const Json& tree, const std::string& role) {
    for (const auto& node : tree) {
        if (node["role"] == role) return node;
    }
    return nullptr;
}

// The first accessible node with this role and name; null when there is none.
inline Json tree_node_named(const Json& tree, const std::string& role, const std::string& name) {
    for (const auto& node : tree) {
        if (node["role"] == role && node["name"] == name) return node;
    }
    return nullptr;
}

// Every accessible node of `role`, in tree order, as name -> node.
inline std::vector<Json> nodes_with_role(const Json& tree, const std::string& role) {
    std::vector<Json> found;
    for (const auto& node : tree) {
        if (node["role"] == role) found.push_back(node);
    }
    return found;
}

inline std::vector<std::string> visible_texts(const ShotRun& shot) {
    std::vector<std::string> texts;
    for (const auto& text : shot.json("texts.json")) texts.push_back(text["text"]);
    return texts;
}

inline bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// One shown area that scrolls and clips its content (scrolls.json): its path of object names,
// its box in the window, its content's height and how far the content is scrolled.
struct ScrollingArea {
    std::string item;
    QRectF box;
    double content_height = 0;
    double content_y = 0;
};

inline std::vector<ScrollingArea> scrolling_areas(const ShotRun& shot) {
    std::vector<ScrollingArea> found;
    for (const auto& entry : shot.json("scrolls.json")) {
        found.push_back({entry["item"], QRectF(entry["x"], entry["y"], entry["width"], entry["height"]),
                         entry["content_height"], entry["content_y"]});
    }
    return found;
}

}  // namespace shot_test
