// Module argument texts: split as the server reads them and joined back unchanged.
#include <gtest/gtest.h>

#include "orvane/platform/endpoint_format_policy.hpp"
#include "pulse_modules.hpp"

namespace orvane::platform {
namespace {

TEST(ModuleArguments, SplitKeepsQuotesAndJoinsBackUnchanged) {
    const std::string text =
        R"(sink_name=OrvaneMeetingBus rate=48000 sink_properties="device.description='Orvane Bus' a=\"b c\"" flag)";
    auto arguments = parse_module_arguments(text);
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0].key, "sink_name");
    EXPECT_EQ(arguments[2].raw_value, R"("device.description='Orvane Bus' a=\"b c\"")");
    EXPECT_EQ(module_argument(arguments, "sink_properties"), R"(device.description='Orvane Bus' a="b c")");
    EXPECT_EQ(arguments[3].key, "flag");
    EXPECT_EQ(join_module_arguments(arguments), text + "=");

    set_module_argument(arguments, "rate", "44100");
    set_module_argument(arguments, "format", "s16le");
    remove_module_argument(arguments, "flag");
    EXPECT_EQ(module_argument(arguments, "rate"), "44100");
    EXPECT_EQ(arguments.back().key, "format");
    EXPECT_FALSE(module_argument(arguments, "flag"));
}

TEST(WaveFormats, SampleSpecsMapBothWays) {
    struct Case {
        const char* format;
        std::uint16_t tag;
        std::uint16_t bits;
    };
    for (const Case c : {Case{"u8", 1, 8}, Case{"s16le", 1, 16}, Case{"s24le", 1, 24}, Case{"s32le", 1, 32},
                         Case{"float32le", 3, 32}}) {
        SCOPED_TRACE(c.format);
        const auto wave = wave_format_of_sample_spec(c.format, 44100, 2);
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->format_tag(), c.tag);
        EXPECT_EQ(wave->bits_per_sample(), c.bits);
        EXPECT_EQ(wave->block_align(), 2 * c.bits / 8);
        EXPECT_EQ(wave->avg_bytes_per_sec(), 44100u * 2 * c.bits / 8);
        EXPECT_EQ(wave->word_count(), 3u);
        const auto back = sample_spec_of_wave_format(*wave);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->format, c.format);
        EXPECT_EQ(back->rate, 44100u);
        EXPECT_EQ(back->channels, 2);
    }
    EXPECT_FALSE(wave_format_of_sample_spec("alaw", 8000, 1));

    // Records no module can run.
    auto inconsistent = WaveFormat::plain(kWaveFormatPcm, 2, 48000, 16);
    inconsistent.set_avg_bytes_per_sec(1);
    EXPECT_FALSE(sample_spec_of_wave_format(inconsistent));
    EXPECT_FALSE(sample_spec_of_wave_format(WaveFormat::plain(kWaveFormatPcm, 2, 48000, 20)));
    EXPECT_FALSE(sample_spec_of_wave_format(WaveFormat::plain(kWaveFormatIeeeFloat, 2, 48000, 16)));
    EXPECT_FALSE(sample_spec_of_wave_format(WaveFormat::plain(kWaveFormatPcm, 0, 48000, 16)));
    auto extended = WaveFormat::plain(kWaveFormatPcm, 2, 48000, 16).record();
    extended[16] = 2;
    extended.resize(20, 0);
    EXPECT_FALSE(sample_spec_of_wave_format(WaveFormat::from_record(extended)));
}

TEST(WaveFormats, RecordsCompareByWordsAndBytes) {
    auto record = WaveFormat::plain(kWaveFormatPcm, 2, 48000, 16).record();
    record[16] = 6;  // six extension bytes: 24 bytes in three words
    record.resize(24, 0);
    const auto with_extension = WaveFormat::from_record(record);
    EXPECT_EQ(with_extension.word_count(), 3u);
    EXPECT_EQ(with_extension.record().size(), 24u);
    record[23] = 1;
    EXPECT_NE(WaveFormat::from_record(record), with_extension);
    record[16] = 7;  // one byte more: a fourth word
    record.push_back(0);
    EXPECT_EQ(WaveFormat::from_record(record).word_count(), 4u);
}

}  // namespace
}  // namespace orvane::platform
