/*
 * Checks the background worker that builds an audio catalog, and the functions that turn device
 * lists into output choices. A worker is spawned with a host path, the program's own process id
 * and replaceable source steps; a request raises a generation, and the test thread polls until a
 * reply of the current generation arrives. Timing is controlled by a shell script that sleeps or
 * by a gate that holds the process step until released. The choice tests call plain functions on
 * literal lists and start no thread.
 */
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "settings_test_support.hpp"
#include "workers/audio_catalog/audio_catalog.hpp"
#include "workers/audio_catalog/output_choices.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::workers {
namespace {

using namespace std::chrono_literals;
using test::read_file;
using test::TempDir;
namespace fs = std::filesystem;

// A stand-in audio host: answers "--list" with `answer` after `delay`, appending one line per
// run to a counter file.
fs::path write_fake_host(const fs::path& folder, const std::string& answer, const std::string& delay = "0") {
    const fs::path script = folder / "fake-audio-host";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete and no longer open for writing when it is run. The answer sits in single quotes for
    // the shell, so it must not contain a single quote itself; printf with %s leaves percent signs
    // and backslashes in it alone.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "echo \"$*\" >> '" << (folder / "runs").string() << "'\n"
                          << "sleep " << delay << "\n"
                          << "printf '%s' '" << answer << "'\n";
    // A newly written file has no execute permission, and without it the worker could not start
    // the script.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// Counts line feeds, since each run of the script appends its arguments as one line.
std::size_t run_count(const fs::path& folder) {
    const std::string text = read_file(folder / "runs");
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Waits in real time (the worker is a real thread) for a reply of the current generation.
std::optional<AudioCatalogReply> wait_for_reply(AudioCatalogWorker& worker, std::chrono::seconds limit = 20s) {
    // A steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // An empty result may mean no reply yet or a stale one that was dropped, so both lead to
        // another poll.
        if (auto reply = take_latest_audio_catalog(worker)) return reply;
        std::this_thread::sleep_for(5ms);
    }
    // Running out of time gives an empty value and not a failure; the calling test must assert on
    // it before reading the reply.
    return std::nullopt;
}

// A process-list step that holds each pass until the test lets it go.
struct Gate {
    // Guards both counters; the worker changes entered and the test changes released.
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    int released = 0;

    void pass() {
        std::unique_lock lock(mutex);
        // The pass takes a number and waits until that many releases were given: pass 2 stays held
        // at released 1 and goes on at 2. As releases are counted, one given before the pass
        // arrives is not lost.
        const int mine = ++entered;
        // Wakes a test waiting in wait_entered; it can go on once the wait below gives up the
        // mutex.
        changed.notify_all();
        if (!changed.wait_for(lock, orvane::test::kJoinLimit, [&] { return released >= mine; })) {
            orvane::test::give_up("the test to release a held pass", orvane::test::kJoinLimit);
        }
    }
    void wait_entered(int count) {
        std::unique_lock lock(mutex);
        // ASSERT_TRUE returns from the enclosing function on failure, so this method has to return
        // void. A timeout ends this method and marks the test as failed.
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return entered >= count; }));
    }
    void release_one() {
        std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }
};

AudioCatalogSources gated_sources(const std::shared_ptr<Gate>& gate) {
    AudioCatalogSources sources;
    // The lambda holds its own shared pointer, so the gate lives as long as the worker's sources
    // do, even if the test drops its copy.
    sources.list_processes = [gate](const fs::path&, std::uint32_t) -> Result<std::vector<ProcessRow>, std::string> {
        gate->pass();
        return std::vector<ProcessRow>{};
    };
    return sources;
}

TEST(AudioCatalogWorker, ABurstOfThreeRequestsRunsTheHostAtMostTwiceAndYieldsOnlyTheNewestReply) {
    TempDir folder;
    // The second row carries process id 4242, the same one given to the spawn below, so one row of
    // two should be left. The 0.2 s delay keeps a run going while the later requests come in.
    const fs::path host = write_fake_host(folder.path(),
                                          R"([{"id":"pid:7","label":"app","exe":"/usr/bin/app","start_time":5,"active":true},)"
                                          R"({"id":"pid:4242","label":"self","exe":"/x","start_time":1,"active":false}])",
                                          "0.2");
    AudioCatalogSources sources;
    sources.list_render_devices = [] { return Result<std::vector<DeviceEntry>, std::string>(std::vector<DeviceEntry>{{"s1", "Speaker", "s1", 48000}}); };
    auto worker = spawn_audio_catalog_worker(host, 4242, sources);
    ASSERT_TRUE(worker.has_value()) << worker.error();

    // A refused request would become 0, which matches none of the expected generations 1, 2 and 3.
    EXPECT_EQ(request_audio_catalog(**worker).value_or(0), 1u);
    EXPECT_EQ(request_audio_catalog(**worker).value_or(0), 2u);
    EXPECT_EQ(request_audio_catalog(**worker).value_or(0), 3u);
    const auto reply = wait_for_reply(**worker);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->generation, 3u);
    ASSERT_TRUE(std::holds_alternative<AudioCatalog>(reply->result)) << std::get<std::string>(reply->result);
    const auto& catalog = std::get<AudioCatalog>(reply->result);
    ASSERT_EQ(catalog.processes.size(), 1u);  // the program's own process is left out
    EXPECT_EQ(catalog.processes[0].id, "pid:7");
    EXPECT_EQ(catalog.processes[0].start_time, std::optional<std::uint64_t>(5));
    EXPECT_EQ(catalog.render_devices.size(), 1u);

    worker->reset();  // joins: no pass is running any more
    // If the worker takes the first request alone, requests 2 and 3 wait during that run and share
    // a second one. If all three are there before it starts, one run is enough.
    EXPECT_LE(run_count(folder.path()), 2u);
    EXPECT_GE(run_count(folder.path()), 1u);
    // The seven characters are the option and its line feed, which shows the host was called with
    // that single argument.
    EXPECT_EQ(read_file(folder.path() / "runs").substr(0, 7), "--list\n");
}

TEST(AudioCatalogWorker, AReplyOverTakenByANewerRequestIsNeverHandedOut) {
    auto gate = std::make_shared<Gate>();
    // The path is not run, because the replaced process step ignores its arguments.
    auto worker = spawn_audio_catalog_worker("unused", 1, gated_sources(gate));
    ASSERT_TRUE(worker.has_value());

    ASSERT_TRUE(request_audio_catalog(**worker).has_value());
    // The first pass must be inside the gate before the second request is made; otherwise one pass
    // could serve both requests and wait_entered(2) would time out.
    gate->wait_entered(1);
    gate->release_one();
    // Whether the pass tagged 1 is dropped by the worker or arrives and is dropped by the
    // collector, a newer request makes it stale.
    ASSERT_TRUE(request_audio_catalog(**worker).has_value());
    gate->wait_entered(2);
    // Pass 2 is still held here, so no reply of generation 2 can exist, and anything handed out
    // would be the stale one.
    EXPECT_FALSE(take_latest_audio_catalog(**worker).has_value());
    gate->release_one();
    const auto reply = wait_for_reply(**worker);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->generation, 2u);
}

TEST(AudioCatalogWorker, AFailingStepBecomesTheRepliesErrorAndTheWorkerGoesOn) {
    AudioCatalogSources sources;
    // Declared before the worker and so destroyed after it; the step below uses this counter by
    // reference from the worker's thread.
    int calls = 0;
    sources.list_capture_devices = [&calls]() -> Result<std::vector<DeviceEntry>, std::string> {
        // Only the first call fails, so the second request shows that an error does not end the
        // worker.
        if (++calls == 1) return fail(std::string("device list failed"));
        return std::vector<DeviceEntry>{};
    };
    sources.list_processes = [](const fs::path&, std::uint32_t) -> Result<std::vector<ProcessRow>, std::string> {
        return std::vector<ProcessRow>{};
    };
    auto worker = spawn_audio_catalog_worker("unused", 1, sources);
    ASSERT_TRUE(worker.has_value());
    ASSERT_TRUE(request_audio_catalog(**worker).has_value());
    auto reply = wait_for_reply(**worker);
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(std::holds_alternative<std::string>(reply->result));
    EXPECT_EQ(std::get<std::string>(reply->result), "device list failed");

    ASSERT_TRUE(request_audio_catalog(**worker).has_value());
    reply = wait_for_reply(**worker);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(std::holds_alternative<AudioCatalog>(reply->result));
}

TEST(AudioCatalogWorker, AStoppedWorkerAnswersRequestsWithClosedAndStillRaisesTheGeneration) {
    auto worker = spawn_audio_catalog_worker("unused", 1, gated_sources(std::make_shared<Gate>()));
    ASSERT_TRUE(worker.has_value());
    (*worker)->stop();
    Result<std::uint64_t, std::string> result = request_audio_catalog(**worker);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Stopping takes effect on the worker's own thread, so requests may still be accepted for a
    // moment. The loop repeats them until one is refused or the time is up.
    while (result && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        result = request_audio_catalog(**worker);
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "audio catalog worker closed");
    // Read after the worker is known to be closed, so the one refused request that follows
    // accounts for the whole difference.
    const std::uint64_t before = (*worker)->generation();
    EXPECT_FALSE(request_audio_catalog(**worker).has_value());
    EXPECT_EQ((*worker)->generation(), before + 1);
}

TEST(OutputDeviceChoices, DefaultEntryNamesTheDefaultSpeakerWhenItIsListed) {
    const std::vector<DeviceEntry> devices = {{"a", "Phones", "a", 48000}, {"b", "Desk", "b", 48000}};
    EXPECT_EQ(output_device_choices(devices, std::string("b")),
              (std::vector<OutputDeviceChoice>{{"default", "系统默认 · Desk"}, {"uid:a", "Phones"}, {"uid:b", "Desk"}}));
    // A default id that is not in the list gets the same label as having no default at all.
    EXPECT_EQ(output_device_choices(devices, std::string("gone"))[0].label, "系统默认（未找到扬声器）");
    EXPECT_EQ(output_device_choices({}, std::nullopt),
              (std::vector<OutputDeviceChoice>{{"default", "系统默认（未找到扬声器）"}}));
}

TEST(OutputDeviceChoices, AStoredSpeakerThatIsGoneIsAppendedOnceAndSelected) {
    // Not const, because looking up a missing speaker adds an entry to this list.
    auto choices = output_device_choices(std::vector<DeviceEntry>{{"a", "Phones", "a", 48000}}, std::nullopt);
    EXPECT_EQ(find_output_device_index(choices, "default"), 0u);
    EXPECT_EQ(find_output_device_index(choices, "uid:a"), 1u);
    // A prefix without an id, like a value without the prefix, falls back to index 0 and adds
    // nothing, so the size is still 2 below.
    EXPECT_EQ(find_output_device_index(choices, "uid:"), 0u);
    EXPECT_EQ(find_output_device_index(choices, "something"), 0u);
    EXPECT_EQ(choices.size(), 2u);
    // The first lookup appends the entry at index 2; the second finds it there, so the size stops
    // at 3.
    EXPECT_EQ(find_output_device_index(choices, "uid:gone"), 2u);
    EXPECT_EQ(find_output_device_index(choices, "uid:gone"), 2u);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[2], (OutputDeviceChoice{"uid:gone", "设备未连接 · gone"}));
}

// A chosen speaker gone from the lists was named by its id where it had been named by its name.
TEST(OutputDeviceChoices, AStoredSpeakerThatIsGoneKeepsTheNameItWasListedUnder) {
    struct Case {
        const char* what;
        OutputDeviceChoice entry;
        OutputDeviceChoice before;
        const char* label;
    };
    // The earlier name is taken over only if both entries have the same value and the new one is
    // labelled as missing. An earlier label that already has the missing prefix is not given a
    // second one.
    const Case cases[] = {
        {"listed before", {"uid:a", "设备未连接 · a"}, {"uid:a", "Phones"}, "设备未连接 · Phones"},
        {"missing before with its name", {"uid:a", "设备未连接 · a"}, {"uid:a", "设备未连接 · Phones"}, "设备未连接 · Phones"},
        {"another device before", {"uid:a", "设备未连接 · a"}, {"uid:b", "Desk"}, "设备未连接 · a"},
        {"listed now", {"uid:a", "Phones 2"}, {"uid:a", "Phones"}, "Phones 2"},
        {"the system default", {"default", "系统默认（未找到扬声器）"}, {"default", "系统默认 · Phones"},
         "系统默认（未找到扬声器）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The function edits its first argument in place, so it works on a copy and the original
        // value stays available for the comparison.
        OutputDeviceChoice entry = c.entry;
        keep_last_output_name(entry, c.before);
        EXPECT_EQ(entry.label, c.label);
        EXPECT_EQ(entry.value, c.entry.value);
    }
}

TEST(OutputDeviceChoices, SelectedDeviceValueOnlyForAnEntryWithAnId) {
    const std::vector<std::optional<std::string>> ids = {std::nullopt, std::string("mic-1")};
    EXPECT_EQ(selected_device_value(ids, 1), std::optional<std::string>("uid:mic-1"));
    EXPECT_EQ(selected_device_value(ids, 0), std::nullopt);
    // Index 2 is one past the end of the two ids and gives no value, just like the entry without
    // an id.
    EXPECT_EQ(selected_device_value(ids, 2), std::nullopt);
}

}  // namespace
}  // namespace orvane::workers
