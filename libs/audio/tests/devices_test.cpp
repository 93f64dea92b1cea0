/*
 * Checks how a device selector becomes an open stream or an error text, and which devices a
 * listing shows. Tests load a made-up table into the in-memory library with set_devices and then
 * go through the controller, so enumeration, matching, rate checks and error wording run together.
 * The table is set per direction, and a direction left untouched keeps the fixture's own devices.
 * The last test needs no controller and calls the text helpers directly.
 */
#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "devices.hpp"
#include "orvane/core/quoted_text.hpp"

namespace orvane {
namespace {

using test::device;
using test::MemoryControllerTest;
using test::StderrCapture;

class DeviceSelection : public MemoryControllerTest {};

// Ids and names are matched exactly: "twin" does not find "Twin". A name held by two devices is
// refused, while the id of one of them still opens.
TEST_F(DeviceSelection, OpensResolveTheSelectorOrSayWhyNot) {
    MemoryDevice unplugged = device("dock", "Dock");
    unplugged.state = DeviceState::Unplugged;
    // Has an ordinary id, so the lookup succeeds and the refusal must come from the
    // default_sentinel flag.
    MemoryDevice sentinel = device("system-default", "System default");
    sentinel.default_sentinel = true;
    // The rate limits are inclusive, so the table has a device on each limit and one just past it:
    // 8000 and 768000 open, 7999 and 768001 are refused.
    audio->set_devices(StreamDirection::Output,
                       {device("left", "Twin"), device("right", "Twin"), unplugged, sentinel,
                        device("at-8000", "Low", 2, 8000), device("at-7999", "Too low", 2, 7999),
                        device("at-768000", "High", 2, 768000), device("at-768001", "Too high", 2, 768001)});
    struct Case {
        DeviceSelector selector;
        const char* error;  // nullptr: opens
    };
    const Case cases[] = {
        {DeviceSelector::id("nope"), "selected device unavailable: Id(\"nope\")"},
        {DeviceSelector::name("Twin"), "ambiguous device selection: Name(\"Twin\"); choose a stable device id"},
        {DeviceSelector::id("left"), nullptr},
        {DeviceSelector::name("twin"), "selected device unavailable: Name(\"twin\")"},
        {DeviceSelector::id("dock"), nullptr},  // the open does not filter by state
        {DeviceSelector::id("system-default"), "explicit device resolved to default-device sentinel"},
        {DeviceSelector::id("at-8000"), nullptr},
        {DeviceSelector::id("at-7999"), "unsupported device rate 7999"},
        {DeviceSelector::id("at-768000"), nullptr},
        {DeviceSelector::id("at-768001"), "unsupported device rate 768001"},
        {DeviceSelector::name("say \"hi\"\\\n"), "selected device unavailable: Name(\"say \\\"hi\\\"\\\\\\n\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector.debug());
        auto opened = controller->open_output_stream_default(c.selector, PlaybackQueue::create(10));
        if (c.error == nullptr) {
            ASSERT_TRUE(opened) << opened.error().display();
            // Works because the cases that open select by id; the text of a name selector would
            // not be a device id.
            EXPECT_EQ(audio->last_stream()->device_id(), c.selector.text);
        } else {
            ASSERT_FALSE(opened);
            EXPECT_EQ(opened.error().display(), c.error);
        }
    }
}

// Unlike an open by id, a listing drops disabled and unplugged devices. The two that remain keep
// their order in the table.
TEST_F(DeviceSelection, TheListShowsEnabledDevicesInLibraryOrder) {
    MemoryDevice disabled = device("off", "Off");
    disabled.state = DeviceState::Disabled;
    MemoryDevice unplugged = device("dock", "Dock");
    unplugged.state = DeviceState::Unplugged;
    MemoryDevice preferred = device("main", "Main", 6, 44100);
    preferred.preferred = true;
    MemoryDevice unnamed = device("bare", "");
    // A device without a name is listed under an empty one, where a missing id would have it
    // skipped.
    unnamed.name.reset();
    audio->set_devices(StreamDirection::Output, {disabled, preferred, unplugged, unnamed});
    auto devices = controller->list_devices(StreamDirection::Output);
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_EQ((*devices)[0], (AudioDevice{"main", "Main", 44100, 6, StreamDirection::Output, true}));
    // 48000 Hz and 2 channels are what the device helper fills in when a test gives just id and
    // name.
    EXPECT_EQ((*devices)[1], (AudioDevice{"bare", "", 48000, 2, StreamDirection::Output, false}));

    // set_devices touched the output side alone, so the fixture's single input is still there.
    auto inputs = controller->list_devices(StreamDirection::Input);
    ASSERT_TRUE(inputs);
    ASSERT_EQ(inputs->size(), 1u);
    EXPECT_EQ((*inputs)[0].direction, StreamDirection::Input);
}

// One device without an id, or one reporting more than 65535 channels, used to make every
// list and open of its direction fail.
TEST_F(DeviceSelection, AnUnusableDeviceIsSkippedAndReportedOnce) {
    // An empty id and an absent one count alike: both are reported as no-stable-identifier.
    MemoryDevice no_id = device("", "Ghost");
    MemoryDevice missing_id = device("x", "Phantom");
    missing_id.id.reset();
    // 65535 is the largest value 16 bits can hold, so 65536 is the first width to be skipped and
    // 65535 must be listed unchanged.
    MemoryDevice too_wide = device("wide", "Wide", 65536);
    MemoryDevice widest = device("widest", "Widest", 65535);
    // One controller serves both rounds and the ids repeat, yet the second direction must log its
    // own lines: a report for output does not silence the one for input.
    for (const StreamDirection direction : {StreamDirection::Output, StreamDirection::Input}) {
        SCOPED_TRACE(direction_name(direction));
        audio->set_devices(direction, {no_id, device("speakers", "Speakers"), missing_id, too_wide, widest});
        StderrCapture err;
        auto first = direction == StreamDirection::Output ? open_output("speakers", PlaybackQueue::create(10))
                                                          : open_input("speakers");
        ASSERT_TRUE(first) << first.error().display();
        auto list = controller->list_devices(direction);
        ASSERT_TRUE(list) << list.error().display();
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ(list->front().id, "speakers");
        EXPECT_EQ(list->back().channels, 65535u);
        // One more enumeration, which must not report the same devices again.
        EXPECT_TRUE(controller->list_devices(direction));
        if (direction == StreamDirection::Output) {
            // A skipped device cannot be chosen by name or by id; it reads as unavailable.
            for (const DeviceSelector& selector : {DeviceSelector::name("Ghost"), DeviceSelector::id("wide")}) {
                auto refused = controller->open_output_stream_default(selector, PlaybackQueue::create(10));
                ASSERT_FALSE(refused);
                EXPECT_EQ(refused.error().display(), "selected device unavailable: " + selector.debug());
            }
        }
        err.restore();

        const std::string text = err.text();
        const std::string dir(direction_name(direction));
        for (const std::string& line :
             {"ORVANE_AUDIO skipped_device direction=" + dir + " name=\"Ghost\" reason=no-stable-identifier\n",
              "ORVANE_AUDIO skipped_device direction=" + dir + " name=\"Phantom\" reason=no-stable-identifier\n",
              "ORVANE_AUDIO skipped_device direction=" + dir + " name=\"Wide\" reason=invalid-channel-count\n"}) {
            EXPECT_NE(text.find(line), std::string::npos) << text;
            // First and last match at the same position means the line occurs exactly once.
            EXPECT_EQ(text.find(line), text.rfind(line)) << "logged once: " << line;
        }
    }
}

// A device that reports rate 0 takes the library's preferred rate. Handle, device, stream
// parameters and queue must agree on it, since the queue works out its fill limit and queued time
// from the rate.
TEST_F(DeviceSelection, AZeroRateOpensAtThePreferredRate) {
    audio->set_devices(StreamDirection::Output, {device("speakers", "Speakers", 2, 0)});
    audio->set_preferred_rate(44100u);
    auto queue = PlaybackQueue::create(10);
    auto handle = open_output("speakers", queue);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->rate(), 44100u);
    EXPECT_EQ(handle->device().rate, 44100u);
    EXPECT_EQ(audio->last_stream()->params().rate, 44100u);
    EXPECT_EQ(queue->output_format()->rate, 44100u);

    // If the preferred rate cannot be read either, the open fails. Code -4 is cubeb's
    // not-supported error.
    audio->set_preferred_rate(fail(LibraryCode{-4}));
    auto refused = open_output("speakers", queue);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "device client rate unavailable: NotSupported");
}

// Listing and opening both enumerate, so one failing enumeration shows the same error through
// either path.
TEST_F(DeviceSelection, LibraryFailuresAreNamed) {
    audio->fail_enumerate(StreamDirection::Input, -1);
    EXPECT_EQ(controller->list_devices(StreamDirection::Input).error().display(), "cubeb enumerate: Error");
    EXPECT_EQ(open_input("mic").error().display(), "cubeb enumerate: Error");
    audio->fail_enumerate(StreamDirection::Input, -77);
    EXPECT_EQ(open_input("mic").error().display(), "cubeb enumerate: Error") << "unknown codes read as Error";
    EXPECT_TRUE(controller->list_devices(StreamDirection::Output));
}

TEST(DeviceText, InvalidUtf8IsReplacedAndIdsAreQuotedInMessages) {
    EXPECT_EQ(audio_detail::utf8_lossy("ok \xE2\x82\xAC"), "ok \xE2\x82\xAC");
    // The literal is split because a hex escape takes in the hex digits that follow it, so the b
    // would become part of the escape. The expected bytes EF BF BD are U+FFFD in UTF-8.
    EXPECT_EQ(audio_detail::utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(audio_detail::utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD") << "a truncated sequence is one replacement";
    // ED A0 80 would encode U+D800. A0 may not follow ED, so the three bytes are replaced one by
    // one, whereas E2 82 above is a valid beginning and counts once.
    EXPECT_EQ(audio_detail::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "no surrogates";
    // Tab has a short escape; the control byte 01 has none and is written as a braced code point.
    EXPECT_EQ(quoted_text("tab\there\x01"), "\"tab\\there\\u{1}\"");
    EXPECT_EQ(DeviceSelector::id("a\"b").debug(), "Id(\"a\\\"b\")");
}

}  // namespace
}  // namespace orvane
