// The listen-source and microphone choices: which processes become entries, their order and
// labels, and how a stored text finds or adds its entry.
#include "workers/source_choices.hpp"

#include <gtest/gtest.h>

#include "audio_test_support.hpp"

namespace orvane::workers {
namespace {

using audio_sources::MeetingBusSource;
using audio_sources::OffSource;
using audio_sources::RunningAppSource;
using audio_sources::StoppedAppSource;
using audio_sources::SystemSource;

// Passed as the own process number in each list built from rows here. Only the case that checks
// its exclusion has a row with 777; any other row given that number would vanish from the expected
// list.
constexpr std::uint32_t kOwnPid = 777;

// The start value matters only to the test that compares a whole entry, so the others leave it at
// 1. The last field is true for every row made here.
ProcessRow row(std::string id, std::string label, std::string exe, std::optional<std::uint64_t> start = 1) {
    return ProcessRow{std::move(id), std::move(label), std::move(exe), start, true};
}

// Comparing the whole vector of labels checks texts, order and number of entries at once, so an
// extra or misplaced entry fails as well as a wrong label.
std::vector<std::string> labels(const std::vector<AudioSource>& sources) {
    std::vector<std::string> out;
    for (const auto& source : sources) out.push_back(audio_source_label(source));
    return out;
}

// Ids need the exact lower-case prefix "pid:" followed by a number from 1 to 2147483647, the
// largest signed 32-bit value. One more is refused, as are zero, a negative number, an empty or
// non-numeric rest, a trailing space and a bare "42". A leading plus is accepted, and the label
// then shows 42 without it.
TEST(AudioSourceList, EdgeCasesOfTheProcessRows) {
    struct Case {
        const char* name;
        std::vector<ProcessRow> rows;
        bool meeting_bus;
        std::vector<std::string> labels;
    };
    const std::vector<std::string> fixed = {"关闭", "系统声音（所有应用）"};
    // Builds the expected labels in the fixed order: off, the meeting bus if listed, system sound,
    // then applications. The application labels are not sorted here, so each case must write them
    // in the order the list should give.
    auto with = [&](std::vector<std::string> apps, bool bus = false) {
        std::vector<std::string> all = {"关闭"};
        if (bus) all.push_back("会议扬声器 · Hi-Fi Cable（推荐）");
        all.push_back("系统声音（所有应用）");
        all.insert(all.end(), apps.begin(), apps.end());
        return all;
    };
    // Paths are compared ignoring case, and when two rows share one, both are dropped instead of
    // the first being kept: pid 1 and pid 2 both go and only Other (3) remains. In the sorting
    // case Alpha (6) comes before alpha (4) in the rows but after it in the result, so names equal
    // but for case do not keep their input order; here the lower number comes first.
    const Case cases[] = {
        {"no rows, meeting bus listed", {}, true, with({}, true)},
        {"no rows", {}, false, fixed},
        {"a plus sign is a number", {row("pid:+42", "Meet", "/opt/meet/meet")}, false, with({"Meet (42)"})},
        {"malformed ids are left out",
         {row("pid:", "A", "/a"), row("pid:x1", "B", "/b"), row("pid:2147483648", "C", "/c"), row("42", "D", "/d"),
          row("pid:42 ", "E", "/e"), row("pid:-5", "F", "/f"), row("pid:0", "G", "/g"), row("PID:9", "H", "/h"),
          row("pid:2147483647", "I", "/i")},
         false,
         with({"I (2147483647)"})},
        {"the own process is left out", {row("pid:777", "Orvane", "/orvane"), row("pid:9", "Meet", "/meet")}, false,
         with({"Meet (9)"})},
        {"one program in two processes, any case, gives no entry",
         {row("pid:1", "Meet", "/opt/Meet/meet.EXE"), row("pid:2", "Meet", "/opt/meet/MEET.exe"),
          row("pid:3", "Other", "/other")},
         false,
         with({"Other (3)"})},
        {"sorted ignoring case, stably",
         {row("pid:5", "beta", "/b"), row("pid:6", "Alpha", "/a"), row("pid:4", "alpha", "/a2"),
          row("pid:7", "Beta", "/b2")},
         true,
         with({"alpha (4)", "Alpha (6)", "beta (5)", "Beta (7)"}, true)},
        {"upper-case B after lower-case a", {row("pid:1", "Bravo", "/b"), row("pid:2", "alpha", "/a")}, false,
         with({"alpha (2)", "Bravo (1)"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(build_audio_source_list(c.rows, kOwnPid, c.meeting_bus)), c.labels);
    }
}

TEST(AudioSourceList, ApplicationEntriesKeepTheRowsIdentity) {
    const auto sources = build_audio_source_list(
        std::vector<ProcessRow>{row("pid:4242", "Meet", "/opt/meet/meet", 133000000000000000ull)}, kOwnPid, false);
    // An assertion, because the checks below read index 2: off and system sound take 0 and 1, and
    // the application follows.
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[2], (AudioSource{RunningAppSource{133000000000000000ull, "/opt/meet/meet", "Meet", 4242}}));
    // The setting holds only the path, not the process number or start value, so a stored choice
    // can match the same program when it runs again under another number.
    EXPECT_EQ(sources[2].setting_value(), "app:/opt/meet/meet");
}

// A list built without the meeting bus and offered it afterwards is the list built with it.
TEST(AudioSourceList, TheMeetingBusOfferedLaterTakesItsPlaceAfterOff) {
    // Each call makes a new vector with equal contents, so the two lists compared differ only in
    // how the bus got in. Zoom is put before Meet to make the sorting visible.
    const auto rows = [] {
        return std::vector<ProcessRow>{row("pid:20", "Zoom", "/opt/zoom/zoom"), row("pid:10", "Meet", "/opt/meet/meet")};
    };
    auto offered = build_audio_source_list(rows(), kOwnPid, false);
    offer_meeting_bus(offered);
    EXPECT_EQ(offered, build_audio_source_list(rows(), kOwnPid, true));
    EXPECT_EQ(labels(offered), (std::vector<std::string>{"关闭", "会议扬声器 · Hi-Fi Cable（推荐）", "系统声音（所有应用）",
                                                         "Meet (10)", "Zoom (20)"}));
    // Offered twice, it is listed once.
    offer_meeting_bus(offered);
    EXPECT_EQ(offered, build_audio_source_list(rows(), kOwnPid, true));
    // The fallback list, built without any rows, must follow the same rule.
    auto fixed = fallback_audio_source_list(false);
    offer_meeting_bus(fixed);
    EXPECT_EQ(fixed, fallback_audio_source_list(true));
}

// The lookup may append to the list it is given, so index and size are checked together: an
// unchanged size means the entry was found, one more means it was added.
TEST(AudioSourceList, StoredTextsFindOrAddTheirEntry) {
    struct Case {
        const char* stored;
        bool meeting_bus;
        std::size_t index;
        std::string label;  // of the selected entry
        std::size_t size;
    };
    // Without the bus the list is off 0, system sound 1, Meet 2; with it, Meet moves to 3. A path
    // with no running process is appended as a stopped application at 3, making the size 4. A
    // stored "meeting-bus" that is not listed is also appended at the end, not placed after off.
    // Unknown texts, including "app" without its colon and the empty text, add nothing and select
    // index 1, which is the bus when listed and system sound otherwise.
    const Case cases[] = {
        {"system", false, 1, "系统声音（所有应用）", 3},
        {"off", true, 0, "关闭", 4},
        {"app:/opt/meet/meet", false, 2, "Meet (4242)", 3},
        {"app:/opt/zoom/zoom", false, 3, "应用未运行 · /opt/zoom/zoom", 4},
        {"meeting-bus", false, 3, "会议扬声器 · Hi-Fi Cable（推荐）", 4},
        {"meeting-bus", true, 1, "会议扬声器 · Hi-Fi Cable（推荐）", 4},
        {"something else", true, 1, "会议扬声器 · Hi-Fi Cable（推荐）", 4},
        {"something else", false, 1, "系统声音（所有应用）", 3},
        {"app", false, 1, "系统声音（所有应用）", 3},
        {"", false, 1, "系统声音（所有应用）", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Built anew for each case, since an entry appended by one lookup would shift the sizes
        // and indexes of the next.
        auto sources = build_audio_source_list(std::vector<ProcessRow>{row("pid:4242", "Meet", "/opt/meet/meet")}, kOwnPid,
                                               c.meeting_bus);
        const std::size_t index = audio_source_index(sources, c.stored);
        EXPECT_EQ(index, c.index);
        ASSERT_LT(index, sources.size());
        EXPECT_EQ(audio_source_label(sources[index]), c.label);
        EXPECT_EQ(sources.size(), c.size);
    }
    // With no entry at index 1 to fall back on, an unknown text must select 0 and not an index
    // past the end.
    std::vector<AudioSource> only_off{AudioSource{OffSource{}}};
    EXPECT_EQ(audio_source_index(only_off, "nonsense"), 0u);
    auto missing = fallback_audio_source_list(false);
    const std::size_t at = audio_source_index(missing, "app:/opt/zoom/zoom");
    // The added entry gives back the very text it was made from, so saving the selection again
    // does not lose the choice.
    EXPECT_EQ(missing[at].setting_value(), "app:/opt/zoom/zoom");
}

// The flag decides the result for the meeting bus, which is tried with both values. Off and a
// stopped application are refused even with true, while system sound and a running application are
// accepted with false.
TEST(AudioSourceList, WhichSourcesCanCapture) {
    EXPECT_TRUE(audio_source_can_capture(AudioSource{SystemSource{}}, false));
    EXPECT_TRUE(audio_source_can_capture(AudioSource{RunningAppSource{}}, false));
    EXPECT_TRUE(audio_source_can_capture(AudioSource{MeetingBusSource{}}, true));
    EXPECT_FALSE(audio_source_can_capture(AudioSource{MeetingBusSource{}}, false));
    EXPECT_FALSE(audio_source_can_capture(AudioSource{OffSource{}}, true));
    EXPECT_FALSE(audio_source_can_capture(AudioSource{StoppedAppSource{"/x"}}, true));
}

TEST(MicrophoneChoices, KeysLabelsAndStoredTexts) {
    using S = CaptureSourceSelector;
    // Two devices share the name Headset, so only their uids tell them apart; the lookups by name
    // below depend on this.
    const std::vector<DeviceEntry> devices = {{"mic-a", "USB Mic", "mic-a", 48000},
                                              {"mic-b", "Headset", "mic-b", 48000},
                                              {"mic-c", "Headset", "mic-c", 48000}};
    const auto base = capture_source_options(devices);
    ASSERT_TRUE(base);
    // Off comes first and the devices follow in their given order, so a device's index is its
    // position plus one.
    ASSERT_EQ(base->size(), 4u);
    EXPECT_EQ(capture_source_key((*base)[1]), "uid:mic-a");
    EXPECT_EQ(capture_source_label((*base)[1]), "USB Mic");
    EXPECT_EQ(capture_source_uid_key((*base)[1]), "uid:mic-a");
    EXPECT_EQ(capture_source_uid_key((*base)[0]), std::nullopt);
    EXPECT_EQ(capture_source_label(S{S::Off{}}), "关闭");
    EXPECT_EQ(capture_source_key(S{S::MissingDevice{"Old"}}), "device:Old");

    struct Case {
        const char* stored;
        std::optional<std::string> default_uid;
        std::size_t index;
        std::string label;
    };
    // A default that is absent or not listed falls back to off, while a chosen uid that is not
    // listed is appended at 4 as a disconnected device, so the choice stays visible. A stored name
    // selects a device only if exactly one bears it: USB Mic gives 1, but Headset fits both mic-b
    // and mic-c and is appended as missing instead of picking one.
    const Case cases[] = {
        {"default", std::string("mic-b"), 2, "Headset"},
        {"default", std::nullopt, 0, "关闭"},
        {"default", std::string("gone"), 0, "关闭"},
        {"off", std::string("mic-b"), 0, "关闭"},
        {"uid:mic-c", std::nullopt, 3, "Headset"},
        {"uid:gone", std::nullopt, 4, "设备未连接 · gone"},
        {"device:USB Mic", std::nullopt, 1, "USB Mic"},
        {"device:Headset", std::nullopt, 4, "设备未连接 · Headset"},
        {"device:Nothing", std::nullopt, 4, "设备未连接 · Nothing"},
        {"anything", std::nullopt, 0, "关闭"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A copy, because a missing device is appended to the list and must not be seen by the
        // next case.
        auto sources = *base;
        const std::size_t index = capture_source_index(sources, c.stored, c.default_uid);
        EXPECT_EQ(index, c.index);
        ASSERT_LT(index, sources.size());
        EXPECT_EQ(capture_source_label(sources[index]), c.label);
    }
    // The default device is asked for only when the stored text is "default".
    int asked = 0;
    auto sources = *base;
    const auto lookup = [&]() -> std::optional<std::string> {
        ++asked;
        return "mic-a";
    };
    EXPECT_EQ(capture_source_index_with_default(sources, "uid:mic-b", lookup), 2u);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(capture_source_index_with_default(sources, "default", lookup), 1u);
    EXPECT_EQ(asked, 1);
}

// A chosen microphone gone from the lists was named by its id where it had been named by its name;
// its key stays, so the lists of its return find it again.
TEST(MicrophoneChoices, AChosenMicrophoneThatIsGoneKeepsTheNameItWasListedUnder) {
    using S = CaptureSourceSelector;
    struct Case {
        const char* what;
        S before;
        std::string label;
    };
    // The earlier name is taken over only when the earlier entry has the same uid and carries a
    // name, whether it was listed or already missing. Otherwise the uid stands in for the name, so
    // Headset from mic-b is never shown for mic-a.
    const Case cases[] = {
        {"listed before", S{S::Device{"mic-a", "USB Mic"}}, "设备未连接 · USB Mic"},
        {"missing before with its name", S{S::MissingUid{"mic-a", "USB Mic"}}, "设备未连接 · USB Mic"},
        {"missing before without one", S{S::MissingUid{"mic-a"}}, "设备未连接 · mic-a"},
        {"another device before", S{S::Device{"mic-b", "Headset"}}, "设备未连接 · mic-a"},
        {"off before", S{S::Off{}}, "设备未连接 · mic-a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S entry{S::MissingUid{"mic-a"}};
        keep_last_microphone_name(entry, c.before);
        EXPECT_EQ(capture_source_label(entry), c.label);
        // Only the label may change; the key must stay the same in every case, since the stored
        // choice is matched by it.
        EXPECT_EQ(capture_source_key(entry), "uid:mic-a");
    }
    // A device the list holds keeps its own name.
    S listed{S::Device{"mic-a", "USB Mic 2"}};
    keep_last_microphone_name(listed, S{S::Device{"mic-a", "USB Mic"}});
    EXPECT_EQ(capture_source_label(listed), "USB Mic 2");
}

// The plain function passes the failure on, while the other turns it into a usable list with off
// alone and reports the error text on stderr.
TEST(MicrophoneChoices, ListingErrorOffersOnlyOff) {
    const Result<std::vector<DeviceEntry>, std::string> failed = fail(std::string("audio controller closed"));
    EXPECT_FALSE(capture_source_options(failed));
    test::StderrCapture err;
    const auto sources = capture_source_options_or_off(failed);
    // Stderr is given back before the expectations run, so the captured text holds only what the
    // call wrote.
    err.restore();
    EXPECT_EQ(sources, std::vector<CaptureSourceSelector>{CaptureSourceSelector{CaptureSourceSelector::Off{}}});
    EXPECT_EQ(err.text(), "ORVANE_DEVICES audio controller closed\n");
}

}  // namespace
}  // namespace orvane::workers
