/*
 * Builds WAV images byte by byte and checks how the reference-audio parser, encoder and file
 * reader accept, measure or refuse them. The helpers stack up: integers go into chunks, chunks
 * into a RIFF image, and the image goes to parse_reference_wav or, through a temporary file, to
 * read_reference_audio_file. The default Format describes a valid stream, so a fault case can
 * change one property and expect the error for it. The encoder tests run the other way, from
 * samples to an image.
 */
#include "orvane/audio/reference_audio.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WAV integers are little-endian, so the low byte goes first whatever the host's byte order: 1000
// (0x03E8) becomes E8 03.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& b, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>((v >> s) & 0xFF));
}

// The size field leaves out the pad byte: a 3-byte body is written as size 3 followed by 4 bytes.
// The id needs at least four characters, since four are copied without looking for a terminator.
Bytes chunk(const char* id, const Bytes& body, bool pad = true) {
    Bytes out(id, id + 4);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 != 0) out.push_back(0);
    return out;
}

// The defaults agree with one another: 8000 Hz x 1 channel x 2 bytes gives byte rate 16000 and
// block align 2. A test that changes rate, channels or bits has to change the derived fields too,
// or the image carries a second fault.
struct Format {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint32_t byte_rate = 16000;
    std::uint16_t block_align = 2;
    std::uint16_t bits = 16;
    std::size_t extra = 0;  // bytes after the 16 standard ones
};

Bytes fmt_chunk(const Format& f) {
    Bytes body;
    put16(body, f.tag);
    put16(body, f.channels);
    put32(body, f.rate);
    put32(body, f.byte_rate);
    put16(body, f.block_align);
    put16(body, f.bits);
    body.resize(body.size() + f.extra, 0);
    return chunk("fmt ", body);
}

Bytes data_chunk(const std::vector<std::int16_t>& samples) {
    Bytes body;
    // The cast keeps the two's complement bits: -5 becomes 0xFFFB and is stored as FB FF.
    for (const std::int16_t s : samples) put16(body, static_cast<std::uint16_t>(s));
    return chunk("data", body);
}

// "RIFF", the size field (the image's length - 8, adjusted), "WAVE", then the chunks.
Bytes riff(const std::vector<Bytes>& chunks, int size_adjust = 0) {
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes out = {'R', 'I', 'F', 'F'};
    // The body already holds the 4 bytes of WAVE, so its size is the image's length less the tag
    // and this field. The minimal image has 38 here, or 37 with an adjustment of -1.
    put32(out, static_cast<std::uint32_t>(static_cast<int>(body.size()) + size_adjust));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes minimal_wav(std::int16_t sample = 1000) { return riff({fmt_chunk({}), data_chunk({sample})}); }

TEST(ReferenceWav, TheMinimalFortySixByteFileIsAccepted) {
    const Bytes bytes = minimal_wav();
    // RIFF header 12, format chunk 24, data header 8 and one sample of 2 bytes make 46, so the
    // samples begin at 44.
    ASSERT_EQ(bytes.size(), 46u);
    auto audio = parse_reference_wav(bytes);
    ASSERT_TRUE(audio) << reference_audio_error_name(audio.error());
    EXPECT_EQ(audio->sample_count(), 1u);
    // One sample at 8000 Hz lasts 0.125 ms, which comes out as 0 whole milliseconds.
    EXPECT_EQ(audio->duration_ms(), 0u);
    EXPECT_EQ(audio->sample_rate(), 8000u);
    EXPECT_EQ(audio->data_offset(), 44u);
    EXPECT_EQ(audio->bytes(), bytes);
    EXPECT_EQ(audio->samples(), std::vector<std::int16_t>{1000});
}

TEST(ReferenceWav, EachFaultGivesItsCode) {
    struct Case {
        const char* name;
        Bytes bytes;
        ReferenceAudioError expected;
    };
    // Stereo, 24-bit and float keep byte rate and block align consistent with their layout, for
    // example 8000 x 2 channels x 2 bytes = 32000. That leaves the format itself as the reason for
    // refusal, hence UnsupportedFormat and not InvalidWav.
    Format stereo;
    stereo.channels = 2;
    stereo.block_align = 4;
    stereo.byte_rate = 32000;
    Format deep;
    deep.bits = 24;
    deep.block_align = 3;
    deep.byte_rate = 24000;
    Format floating;
    floating.tag = 3;
    floating.bits = 32;
    floating.block_align = 4;
    floating.byte_rate = 32000;
    Format extensible;
    extensible.tag = 0xFFFE;
    extensible.extra = 24;
    Format slow;
    slow.rate = 7999;
    slow.byte_rate = 15998;
    Format fast;
    fast.rate = 192001;
    fast.byte_rate = 384002;
    Format wrong_byte_rate;
    wrong_byte_rate.byte_rate = 16001;
    Format wide_align;
    wide_align.block_align = 4;
    // A format body that ends before its bits field: tag 1, 1 channel, 0x1F40 = 8000 Hz, 0x3E80 =
    // 16000 bytes a second, block align 2.
    Bytes short_fmt = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0};
    Bytes riff_tag = minimal_wav();
    riff_tag[3] = 'X';
    Bytes wave_tag = minimal_wav();
    wave_tag[11] = 'X';
    // Cutting at 43 removes the sample and the last byte of the data size field, while the RIFF
    // size still says 38 and 35 bytes follow it.
    Bytes truncated = minimal_wav();
    truncated.resize(43);

    // riff() computes its size over whatever chunks it gets, so in the chunk cases the outer size
    // is right and the fault lies inside. Ten million zeros are no RIFF image either, but TooLarge
    // is expected, so the size check has to come before the content checks.
    const Case cases[] = {
        {"stereo", riff({fmt_chunk(stereo), data_chunk({1, 2})}), ReferenceAudioError::UnsupportedFormat},
        {"24-bit", riff({fmt_chunk(deep), data_chunk({1, 2, 3})}), ReferenceAudioError::UnsupportedFormat},
        {"float", riff({fmt_chunk(floating), data_chunk({1, 2})}), ReferenceAudioError::UnsupportedFormat},
        {"extensible", riff({fmt_chunk(extensible), data_chunk({1})}), ReferenceAudioError::UnsupportedFormat},
        {"7999 Hz", riff({fmt_chunk(slow), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"192001 Hz", riff({fmt_chunk(fast), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"wrong byte rate", riff({fmt_chunk(wrong_byte_rate), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"block align 4", riff({fmt_chunk(wide_align), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"format chunk of 14 bytes", riff({chunk("fmt ", short_fmt), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"two format chunks", riff({fmt_chunk({}), fmt_chunk({}), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"RIFF size one too big", riff({fmt_chunk({}), data_chunk({1})}, 1), ReferenceAudioError::InvalidWav},
        {"RIFF size one too small", riff({fmt_chunk({}), data_chunk({1})}, -1), ReferenceAudioError::InvalidWav},
        {"odd last chunk without its pad byte", riff({fmt_chunk({}), data_chunk({1}), chunk("LIST", {1, 2, 3}, false)}),
         ReferenceAudioError::InvalidWav},
        {"two data chunks", riff({fmt_chunk({}), data_chunk({1}), data_chunk({2})}), ReferenceAudioError::InvalidWav},
        {"empty data chunk", riff({fmt_chunk({}), data_chunk({}), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"odd data chunk", riff({fmt_chunk({}), chunk("data", {1, 2, 3})}), ReferenceAudioError::InvalidWav},
        {"no data chunk", riff({fmt_chunk({}), chunk("LIST", Bytes(8, 1))}), ReferenceAudioError::InvalidWav},
        {"no format chunk", riff({chunk("LIST", Bytes(24, 1)), data_chunk({1})}), ReferenceAudioError::InvalidWav},
        {"chunk body past the end", riff({fmt_chunk({}), Bytes{'d', 'a', 't', 'a', 8, 0, 0, 0, 1, 0}}),
         ReferenceAudioError::InvalidWav},
        {"chunk header past the end", riff({fmt_chunk({}), data_chunk({1}), Bytes{'L', 'I', 'S', 'T'}}),
         ReferenceAudioError::InvalidWav},
        {"not RIFF", riff_tag, ReferenceAudioError::InvalidWav},
        {"not WAVE", wave_tag, ReferenceAudioError::InvalidWav},
        {"43 bytes", truncated, ReferenceAudioError::InvalidWav},
        {"only zeros", riff({fmt_chunk({}), data_chunk({0, 0, 0, 0})}), ReferenceAudioError::Silent},
        {"10,000,000 bytes", Bytes(10'000'000, 0), ReferenceAudioError::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_reference_wav(c.bytes);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.expected) << reference_audio_error_name(parsed.error());
    }
}

TEST(ReferenceWav, ForeignChunksAreSkippedWithTheirPadBytes) {
    auto parsed = parse_reference_wav(
        riff({chunk("LIST", {1, 2, 3}), fmt_chunk({}), chunk("junk", {9}), data_chunk({5, -5}), chunk("id3 ", {})}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->samples(), (std::vector<std::int16_t>{5, -5}));
    // RIFF header 12, LIST 8 + 3 + 1 pad, format chunk 24, junk 8 + 1 + 1 pad, data header 8.
    // Missing a pad byte would put the next header one byte off.
    EXPECT_EQ(parsed->data_offset(), 12u + 12 + 24 + 10 + 8);
}

TEST(ReferenceWav, MeasuresPeakClippingAndLevel) {
    // Levels are relative to 32768: one full-scale sample among four gives a peak of 1 and an RMS
    // of sqrt(1/4) = 0.5.
    auto loud = parse_reference_wav(riff({fmt_chunk({}), data_chunk({-32768, 0, 0, 0})}));
    ASSERT_TRUE(loud);
    EXPECT_FLOAT_EQ(loud->peak(), 1.0f);
    EXPECT_EQ(loud->clipped_samples(), 1u);
    EXPECT_FLOAT_EQ(loud->rms(), 0.5f);

    Format at48k;
    at48k.rate = 48000;
    at48k.byte_rate = 96000;
    const std::vector<std::int16_t> samples(48000, 16384);
    auto second = parse_reference_wav(riff({fmt_chunk(at48k), data_chunk(samples)}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->duration_ms(), 1000u);
    EXPECT_FLOAT_EQ(second->peak(), 0.5f);
    EXPECT_FLOAT_EQ(second->rms(), 0.5f);
    EXPECT_EQ(second->clipped_samples(), 0u);
}

TEST(ReferenceWavEncoding, RoundTripsThroughTheParser) {
    const std::vector<std::int16_t> samples = {0, 32767, -32768, 1, -1, 1234};
    auto audio = encode_wav_mono16(24000, samples);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->bytes().size(), 44u + 12);
    EXPECT_EQ(std::string(audio->bytes().begin(), audio->bytes().begin() + 4), "RIFF");
    EXPECT_EQ(audio->sample_rate(), 24000u);
    EXPECT_EQ(audio->samples(), samples);
    // Both ends of the 16-bit range count as clipped, 32767 as well as -32768.
    EXPECT_EQ(audio->clipped_samples(), 2u);
    EXPECT_EQ(audio->data_offset(), 44u);
}

TEST(ReferenceWavEncoding, RefusesSilenceImagesOfTenMegabytesAndImpossibleRates) {
    EXPECT_EQ(encode_wav_mono16(24000, std::vector<std::int16_t>(100, 0)).error(), ReferenceAudioError::Silent);
    EXPECT_EQ(encode_wav_mono16(24000, {}).error(), ReferenceAudioError::InvalidWav) << "no data";
    // With 44 header bytes, 4,999,979 samples make 10,000,002 bytes, 4,999,978 make 10,000,000 and
    // 4,999,977 make 9,999,998, the first size below the limit.
    EXPECT_EQ(encode_wav_mono16(24000, std::vector<std::int16_t>(4'999'979, 1)).error(), ReferenceAudioError::TooLarge);
    EXPECT_EQ(encode_wav_mono16(24000, std::vector<std::int16_t>(4'999'978, 1)).error(), ReferenceAudioError::TooLarge)
        << "exactly 10,000,000 bytes";
    EXPECT_TRUE(encode_wav_mono16(24000, std::vector<std::int16_t>(4'999'977, 1)));
    // At 2 bytes a sample this rate needs a byte rate of 0x100000000, which does not fit the
    // 32-bit field.
    EXPECT_EQ(encode_wav_mono16(0x80000000u, std::vector<std::int16_t>(10, 1)).error(), ReferenceAudioError::InvalidWav);
}

class ReferenceFile : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }

    void write(const Bytes& bytes) {
        // The stream closes when the function returns, so the bytes are written out before a test
        // reads the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The process id keeps test processes that run at the same time from sharing a file.
    std::string path = "/tmp/orvane-reference-" + std::to_string(::getpid()) + ".wav";
};

TEST_F(ReferenceFile, ReadsAndParsesAWavFile) {
    write(minimal_wav(-7));
    auto audio = read_reference_audio_file(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->samples(), std::vector<std::int16_t>{-7});
}

TEST_F(ReferenceFile, SizeLimitsAndReadFailures) {
    write(Bytes(10'000'000, 0));
    EXPECT_EQ(read_reference_audio_file(path).error(), ReferenceAudioError::TooLarge);
    // One byte under the limit gets past the size check and fails on its content instead.
    write(Bytes(9'999'999, 0));
    EXPECT_EQ(read_reference_audio_file(path).error(), ReferenceAudioError::InvalidWav) << "examined";
    EXPECT_EQ(read_reference_audio_file(path + ".missing").error(), ReferenceAudioError::ReadFailed);
    EXPECT_EQ(read_reference_audio_file("/tmp").error(), ReferenceAudioError::ReadFailed);
}

// The literals pin the numeric values, so inserting or reordering enumerators ahead of a checked
// one fails here.
TEST(ReferenceAudioErrors, CodesAreTheNumbersTheVoicePagesMap) {
    EXPECT_EQ(reference_audio_error_code(ReferenceAudioError::ReadFailed), 0);
    EXPECT_EQ(reference_audio_error_code(ReferenceAudioError::Silent), 4);
    EXPECT_EQ(reference_audio_error_code(ReferenceAudioError::MicrophoneUnavailable), 8);
    EXPECT_EQ(reference_audio_error_code(ReferenceAudioError::ResampleFailed), 12);
    EXPECT_EQ(kReferenceAudioHealthy, 13);
    EXPECT_EQ(reference_audio_error_name(ReferenceAudioError::AudioLost), "AudioLost");
}

}  // namespace
}  // namespace orvane
