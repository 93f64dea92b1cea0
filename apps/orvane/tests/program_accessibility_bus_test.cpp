// The real window read through the real accessibility bus, as a screen reader reads it: the
// program on an X server of its own with the toolkit's accessibility on, at-spi2-core's private
// bus, and Debian's pyatspi reading it (program_bus_support.hpp). Signed in through the fake
// services, on the meeting page and in the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_services_program.hpp"
#include "program_bus_support.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
using nlohmann::json;

[[maybe_unused]] bool has_state(const json& node, const std::string& state) {
    const auto& states = node.at("states");
    return std::find(states.begin(), states.end(), state) != states.end();
}

std::string brief(const json& node) {
    return node.at("role").get<std::string>() + " \"" + node.at("name").get<std::string>() + "\" [" +
           [&] {
               std::string states;
               for (const auto& state : node.at("states")) states += state.get<std::string>() + " ";
               return states;
           }() +
           "] actions " + node.at("actions").dump();
}

struct ProgramAccessibilityBus : ProgramFixture {
    void SetUp() override {
        ProgramFixture::SetUp();
        // A microphone and a personal key: the meeting page's route is ready and Start offered.
        ASSERT_TRUE(daemon->add_microphone("BusMic", "Bus Mic"));
        write_settings(
            "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            "direction = \"zh-en\"\nmic_source = \"uid:BusMic.capture\"\nlisten_source = \"off\"\n"
            "onboarding_complete = true\n");
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "bus-refresh-token"));
        desktop.emplace(daemon->folder());
        if (!desktop->problem().empty()) GTEST_SKIP() << "no private desktop: " << desktop->problem();
        reader.emplace();
        ASSERT_EQ(reader->problem(), "");
    }
    void TearDown() override {
        if (last_run && last_run->started()) {
            control->send("quit\n");
            (void)last_run->wait_exit(std::chrono::seconds(60));
        }
        last_run.reset();
        reader.reset();
        desktop.reset();
        test::FakeServicesProgram::forget_for_programs();
        ProgramFixture::TearDown();
    }

    // Starts the program and waits until the window is signed in, with the audio route ready
    // (`audio` true), and the bus carries its frame.
    void start_program(bool audio = true) {
        control_fifo();
        last_run.emplace(std::vector<std::string>{});
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
        step(std::string("wait signed_in true 30000\n") + (audio ? "wait audio_ready true 30000\n" : ""));
        const json tree = reader->ask({{"op", "tree"}, {"ms", 60000}});
        ASSERT_TRUE(tree.contains("nodes")) << tree.dump();
    }

    // Sends `commands` to the control channel and waits until it has run them all and the
    // window has drawn what they changed (its own dump answers last).
    void step(const std::string& commands) {
        const std::string mark = (daemon->folder() / ("step-" + std::to_string(++steps))).string();
        control->send(commands + "dump " + mark + "\n");
        ASSERT_TRUE(last_run->wait_out("ORVANE_TEST dump=" + mark + "\n")) << last_run->out();
        const std::string out = last_run->out();
        ASSERT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
        ASSERT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
    }

    std::vector<json> shown_nodes() {
        const json tree = reader->ask({{"op", "tree"}});
        std::vector<json> nodes;
        for (const auto& node : tree.value("nodes", json::array())) {
            if (node.at("shown").get<bool>()) nodes.push_back(node);
        }
        return nodes;
    }

    json node(const std::string& name, const std::string& role = {}) {
        json request = {{"op", "wait_node"}, {"name", name}, {"ms", 20000}};
        if (!role.empty()) request["role"] = role;
        return reader->ask(request).value("node", json());
    }

    std::optional<test::FakeServicesProgram> fake;
    std::optional<PrivateDesktop> desktop;
    std::optional<BusReader> reader;
    int steps = 0;
};

TEST_F(ProgramAccessibilityBus, Explore) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    std::ofstream out("/tmp/h81-tree.txt");
    for (const auto& n : shown_nodes()) out << n.at("path").dump() << " " << brief(n) << " " << n.at("value").dump() << "\n";
    { std::string tabs; for (int i = 0; i < 40; ++i) tabs += "key Tab\n"; step(tabs); }
    out << reader->ask({{"op", "focus_events"}}).dump(1) << "\n";
}

}  // namespace
}  // namespace orvane
