/*
 * Accepts mono 16-bit PCM WAV data and turns it into a ReferenceAudio that keeps the whole file
 * image plus level statistics measured once. A file read from disk and a WAV image built from raw
 * samples both end in parse_reference_wav, so the same structural checks apply to either source.
 * The parser walks the chunks, scans the samples, and only then moves the bytes into the result.
 * Samples are decoded from that image on each request, using the stored data offset.
 */
#include "orvane/audio/reference_audio.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "orvane/platform/files.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane {

namespace {

constexpr std::uint32_t kReferenceMinRate = 8000;
constexpr std::uint32_t kReferenceMaxRate = 192000;
// The largest accepted count is 4,999,978, which gives an image of 44 + 9,999,956 = 10,000,000
// bytes, so the 32-bit size fields cannot overflow.
constexpr std::size_t kMaxEncodedSamples = 4'999'979;

// Assembled byte by byte, so the result depends neither on host byte order nor on the pointer's
// alignment; chunk bodies can start at any even offset.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int16_t sample_at(const std::uint8_t* p) { return static_cast<std::int16_t>(le16(p)); }

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// The array holds four characters and a terminating NUL; only the four are written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

bool tag_is(const std::uint8_t* p, const char (&tag)[5]) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

std::string_view reference_audio_error_name(ReferenceAudioError error) noexcept {
    switch (error) {
        case ReferenceAudioError::ReadFailed: return "ReadFailed";
        case ReferenceAudioError::TooLarge: return "TooLarge";
        case ReferenceAudioError::InvalidWav: return "InvalidWav";
        case ReferenceAudioError::UnsupportedFormat: return "UnsupportedFormat";
        case ReferenceAudioError::Silent: return "Silent";
        case ReferenceAudioError::MicrophoneUnavailable: return "MicrophoneUnavailable";
        case ReferenceAudioError::CaptureInterrupted: return "CaptureInterrupted";
        case ReferenceAudioError::AudioLost: return "AudioLost";
        case ReferenceAudioError::InvalidCaptureData: return "InvalidCaptureData";
        case ReferenceAudioError::ResampleFailed: return "ResampleFailed";
    }
    return "Unknown";
}

std::vector<std::int16_t> ReferenceAudio::samples() const { return samples(0, sample_count_); }

// The range is cut to what exists: with 100 samples, first 90 and count 50 yield 10. Subtracting
// after the bounds check avoids first + count, which could wrap for a huge count.
std::vector<std::int16_t> ReferenceAudio::samples(std::uint64_t first, std::uint64_t count) const {
    if (first >= sample_count_) return {};
    const std::uint64_t n = std::min(count, sample_count_ - first);
    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
    const std::uint8_t* p = bytes_.data() + data_offset_ + 2 * first;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = sample_at(p + 2 * i);
    return out;
}

Result<ReferenceAudio, ReferenceAudioError> read_reference_audio_file(const std::string& path) {
    const platform::OsResult<platform::UniqueFd> fd = platform::open_for_reading(platform::path_from_text(path));
    if (!fd) return fail(ReferenceAudioError::ReadFailed);
    const platform::OsResult<platform::FileStatus> info = platform::file_status(fd->get());
    if (!info) return fail(ReferenceAudioError::ReadFailed);
    // Rejects by reported size before allocating or reading anything.
    if (info->size >= kReferenceAudioMaxBytes) return fail(ReferenceAudioError::TooLarge);

    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info->size));
    std::uint8_t buffer[65536];
    // The file may grow after its size was taken, so the loop has its own cap. Stopping exactly at
    // the cap still leads to TooLarge, because the parser rejects that length too. Short reads
    // simply continue; a read of zero bytes ends the loop.
    while (bytes.size() < kReferenceAudioMaxBytes) {
        const std::size_t want = std::min(sizeof buffer, kReferenceAudioMaxBytes - bytes.size());
        const platform::OsResult<std::size_t> got = platform::read_some(fd->get(), buffer, want);
        if (!got) return fail(ReferenceAudioError::ReadFailed);
        if (*got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + *got);
    }
    return parse_reference_wav(std::move(bytes));
}

Result<ReferenceAudio, ReferenceAudioError> parse_reference_wav(std::vector<std::uint8_t> bytes) {
    const std::uint64_t n = bytes.size();
    if (n >= kReferenceAudioMaxBytes) return fail(ReferenceAudioError::TooLarge);
    const std::uint8_t* b = bytes.data();
    // The length test must come first, since the others read up to byte 11. 44 bytes is 12 of RIFF
    // header, 24 of format chunk and 8 of data header. The RIFF size excludes its own first 8
    // bytes and must match exactly, so trailing bytes are refused.
    if (n <= 43 || !tag_is(b, "RIFF") || !tag_is(b + 8, "WAVE") || std::uint64_t{le32(b + 4)} + 8 != n) {
        return fail(ReferenceAudioError::InvalidWav);
    }

    bool have_format = false;
    bool have_data = false;
    std::uint32_t rate = 0;
    std::uint64_t data_offset = 0;
    std::uint64_t data_size = 0;
    std::uint64_t offset = 12;
    // Each pass advances by at least 8 bytes, so the walk ends. Offsets are 64-bit, so adding a
    // 32-bit chunk size cannot wrap. Chunks with other tags are bounds-checked and skipped, and
    // the format and data chunks may come in either order.
    while (offset < n) {
        if (offset + 8 > n) return fail(ReferenceAudioError::InvalidWav);
        const std::uint8_t* header = b + offset;
        const std::uint64_t size = le32(header + 4);
        const std::uint64_t body = offset + 8;
        if (body + size > n) return fail(ReferenceAudioError::InvalidWav);
        const std::uint8_t* p = b + body;
        if (tag_is(header, "fmt ")) {
            if (have_format || size < 16) return fail(ReferenceAudioError::InvalidWav);
            // Encoding 1 (PCM), one channel, 16 bits. Other well-formed layouts get
            // UnsupportedFormat, while contradictory block size or byte rate below counts as
            // InvalidWav.
            if (le16(p) != 1 || le16(p + 2) != 1 || le16(p + 14) != 16) {
                return fail(ReferenceAudioError::UnsupportedFormat);
            }
            if (le16(p + 12) != 2) return fail(ReferenceAudioError::InvalidWav);
            rate = le32(p + 4);
            if (rate < kReferenceMinRate || rate > kReferenceMaxRate || le32(p + 8) != std::uint64_t{rate} * 2) {
                return fail(ReferenceAudioError::InvalidWav);
            }
            have_format = true;
        } else if (tag_is(header, "data")) {
            // A non-empty, even size guarantees at least one whole sample, which the RMS division
            // relies on.
            if (have_data || size == 0 || size % 2 != 0) return fail(ReferenceAudioError::InvalidWav);
            have_data = true;
            data_offset = body;
            data_size = size;
        }
        // Odd-sized chunks carry a pad byte that their size omits: a body at 20 with size 5 puts
        // the next header at 26. The pad must be present even at the end.
        const std::uint64_t next = body + size + (size % 2);
        if (next > n) return fail(ReferenceAudioError::InvalidWav);
        offset = next;
    }
    if (!have_format || !have_data) return fail(ReferenceAudioError::InvalidWav);

    const std::uint64_t count = data_size / 2;
    std::uint32_t largest = 0;
    std::uint64_t clipped = 0;
    double squares = 0.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Widened to 32 bits so that negating -32768 gives 32768.
        const std::int32_t s = sample_at(b + data_offset + 2 * i);
        const auto magnitude = static_cast<std::uint32_t>(s < 0 ? -s : s);
        largest = std::max(largest, magnitude);
        if (s == 32767 || s == -32768) ++clipped;
        squares += static_cast<double>(s) * s;
    }
    // Only all-zero audio is silent; a single sample of 1 passes.
    if (largest == 0) return fail(ReferenceAudioError::Silent);

    ReferenceAudio audio;
    // Moved last, after the scan through b is finished. The data position is kept as an offset,
    // not a pointer.
    audio.bytes_ = std::move(bytes);
    audio.data_offset_ = data_offset;
    audio.sample_count_ = count;
    // Rounds down: 8,001 samples at 8,000 Hz give 1,000 ms.
    audio.duration_ms_ = count * 1000 / rate;
    audio.clipped_samples_ = clipped;
    audio.sample_rate_ = rate;
    audio.peak_ = static_cast<float>(largest) / 32768.0f;
    audio.rms_ = static_cast<float>(std::sqrt(squares / static_cast<double>(count)) / 32768.0);
    return audio;
}

// The finished image goes back through the parser, which also supplies the statistics. Empty input
// or a rate outside 8,000 to 192,000 therefore returns InvalidWav, and all-zero input returns
// Silent.
Result<ReferenceAudio, ReferenceAudioError> encode_wav_mono16(std::uint32_t sample_rate,
                                                              std::span<const std::int16_t> samples) {
    const std::size_t k = samples.size();
    if (k >= kMaxEncodedSamples) return fail(ReferenceAudioError::TooLarge);
    // Keeps the byte rate, twice the sample rate, within 32 bits.
    if (sample_rate > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return fail(ReferenceAudioError::InvalidWav);
    }
    const auto data_bytes = static_cast<std::uint32_t>(2 * k);
    std::vector<std::uint8_t> image;
    image.reserve(44 + data_bytes);
    put_tag(image, "RIFF");
    // Total size less 8: 100 samples make 200 data bytes, a 244-byte image and 236 here.
    put32(image, 36 + data_bytes);
    put_tag(image, "WAVE");
    put_tag(image, "fmt ");
    put32(image, 16);
    put16(image, 1);
    put16(image, 1);
    put32(image, sample_rate);
    put32(image, 2 * sample_rate);
    put16(image, 2);
    put16(image, 16);
    put_tag(image, "data");
    put32(image, data_bytes);
    for (const std::int16_t s : samples) put16(image, static_cast<std::uint16_t>(s));
    return parse_reference_wav(std::move(image));
}

}  // namespace orvane
