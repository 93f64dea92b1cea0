// What a screen reader reads of the real window beyond its controls' names: which nodes show
// as the settings scroll, how often a pick list's highlighted row is announced, the wizard's
// language choice as a focus stop, what reads focused beside the control Tab reaches, a swap of
// the languages, the descriptions of the route card's pickers, the Hi-Fi Cable guide's texts,
// and where the focus goes after a failed retry. The program on an X server of its own,
// at-spi2-core's private bus and Debian's pyatspi reading it (program_bus_support.hpp); signed
// in through the fake services with a personal key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_services_program.hpp"
#include "orvane/test/dead_port.hpp"
#include "program_bus_support.hpp"
#include "program_run_support.hpp"

// Named apart from the other bus tests: the unity build joins units into one.
namespace orvane::accessibility_reads {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
using nlohmann::json;

struct ProgramAccessibilityReads : DesktopProgramFixture<BusReader> {
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(daemon->add_microphone("BusMic", "Bus Mic"));
        start_desktop(
            "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            "direction = \"zh-en\"\nmic_source = \"uid:BusMic.capture\"\nlisten_source = \"off\"\n"
            "onboarding_complete = true\n[venue]\ninput = \"uid:BusMic.capture\"\nprovider = \"doubao\"\n"
            "source_language = \"zh\"\ntarget_language = \"en\"\n", "reads-refresh-token");
    }

    // Starts the program and waits until the window is signed in and the bus carries its frame.
    void start_program(const std::string& also_wait = "wait audio_ready true 30000\n") {
        control_fifo();
        last_run.emplace(std::vector<std::string>{}, std::vector<std::string>{}, desktop->program_environment());
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
        step("wait signed_in true 30000\n" + also_wait);
        const json tree = reader->ask({{"op", "tree"}, {"ms", 60000}});
        ASSERT_TRUE(tree.contains("nodes")) << tree.dump();
    }

    // Every node of the window with its screen box.
    std::vector<json> nodes_with_extents() {
        const json tree = reader->ask({{"op", "tree"}, {"extents", true}});
        EXPECT_TRUE(tree.contains("nodes")) << tree.dump();
        std::vector<json> nodes;
        for (const auto& node : tree.value("nodes", json::array())) nodes.push_back(node);
        return nodes;
    }

    // The nodes with their boxes once two readings in a row agree: the settings card moves
    // into place as it opens.
    std::vector<json> settled_nodes() {
        std::vector<json> last = nodes_with_extents();
        for (int reading = 0; reading < 100; ++reading) {
            std::vector<json> now = nodes_with_extents();
            if (now == last) return now;
            last = std::move(now);
        }
        ADD_FAILURE() << "the window's nodes never kept still";
        return last;
    }

    // Gives the keyboard to the shown node `name` (an assistive client's focus request) and
    // forgets every focus notice up to then.
    void focus_on(const std::string& name, const std::string& role = {}) {
        json request = {{"op", "grab_focus"}, {"name", name}};
        if (!role.empty()) request["role"] = role;
        const json grab = reader->ask(request);
        ASSERT_TRUE(grab.value("taken", false)) << grab.dump();
        ASSERT_TRUE(reader->ask({{"op", "wait_focus"}, {"name", name}, {"ms", 10000}}).contains("event"));
        step("");
        (void)reader->ask({{"op", "focus_events"}});
    }

    // The shown node named `name` (with `role`), once the bus shows it; null when it never does.
    json node(const std::string& name, const std::string& role = {}) {
        json request = {{"op", "wait_node"}, {"name", name}, {"ms", 20000}};
        if (!role.empty()) request["role"] = role;
        const json answer = reader->ask(request);
        EXPECT_TRUE(answer.contains("node")) << "the bus never showed " << name << ": " << answer.dump();
        return answer.value("node", json());
    }

    // Presses Tab, at most `tabs` times, until a focus notice names `name` (or `stop`), and
    // answers that notice; null when none did. `reached` gets the name of each node told.
    json tab_to(const std::string& name, int tabs, std::vector<std::string>& reached, const std::string& stop = {}) {
        for (int tab = 0; tab < tabs; ++tab) {
            step(press_keys("Tab"));
            const json answer = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
            EXPECT_TRUE(answer.contains("event")) << "Tab " << tab << " after " << ::testing::PrintToString(reached)
                                                  << " announced no focused node: " << answer.dump();
            if (!answer.contains("event")) return json();
            const json& event = answer.at("event");
            reached.push_back(event.at("name").get<std::string>());
            if (event.at("name") == name) return event;
            if (!stop.empty() && event.at("name") == stop) return json();
        }
        return json();
    }

};

// The vertical range of the settings page's scrolling view on the screen: the settings card
// (at most 580 px, 70 px less than the window, centred) below its 1 px border and its 56 px
// header, above its lower border.
struct View {
    double top = 0;
    double bottom = 0;
};
View settings_page_view(const json& frame_box) {
    const double window_height = frame_box.at(3).get<double>();
    const double card_height = std::min(window_height - 70, 580.0);
    const double card_top = frame_box.at(1).get<double>() + (window_height - card_height) / 2;
    return {card_top + 1 + 56, card_top + card_height - 1};
}

// The nodes of `after` that moved by the same vertical distance from `before` (the same path,
// role and name): what the view scrolled, against the page's fixed header and the sidebar. Only
// the nodes of the items the window shows count (`shown_names`, from its own dump): a hidden
// item's node reads neither visible nor showing wherever it lies.
std::vector<json> scrolled_nodes(const std::vector<json>& before, const std::vector<json>& after,
                                 const std::set<std::string>& shown_names) {
    std::vector<json> moved;
    for (const auto& node : after) {
        if (!node.at("extents").is_array() || !shown_names.contains(node.at("name").get<std::string>())) continue;
        const auto was = std::find_if(before.begin(), before.end(), [&](const json& old) {
            return old.at("path") == node.at("path") && old.at("role") == node.at("role") &&
                   old.at("name") == node.at("name") && old.at("extents").is_array();
        });
        if (was == before.end() || was->at("extents").at(1) == node.at("extents").at(1)) continue;
        moved.push_back(node);
    }
    return moved;
}

// The names of the accessible nodes the window's own dump in `folder` lists (the shown ones).
std::set<std::string> dumped_names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : json::parse(read_file(folder / "a11y.json"))) names.insert(entry.at("name").get<std::string>());
    return names;
}

// Each node wholly outside the view reads not showing, each node wholly inside reads showing;
// answers how many of each it met.
std::pair<int, int> expect_showing_follows_the_view(const std::vector<json>& nodes, View view, const std::string& where) {
    int outside = 0;
    int inside = 0;
    for (const auto& node : nodes) {
        const double top = node.at("extents").at(1).get<double>();
        const double bottom = top + node.at("extents").at(3).get<double>();
        if (bottom <= view.top || top >= view.bottom) {
            ++outside;
            EXPECT_FALSE(has_state(node, "showing")) << where << ": out of the view from " << view.top << " to "
                                                     << view.bottom << ": " << brief(node);
        } else if (top >= view.top && bottom <= view.bottom) {
            ++inside;
            EXPECT_TRUE(has_state(node, "showing")) << where << ": in the view from " << view.top << " to "
                                                    << view.bottom << ": " << brief(node);
        }
    }
    return {outside, inside};
}

// The Service page's texts and controls read showing while they lie in the page's view and not
// showing while scrolled out of it, below the fold before scrolling and above it after scrolling
// to the end, as its controls do (a screen reader's flat review and say-all go by that state).
TEST_F(ProgramAccessibilityReads, TheServicePageShowsWhatItsViewHolds) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto opened = step(press("Settings") + "wait settings_open true 10000\nwait settings_tab 0 10000\n");
    const std::vector<json> top = settled_nodes();
    const auto frame = std::find_if(top.begin(), top.end(), [](const json& node) { return node.at("role") == "frame"; });
    ASSERT_NE(frame, top.end());
    const View view = settings_page_view(frame->at("extents"));
    const auto scrolled = step(scroll_to("Keys saved here are encrypted with AES-256-GCM and a per-user key file, never written to "
                   "settings.toml."));
    const std::vector<json> end = settled_nodes();
    // The page's content, as it stood at the top and at the end.
    const std::vector<json> content_at_end = scrolled_nodes(top, end, dumped_names(scrolled));
    const std::vector<json> content_at_top = scrolled_nodes(end, top, dumped_names(opened));
    ASSERT_GT(content_at_end.size(), 20u);
    const auto [below, shown_at_top] = expect_showing_follows_the_view(content_at_top, view, "at the top");
    const auto [above, shown_at_end] = expect_showing_follows_the_view(content_at_end, view, "at the end");
    // Both states were met on both sides of the scroll, texts among them.
    EXPECT_GT(below, 5);
    EXPECT_GT(shown_at_top, 5);
    EXPECT_GT(above, 5);
    EXPECT_GT(shown_at_end, 5);
    for (const auto& [name, at_top] : {std::pair<std::string, bool>{"OpenAI gpt-realtime-translate", false},
                                       {"Doubao Interpreter settings", false},
                                       {"Translation service", true},
                                       {"Qwen Live", true}}) {
        const auto& nodes = at_top ? content_at_end : content_at_top;
        const bool met = std::any_of(nodes.begin(), nodes.end(), [&](const json& node) {
            return node.at("name") == name && node.at("role") == "label" && !has_state(node, "showing");
        });
        std::string seen;
        for (const auto& node : nodes) {
            if (node.at("name") == name) seen += " " + brief(node);
        }
        EXPECT_TRUE(met) << name << " is not a label out of the view " << (at_top ? "at the end" : "at the top")
                         << ":" << seen;
    }
}

// The venue page's voice list tells of its highlighted row once as it opens and once at each
// Down, also when the page is rendered again behind the open list (a microphone came, and the
// device catalog's reply renders the page).
TEST_F(ProgramAccessibilityReads, TheVenueVoiceListTellsOfEachRowOnce) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    step(press("Venue interpretation") + "wait active_mode 2 10000\n");
    const json field = reader->ask(
        {{"op", "wait_node"}, {"name", "Voice · "}, {"prefix", true}, {"role", "push button"}, {"ms", 20000}});
    ASSERT_TRUE(field.contains("node")) << field.dump();
    ASSERT_NO_FATAL_FAILURE(focus_on(field.at("node").at("name").get<std::string>(), "push button"));
    // The focus notices from here until a rendering of the page with `microphone` listed has
    // been told on the bus, after `expected` came.
    const auto notices_through_a_rendering = [&](const std::string& expected, const std::string& microphone) {
        const json first = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"role", "push button"}, {"ms", 10000}});
        EXPECT_TRUE(first.contains("event")) << expected << " announced nothing: " << first.dump();
        EXPECT_TRUE(daemon->add_microphone(microphone, microphone + " Mic"));
        const bool listed = test::wait_until(
            [&] {
                step("sleep 100\nprint venue_inputs\n");
                return printed(last_run->out(), "venue_inputs").find(microphone + " Mic") != std::string::npos;
            },
            30s);
        EXPECT_TRUE(listed) << printed(last_run->out(), "venue_inputs");
        // A call the program answers after the rendering: what it told before has reached the
        // reader by then.
        (void)reader->ask({{"op", "node"}, {"name", field.at("node").at("name")}});
        const json later = reader->ask({{"op", "focus_events"}});
        EXPECT_EQ(later.at("events").size(), 0u) << "after " << expected << ", the rendering told again: " << later.dump();
        return first.value("event", json::object());
    };
    step(press_keys("Space") + "wait voice_list_open true 10000\n");
    const json opened = notices_through_a_rendering("the opening", "Late");
    EXPECT_TRUE(has_state(opened, "focused")) << brief(opened);
    step(press_keys("Down"));
    const json down = notices_through_a_rendering("Down", "Later");
    EXPECT_NE(down.value("name", ""), opened.value("name", "")) << brief(down);
    EXPECT_TRUE(has_state(down, "focused")) << brief(down);
    step(press_keys("Escape") + "wait voice_list_open false 10000\n");
}

// The voice creation wizard's audio language is a focus stop a screen reader hears: Tab there
// tells of the chosen option, which reads focused and checked; Right tells of the other option,
// now the chosen one; the next Tab reaches the reference text.
TEST_F(ProgramAccessibilityReads, TheWizardsAudioLanguageIsAnnouncedFocusStop) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("set voice_creation_open true\nwait voice_creation_open true 10000\n");
    ASSERT_FALSE(node("Audio: Chinese", "radio button").is_null());
    step("");
    (void)reader->ask({{"op", "focus_events"}});
    std::vector<std::string> reached;
    const json language = tab_to("Audio: Chinese", 6, reached, "Reference text");
    ASSERT_FALSE(language.is_null()) << "Tab never reached the audio language: " << ::testing::PrintToString(reached);
    EXPECT_EQ(language.at("role"), "radio button") << brief(language);
    EXPECT_TRUE(has_state(language, "checked")) << brief(language);
    // What reads focused now is the chosen option alone.
    const json focused = reader->ask({{"op", "focused"}});
    ASSERT_EQ(focused.at("nodes").size(), 1u) << focused.dump();
    EXPECT_EQ(focused.at("nodes").at(0).at("name"), "Audio: Chinese") << focused.dump();
    step(press_keys("Right") + "wait voice_language_english true 10000\n");
    const json english = reader->ask({{"op", "wait_focus"}, {"name", "Audio: English"}, {"ms", 10000}});
    ASSERT_TRUE(english.contains("event")) << english.dump();
    EXPECT_TRUE(has_state(english.at("event"), "checked")) << brief(english.at("event"));
    EXPECT_TRUE(has_state(english.at("event"), "focused")) << brief(english.at("event"));
    step(press_keys("Tab"));
    const json text = reader->ask({{"op", "wait_focus"}, {"name", "Reference text"}, {"state", "focused"}, {"ms", 10000}});
    EXPECT_TRUE(text.contains("event")) << text.dump();
    const json after = reader->ask({{"op", "focused"}});
    for (const auto& node : after.at("nodes")) EXPECT_NE(node.at("name"), "Audio: English") << after.dump();
}

// The Doubao voice's slot choice in the voice creation wizard is a focus stop a screen reader
// names: Tab there tells of the chosen option by its text, a radio button that reads focused and
// checked, and nothing else reads focused; Space chooses the other option, told the same way.
// The row's own focus scope holds the keys there; told of alone, it read as no control at all.
TEST_F(ProgramAccessibilityReads, TheWizardsSlotChoiceIsNamedByItsChosenOption) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    // The wizard, then its form for a Doubao voice's retraining.
    step("set voice_creation_open true\nwait voice_creation_open true 10000\nset doubao_voice_reset_flag true\n"
         "set voice_provider_doubao true\n");
    step("print doubao_slot_postpaid\n");
    const bool postpaid = printed(last_run->out(), "doubao_slot_postpaid") == "true";
    const std::string chosen = postpaid ? "Postpaid custom name" : "Existing prepaid slot";
    const std::string other = postpaid ? "Existing prepaid slot" : "Postpaid custom name";
    // Below the form's fold until the focus brings it into view.
    const json row = reader->ask({{"op", "node"}, {"name", chosen}, {"role", "radio button"}});
    ASSERT_TRUE(row.contains("node")) << row.dump();
    step("");
    (void)reader->ask({{"op", "focus_events"}});
    std::vector<std::string> reached;
    const json named = tab_to(chosen, 12, reached);
    ASSERT_FALSE(named.is_null()) << "Tab never named the slot choice: " << ::testing::PrintToString(reached);
    EXPECT_EQ(named.at("role"), "radio button") << brief(named);
    EXPECT_TRUE(has_state(named, "checked")) << brief(named);
    const json focused = reader->ask({{"op", "focused"}});
    ASSERT_EQ(focused.at("nodes").size(), 1u) << focused.dump();
    EXPECT_EQ(focused.at("nodes").at(0).at("name"), chosen) << focused.dump();
    step(press_keys("Space") + "wait doubao_slot_postpaid " + (postpaid ? "false" : "true") + " 10000\n");
    const json changed = reader->ask({{"op", "wait_focus"}, {"name", other}, {"ms", 10000}});
    ASSERT_TRUE(changed.contains("event")) << changed.dump();
    EXPECT_TRUE(has_state(changed.at("event"), "checked")) << brief(changed.at("event"));
    EXPECT_TRUE(has_state(changed.at("event"), "focused")) << brief(changed.at("event"));
}

// The route card's device pickers carry what each is for as their description (the label of
// their row), the Hi-Fi Cable's as the microphone's and the speakers' do: the other side heard
// through the Hi-Fi Cable.
TEST_F(ProgramAccessibilityReads, TheRouteCardsPickersSayWhatTheyAreFor) {
    write_settings(
        "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
        "direction = \"zh-en\"\nmic_source = \"uid:BusMic.capture\"\nlisten_source = \"meeting-bus\"\n"
        "onboarding_complete = true\n");
    ASSERT_NO_FATAL_FAILURE(start_program());
    for (const auto& [name, purpose] : {std::pair<std::string, std::string>{"Bus Mic", "My microphone"},
                                        {"Hi-Fi Cable", "Meeting speaker"}}) {
        const json field = node(name, "push button");
        ASSERT_FALSE(field.is_null()) << name;
        EXPECT_TRUE(has_state(field, "expandable")) << brief(field);
        EXPECT_EQ(field.value("description", ""), purpose) << brief(field);
    }
}

// The Hi-Fi Cable guide's texts are texts to a screen reader: none reads focusable and none
// takes an assistive client's focus request, which its buttons do.
TEST_F(ProgramAccessibilityReads, TheHifiGuidesTextsTakeNoFocus) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("set hifi_cable_guide_open true\nwait hifi_cable_guide_open true 10000\n");
    ASSERT_FALSE(node("Set up Hi-Fi Cable", "label").is_null());
    std::vector<json> labels;
    bool button = false;
    const json tree = reader->ask({{"op", "tree"}});
    for (const auto& shown : tree.value("nodes", json::array())) {
        if (!shown.at("shown").get<bool>()) continue;
        if (shown.at("role") == "label") labels.push_back(shown);
        button = button || (shown.at("role") == "push button" && has_state(shown, "focusable"));
    }
    EXPECT_TRUE(button) << "the guide shows no focusable button";
    ASSERT_GT(labels.size(), 5u);
    for (const auto& label : labels) {
        EXPECT_FALSE(has_state(label, "focusable")) << brief(label);
        const json grab = reader->ask({{"op", "grab_focus"}, {"name", label.at("name")}, {"role", "label"}});
        EXPECT_FALSE(grab.value("taken", true)) << brief(label) << ": " << grab.dump();
    }
}

// Tab by Tab through the session header, on the meeting page and on the venue page, the control
// each Tab announces is the one node that reads focused: the header's panel around its service,
// language and swap controls does not read focused beside them.
TEST_F(ProgramAccessibilityReads, OnlyTheHeaderControlTabReachesReadsFocused) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto expect_focused_alone = [&](const std::string& name) {
        const json focused = reader->ask({{"op", "focused"}});
        std::vector<std::string> names;
        for (const auto& node : focused.value("nodes", json::array())) names.push_back(brief(node));
        EXPECT_EQ(names.size(), 1u) << "with the focus on " << name << ": " << ::testing::PrintToString(names);
    };
    for (const bool venue : {false, true}) {
        SCOPED_TRACE(venue ? "the venue page" : "the meeting page");
        if (venue) step(press("Venue interpretation") + "wait active_mode 2 10000\n");
        ASSERT_NO_FATAL_FAILURE(focus_on("Doubao Interpreter", "push button"));
        expect_focused_alone("Doubao Interpreter");
        std::vector<std::string> reached;
        for (int tab = 0; tab < 3; ++tab) {
            step(press_keys("Tab"));
            const json answer = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
            ASSERT_TRUE(answer.contains("event")) << "Tab " << tab << " after " << ::testing::PrintToString(reached)
                                                  << " announced no focused node: " << answer.dump();
            reached.push_back(answer.at("event").at("name").get<std::string>());
            expect_focused_alone(reached.back());
        }
        // The stops were the header's language sides and the swap between them.
        EXPECT_EQ(reached.at(1), "Swap languages") << ::testing::PrintToString(reached);
    }
}

// Space on Swap languages is heard: a notification tells the swapped pair as both sides now
// read, where the focus stays on the swap button; a swap back tells the first pair again.
TEST_F(ProgramAccessibilityReads, ASwapTellsTheSwappedLanguages) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_FALSE(node("I speak Chinese", "push button").is_null());
    ASSERT_NO_FATAL_FAILURE(focus_on("Swap languages", "push button"));
    for (const std::string pair : {"I speak English · They speak Chinese", "I speak Chinese · They speak English"}) {
        step(press_keys("Space"));
        const json told = reader->ask(
            {{"op", "wait_node"}, {"name", pair}, {"role", "notification"}, {"state", "showing"}, {"ms", 10000}});
        EXPECT_TRUE(told.contains("node")) << pair << " was not told: " << told.dump();
        const json swap = node("Swap languages", "push button");
        EXPECT_TRUE(has_state(swap, "focused")) << brief(swap);
    }
}

// A Retry that fails again leaves the keyboard on the new banner's Retry: it reads focused and
// is told as the focus, and Space there retries once more.
TEST_F(ProgramAccessibilityReads, AFailedRetryKeepsTheFocusOnRetry) {
    // The Doubao service's host leads to a port that refuses every connection.
    const test::DeadPort refusing;
    const char* resolve = std::getenv("ORVANE_TEST_RESOLVE");
    ASSERT_NE(resolve, nullptr);
    const std::string host = "openspeech.bytedance.com";
    const std::string routed = resolve_host_to(resolve, host, refusing.port());
    ASSERT_NE(routed.find(host + ":443=127.0.0.1:" + std::to_string(refusing.port())), std::string::npos) << resolve;
    ::setenv("ORVANE_TEST_RESOLVE", routed.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(start_program());
    step(press("Start") + "wait session_failed true 60000\n");
    ASSERT_FALSE(node("Retry", "push button").is_null());
    ASSERT_NO_FATAL_FAILURE(focus_on("Retry", "push button"));
    for (int retry = 0; retry < 2; ++retry) {
        SCOPED_TRACE(retry == 0 ? "the first retry" : "the second retry");
        (void)reader->ask({{"op", "focus_events"}});
        // The refused connection fails a retry at once: the failure may be cleared and set again
        // between two looks at the window, so the retry is known by the start it makes.
        const std::string started = "ORVANE_CMD Speak DoubaoAst route=Live\n";
        const std::size_t starts = count_of(last_run->out(), started);
        step(press_keys("Space"));
        ASSERT_TRUE(last_run->wait_out(started, starts + 1)) << "Space on Retry started nothing";
        step("wait session_failed true 60000\n");
        const json told = reader->ask({{"op", "wait_focus"}, {"name", "Retry"}, {"state", "focused"}, {"ms", 10000}});
        EXPECT_TRUE(told.contains("event")) << "the new banner's Retry was not told as the focus: " << told.dump();
        const json focused = reader->ask({{"op", "focused"}});
        ASSERT_EQ(focused.at("nodes").size(), 1u) << focused.dump();
        EXPECT_EQ(focused.at("nodes").at(0).at("name"), "Retry") << focused.dump();
    }
}

}  // namespace
}  // namespace orvane::accessibility_reads
