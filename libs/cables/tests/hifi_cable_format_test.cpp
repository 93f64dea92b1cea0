// The Hi-Fi Cable format: candidate choice, writes, verification and restoration on the
// in-memory format layer, then a real format change on a private sound server.
#include <gtest/gtest.h>

#include <deque>

#include "cables_test_support.hpp"
#include "orvane/cables/hifi_cable_format.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane {
namespace {

using platform::FormatPolicyError;
using platform::MemoryEndpointFormatPolicy;
using platform::WaveFormat;

// The two ends of the Listen cable. The tests rely on their order: the render end is endpoint 0
// and is written first, the capture end is endpoint 1.
constexpr char kRender[] = "OrvaneMeetingBus";
constexpr char kCapture[] = "OrvaneMeetingBus.capture";

AudioDeviceInfo endpoint(std::string id, StreamDirection direction, std::uint32_t rate, std::uint16_t channels = 2) {
    return AudioDeviceInfo{std::move(id), "", rate, channels, direction, false};
}

// Only the Hi-Fi Cable's two rates and its status vary; the other cable is ready at 48000 Hz
// throughout. The render rate is the first argument although the capture end comes earlier in the
// endpoint list.
AudioDriverDetection detection(std::uint32_t render_rate, std::uint32_t capture_rate,
                               CableDriverStatus hifi = CableDriverStatus::ready()) {
    AudioDriverDetection d;
    d.routes = {"OrvaneVirtualMic", "OrvaneVirtualMic.capture", kRender, kCapture};
    d.endpoints = {endpoint("OrvaneVirtualMic.capture", StreamDirection::Input, 48000),
                   endpoint(kCapture, StreamDirection::Input, capture_rate),
                   endpoint("OrvaneVirtualMic", StreamDirection::Output, 48000),
                   endpoint(kRender, StreamDirection::Output, render_rate)};
    d.vb_cable = CableDriverStatus::ready();
    d.hifi_cable = std::move(hifi);
    return d;
}

CableDriverStatus rates_differ() { return CableDriverStatus::needs_attention("rates differ"); }

WaveFormat pcm(std::uint32_t rate, std::uint16_t bits = 16, std::uint16_t channels = 2) {
    return WaveFormat::plain(platform::kWaveFormatPcm, channels, rate, bits);
}

// A WAVEFORMATEXTENSIBLE record: the header with cbSize 22 and 22 extension bytes.
WaveFormat extensible(std::uint32_t rate) {
    // Starts from the 18-byte plain header, whose rate and byte rate are already right for 32-bit
    // stereo, and then patches the fields that differ.
    auto header = pcm(rate, 32).record();
    // Bytes 16 and 17 are the little-endian cbSize. It has to match the 22 bytes added by the
    // resize, for a record of 40 bytes.
    header[16] = 22;
    header.resize(18 + 22, 0);
    // The tag is little-endian, so FE FF reads as 0xFFFE, the extensible format tag, in place of
    // the plain PCM one.
    header[0] = 0xFE;
    header[1] = 0xFF;
    // 24 valid bits in a 32-bit container: a detail that a plain header cannot carry, so a
    // candidate that lost its extension would compare unequal.
    header[18] = 24;  // valid bits
    header[20] = 3;   // channel mask
    header[24] = 0xAB;  // the subformat's first byte
    return WaveFormat::from_record(header);
}

// Runs apply_hifi_cable_format with each outside step replaced: detection from a queue, formats
// from an in-memory policy, an engine check that can be made to fail, and a pause that does not
// wait. The members are public because the case tables reach them through a HifiFormat reference,
// which protected access would not allow.
class HifiFormat : public ::testing::Test {
public:
    // Tests with several cases call this again between them, so it has to reset all the state: a
    // refusal, hook or count left over from one case would change the next. New fixture members
    // need a reset here too.
    void SetUp() override {
        detected.clear();
        detections = 0;
        policies_made = 0;
        engine_checks.clear();
        engine_error.reset();
        paused = std::chrono::milliseconds(0);
        policy = std::make_shared<MemoryEndpointFormatPolicy>();
        deps.detect = [this]() -> Result<AudioDriverDetection, std::string> {
            ++detections;
            // A run that detects with nothing queued gets an error instead of reading the front of
            // an empty deque.
            if (detected.empty()) return fail(std::string("no detection left"));
            auto next = std::move(detected.front());
            if (detected.size() > 1) detected.pop_front();
            return next;
        };
        // The run takes ownership of the policy it is given and may destroy it before returning.
        // The forwarding object lets it do so while the test keeps the double and can still
        // inspect its writes.
        deps.make_policy = [this] {
            ++policies_made;
            // The run gets its own object that forwards to the shared double.
            struct Forward final : platform::EndpointFormatPolicy {
                std::shared_ptr<MemoryEndpointFormatPolicy> to;
                Status<FormatPolicyError> connect() override { return to->connect(); }
                Status<FormatPolicyError> activate(std::string_view id) override { return to->activate(id); }
                Result<WaveFormat, FormatPolicyError> device_format(std::string_view id) override {
                    return to->device_format(id);
                }
                Result<WaveFormat, FormatPolicyError> mix_format(std::string_view id) override { return to->mix_format(id); }
                bool supports_exclusive(std::string_view id, const WaveFormat& f) override {
                    return to->supports_exclusive(id, f);
                }
                Status<FormatPolicyError> set_device_format(std::string_view id, const WaveFormat& e,
                                                            const WaveFormat& m) override {
                    return to->set_device_format(id, e, m);
                }
            };
            auto forward = std::make_unique<Forward>();
            forward->to = policy;
            return std::unique_ptr<platform::EndpointFormatPolicy>(std::move(forward));
        };
        deps.engine_check = [this](platform::EndpointFormatPolicy&, std::string_view render,
                                   std::string_view capture) -> Status<std::string> {
            // Records which pair was checked before deciding the outcome, so a failing check is
            // listed as well.
            engine_checks.emplace_back(std::string(render) + "+" + std::string(capture));
            if (engine_error) return fail(*engine_error);
            return {};
        };
        // Adds up the requested time without sleeping, which keeps the tests fast and lets them
        // assert the total wait.
        deps.pause = [this](std::chrono::milliseconds time) { paused += time; };
    }

    void set_formats(WaveFormat render, WaveFormat capture) {
        // The same format is given twice, so both of the endpoint's formats, its own and the mix
        // format, start out equal.
        policy->set_endpoint(kRender, render, render);
        policy->set_endpoint(kCapture, capture, capture);
    }

    // The endpoints in the order in which they were written. A write that the double fails leaves
    // no entry, which the expected lists below depend on.
    std::vector<std::string> written_ids() const {
        std::vector<std::string> out;
        for (const auto& write : policy->writes()) out.push_back(write.endpoint_id);
        return out;
    }

    std::shared_ptr<MemoryEndpointFormatPolicy> policy;
    HifiFormatDeps deps;
    std::deque<AudioDriverDetection> detected;
    int detections = 0;
    int policies_made = 0;
    std::vector<std::string> engine_checks;
    std::optional<std::string> engine_error;
    std::chrono::milliseconds paused{0};
};

TEST_F(HifiFormat, AReadyCableAt48kOnlyRunsTheEngineCheck) {
    detected = {detection(48000, 48000)};
    set_formats(pcm(48000), pcm(48000));
    auto result = apply_hifi_cable_format(std::nullopt, deps);
    ASSERT_TRUE(result) << result.error();
    // A cable found ready is not detected a second time, and no format is tried or written, so
    // there is nothing to wait for either.
    EXPECT_EQ(detections, 1);
    EXPECT_EQ(engine_checks, std::vector<std::string>{"OrvaneMeetingBus+OrvaneMeetingBus.capture"});
    EXPECT_TRUE(policy->writes().empty());
    EXPECT_EQ(policy->exclusive_queries(), 0);
    EXPECT_EQ(paused.count(), 0);
}

TEST_F(HifiFormat, DifferingRatesWithFormatsAlreadyAt48kLetTheVerificationDecide) {
    // The first detection reports 44100 Hz for the capture end, but both formats read 48000 Hz.
    // There is nothing to write, so a second detection decides, and here it finds the cable ready.
    detected = {detection(48000, 44100, rates_differ()), detection(48000, 48000)};
    set_formats(pcm(48000), pcm(48000));
    auto result = apply_hifi_cable_format(std::nullopt, deps);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->hifi_cable.is_ready());
    EXPECT_TRUE(policy->writes().empty());
    EXPECT_EQ(detections, 2);

    detected = {detection(48000, 44100, rates_differ())};
    auto still = apply_hifi_cable_format(std::nullopt, deps);
    ASSERT_FALSE(still);
    EXPECT_EQ(still.error(), kHifiChangedDuringSetupText);
    EXPECT_TRUE(policy->writes().empty());
}

TEST_F(HifiFormat, CandidateChoice) {
    struct Case {
        const char* name;
        WaveFormat render;
        // Refusals are set on the capture end alone. The render end accepts each candidate, so a
        // case shows that one end's refusal is enough to move on to the next.
        std::vector<WaveFormat> refused_by_capture;
        std::optional<WaveFormat> expected;  // none: no common format
    };
    // The order is the render end's own format at 48000 Hz, then 16, 24 and 32-bit PCM. When the
    // render end is already 16-bit PCM, its own format and the 16-bit candidate are the same:
    // refusing pcm(48000, 16) rules out both, and 24-bit is chosen.
    const Case cases[] = {
        {"the render end's own format, extension included, comes first", extensible(44100), {}, extensible(48000)},
        {"16-bit PCM before 24 and 32", extensible(44100), {extensible(48000)}, pcm(48000, 16)},
        {"24-bit PCM next", pcm(44100, 16), {pcm(48000, 16)}, pcm(48000, 24)},
        {"32-bit PCM last", pcm(44100, 16), {pcm(48000, 16), pcm(48000, 24)}, pcm(48000, 32)},
        {"nothing common", pcm(44100, 16), {pcm(48000, 16), pcm(48000, 24), pcm(48000, 32)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The first detection starts the change and the second answers the verification after the
        // writes.
        detected = {detection(44100, 44100, rates_differ()), detection(48000, 48000)};
        set_formats(c.render, pcm(44100));
        for (const auto& refused : c.refused_by_capture) policy->refuse(kCapture, refused);
        auto result = apply_hifi_cable_format(std::nullopt, deps);
        if (!c.expected) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), kNoCommonFormatText);
            // All candidates are tried before the first write, so a cable without a common format
            // is left as it was.
            EXPECT_TRUE(policy->writes().empty());
            continue;
        }
        ASSERT_TRUE(result) << result.error();
        const auto writes = policy->writes();
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].endpoint_id, kRender);
        EXPECT_EQ(writes[1].endpoint_id, kCapture);
        for (const auto& write : writes) {
            EXPECT_EQ(write.endpoint_format, *c.expected) << write.endpoint_format.describe();
            EXPECT_EQ(write.mix_format.samples_per_sec(), 48000u);
        }
        // The mix format keeps its own layout: only the rate and byte rate change.
        EXPECT_EQ(writes[0].mix_format.cb_size(), c.render.cb_size());
        // The total of all pauses in a successful run that wrote formats; a run without writes
        // does not pause.
        EXPECT_EQ(paused, std::chrono::milliseconds(250));
    }
}

TEST_F(HifiFormat, FailuresBeforeAnyWrite) {
    struct Case {
        const char* name;
        std::function<void(HifiFormat&)> arrange;
        std::optional<WindowsAudioRoutes> expected_routes;
        std::string error;
        // How many policies the run made: 0 when the routes or endpoints already rule the change
        // out, 1 when the failure comes from the format layer or from a format it read.
        int policies;
    };
    // Differs from the detected routes in the Hi-Fi pair only, so that pair alone causes the
    // refusal.
    const WindowsAudioRoutes other{"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "Other", "Other.capture"};
    const Case cases[] = {
        {"another Hi-Fi Cable was selected", [](HifiFormat&) {}, other, kSelectedHifiChangedText, 0},
        {"the Listen ends are missing",
         [](HifiFormat& t) {
             auto d = detection(48000, 44100, CableDriverStatus::not_ready());
             d.routes.listen_capture_id.clear();
             t.detected = {d};
         },
         std::nullopt, kHifiEndpointsNotReadyText, 0},
        {"a mono end",
         [](HifiFormat& t) { t.set_formats(pcm(44100), pcm(44100, 16, 1)); }, std::nullopt, kHifiNotStereoText, 1},
        {"the layer is unavailable",
         [](HifiFormat& t) { t.policy->fail_connect(FormatPolicyError{0x88890010, "no server"}); }, std::nullopt,
         "Automatic audio configuration is unavailable: no server (0x88890010)", 1},
        {"a format cannot be read",
         [](HifiFormat& t) { t.policy->fail_reads(kCapture, 1, FormatPolicyError{0x80070490, "gone"}); }, std::nullopt,
         "Read audio format: HRESULT(0x80070490)", 1},
        {"an end cannot be activated",
         [](HifiFormat& t) { t.policy->fail_activate(kCapture, FormatPolicyError{0x80070490, "Element not found"}); },
         std::nullopt, "Element not found (0x80070490)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The default state needs a change, since the capture end is at 44100 Hz. Without the
        // failure that a case arranges, the run would go on to write.
        detected = {detection(48000, 44100, rates_differ())};
        set_formats(pcm(48000), pcm(44100));
        // Comes after the defaults so that a case can overwrite the queued detection or the
        // formats, and after SetUp, which replaces the policy that the failures are set on.
        c.arrange(*this);
        auto result = apply_hifi_cable_format(c.expected_routes, deps);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(policy->writes().empty());
        EXPECT_EQ(policies_made, c.policies);
    }
}

TEST_F(HifiFormat, AFailedSecondWriteRestoresBothEndsLaterOneFirst) {
    detected = {detection(44100, 44100, rates_differ())};
    set_formats(pcm(44100), pcm(44100));
    // The count of 1 uses up the failure on the first capture write, so the write that restores
    // the same end succeeds.
    policy->fail_writes(kCapture, 1, FormatPolicyError{0x88890008, "The requested format is not supported"});
    auto result = apply_hifi_cable_format(std::nullopt, deps);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Set audio format: The requested format is not supported (0x88890008)");
    // The render end's new format, then the capture end and the render end put back.
    EXPECT_EQ(written_ids(), (std::vector<std::string>{kRender, kCapture, kRender}));
    EXPECT_EQ(policy->current_device_format(kRender), pcm(44100));
    EXPECT_EQ(policy->current_device_format(kCapture), pcm(44100));
    // A failed write goes straight to the restoration; the engine is not checked on a half-changed
    // cable.
    EXPECT_TRUE(engine_checks.empty());
}

TEST_F(HifiFormat, AFailedVerificationRestoresAndReportsRestorationFailures) {
    detected = {detection(44100, 44100, rates_differ())};
    set_formats(pcm(44100), pcm(44100));
    // Spelled out here and compared with the constant below, so a change to the constant's wording
    // is noticed.
    engine_error = "Audio engine format did not update to stereo 48 kHz";
    auto result = apply_hifi_cable_format(std::nullopt, deps);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kEngineFormatText);
    // Two writes of the new format, render then capture, followed by two that put the old ones
    // back in reverse order.
    EXPECT_EQ(written_ids(), (std::vector<std::string>{kRender, kCapture, kCapture, kRender}));
    EXPECT_EQ(policy->current_device_format(kCapture), pcm(44100));

    // The capture end cannot be put back; the render end still is.
    SetUp();
    detected = {detection(44100, 44100, rates_differ())};
    set_formats(pcm(44100), pcm(44100));
    engine_error = kEngineFormatText;
    // The first capture write must succeed for the verification to run: fail only the restore.
    policy->on_write([this, armed = false](const MemoryEndpointFormatPolicy::Write& write) mutable {
        if (write.endpoint_id == kCapture && !armed) {
            // The hook runs on each write, so the flag limits it to the first capture write.
            // Arming the failure from inside the hook leaves that write alone and hits the next
            // one to the same end, the restoring one.
            armed = true;
            policy->fail_writes(kCapture, 1, FormatPolicyError{0x80004005, "busy"});
        }
    });
    auto failed = apply_hifi_cable_format(std::nullopt, deps);
    ASSERT_FALSE(failed);
    // The cause of the failure stays first and the restoration failure is appended. Endpoint 1 is
    // the capture end, counted from 0 in writing order.
    EXPECT_EQ(failed.error(), std::string(kEngineFormatText) +
                                  "; restoration failed for endpoint 1: Set audio format: busy (0x80004005)");
    // The failed restoring write of the capture end is missing from the list, and the render end
    // is still put back after it.
    EXPECT_EQ(written_ids(), (std::vector<std::string>{kRender, kCapture, kRender}));
    EXPECT_EQ(policy->current_device_format(kRender), pcm(44100));

    // A driver that ignores the restoring write: the readback differs.
    SetUp();
    // SetUp has cleared the engine error, so this run fails on its second detection, which still
    // reports the differing rates. That is why the message starts with the text about a changed
    // cable.
    detected = {detection(44100, 44100, rates_differ()), detection(44100, 44100, rates_differ())};
    set_formats(pcm(44100), pcm(44100));
    policy->on_write([this, armed = false](const MemoryEndpointFormatPolicy::Write& write) mutable {
        if (write.endpoint_id == kCapture && !armed) {
            armed = true;
            // From here on a write to the capture end reports success without taking effect. Only
            // reading the format back can show that the end is not at its original 44100 Hz.
            policy->ignore_writes(kCapture);
        }
    });
    auto differs = apply_hifi_cable_format(std::nullopt, deps);
    ASSERT_FALSE(differs);
    EXPECT_EQ(differs.error(), std::string(kHifiChangedDuringSetupText) +
                                   "; restoration failed for endpoint 1: " + kOriginalReadbackText);
}

// The real layer: the capture end runs 44100 Hz and is reloaded at 48000 Hz with its name,
// description and properties unchanged.
class PulseHifiFormat : public test::PulseLayerTest {};

TEST_F(PulseHifiFormat, TheCaptureEndAt44100HzIsReloadedAt48000Hz) {
    ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::speak()));
    auto listen = fakes::CableSpec::listen();
    // Just the capture end is moved off 48000 Hz, so the run has a real change to make on the
    // server.
    listen.capture_rate = 44100;
    ASSERT_TRUE(daemon->add_cable(listen));
    // Taken before the run, because the reload replaces the end and its old description and
    // properties could not be read afterwards.
    const auto before_render = daemon->end(kRender);
    const auto before_capture = daemon->end(kCapture);
    ASSERT_TRUE(before_render && before_capture);
    ASSERT_EQ(before_capture->rate, 44100u);

    // Called without the test's dependencies, so detection, format changes, engine check and pause
    // are the real ones.
    auto result = apply_hifi_cable_format(std::nullopt);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->hifi_cable.is_ready()) << result->hifi_cable.describe();

    const auto after_render = daemon->end(kRender);
    const auto after_capture = daemon->end(kCapture);
    ASSERT_TRUE(after_render && after_capture);
    EXPECT_EQ(after_render->rate, 48000u);
    EXPECT_EQ(after_capture->rate, 48000u);
    EXPECT_EQ(after_capture->channels, 2u);
    EXPECT_EQ(after_render->description, before_render->description);
    EXPECT_EQ(after_capture->description, before_capture->description);
    // A reload creates the end anew, so these properties survive only if they are passed on to the
    // new one.
    for (const char* key : {"orvane.hardware_id", "orvane.driver_node", "device.form_factor"}) {
        EXPECT_EQ(after_render->property(key), before_render->property(key)) << key;
        EXPECT_EQ(after_capture->property(key), before_capture->property(key)) << key;
    }
}

TEST_F(PulseHifiFormat, ReloadingTheRenderEndBringsItsCaptureEndBack) {
    ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::listen()));
    auto policy = platform::system_endpoint_format_policy();
    ASSERT_TRUE(policy->connect());
    const auto s16 = policy->device_format(kRender);
    ASSERT_TRUE(s16) << s16.error().display();
    EXPECT_EQ(*s16, pcm(48000, 16));
    const auto float32 = WaveFormat::plain(platform::kWaveFormatIeeeFloat, 2, 48000, 32);
    EXPECT_TRUE(policy->supports_exclusive(kRender, float32));
    // The layer on the sound server accepts plain stereo float but not an extensible record, so
    // the render end's own format is not always a usable candidate.
    EXPECT_FALSE(policy->supports_exclusive(kRender, extensible(48000)));
    EXPECT_FALSE(policy->supports_exclusive("NoSuchSink", float32));

    // The capture end is a remap source fed by this sink, so replacing the sink takes the source
    // away too. The checks below look for it under its old id, with its hardware id and
    // description.
    ASSERT_TRUE(policy->set_device_format(kRender, float32, float32));
    // value_or turns a failed read into a default format that compares unequal, so the test fails
    // cleanly without touching a missing value.
    EXPECT_EQ(policy->device_format(kRender).value_or(WaveFormat{}), float32);
    const auto capture = daemon->end(kCapture);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->property("orvane.hardware_id"), "VBAudioHFVAIO");
    EXPECT_EQ(capture->description, "OrvaneMeetingBus (Orvane input)");

    auto missing = policy->device_format("NoSuchSink");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().status, platform::kStatusNotFound);
}

}  // namespace
}  // namespace orvane
