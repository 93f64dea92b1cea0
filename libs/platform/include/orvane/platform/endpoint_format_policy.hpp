// The sample format of one audio endpoint: reading it as a wave format record, asking whether
// an endpoint can run another format, and writing a new one.
//
// Formats travel as WAVEFORMATEX records (18 header bytes plus `cbSize` extension bytes) held in
// 8-byte words, as the Windows audio stack hands them out. The Linux layer answers from the
// module behind a sink or source: its device format and its mix format are both the record of
// the sample spec the module runs (s16le, s24le, s32le: PCM with 16, 24 and 32 bits;
// float32le: IEEE float; u8: PCM with 8 bits). A write reloads the module with the new
// `format`, `rate` and `channels` and keeps every other argument; reloading a sink re-creates
// the remap sources on its monitor too, which the server unloads with their master.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::platform {

inline constexpr std::uint16_t kWaveFormatPcm = 1;
inline constexpr std::uint16_t kWaveFormatIeeeFloat = 3;

// A WAVEFORMATEX record with its extension, zero-padded to whole 8-byte words. Two records are
// equal when they have as many words and every byte is equal.
class WaveFormat {
public:
    WaveFormat() = default;
    // Copies 18 + cbSize bytes of `record` (which must hold at least 18 bytes and the extension
    // cbSize names; a shorter record is padded with zeros).
    static WaveFormat from_record(std::span<const std::uint8_t> record);
    // A plain header without extension: cbSize 0, nBlockAlign = channels × bits / 8 and
    // nAvgBytesPerSec = nBlockAlign × rate.
    static WaveFormat plain(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);

    std::uint16_t format_tag() const { return u16(0); }
    std::uint16_t channels() const { return u16(2); }
    std::uint32_t samples_per_sec() const { return u32(4); }
    std::uint32_t avg_bytes_per_sec() const { return u32(8); }
    std::uint16_t block_align() const { return u16(12); }
    std::uint16_t bits_per_sample() const { return u16(14); }
    std::uint16_t cb_size() const { return u16(16); }

    void set_samples_per_sec(std::uint32_t value) { put_u32(4, value); }
    void set_avg_bytes_per_sec(std::uint32_t value) { put_u32(8, value); }

    std::size_t word_count() const { return words_.size(); }
    // 18 + cbSize bytes.
    std::vector<std::uint8_t> record() const;
    // "tag=1 channels=2 rate=48000 bits=16", for logs and test failures.
    std::string describe() const;

    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;

private:
    std::uint16_t u16(std::size_t offset) const;
    std::uint32_t u32(std::size_t offset) const;
    void put_u16(std::size_t offset, std::uint16_t value);
    void put_u32(std::size_t offset, std::uint32_t value);
    std::uint8_t byte(std::size_t offset) const;
    void put_byte(std::size_t offset, std::uint8_t value);

    std::vector<std::uint64_t> words_;
};

// A failed call: a status in Windows' HRESULT numbering and the system's message for it.
struct FormatPolicyError {
    std::uint32_t status = 0;
    std::string message;
    // "<message> (0x88890008)", or "0x88890008" alone without a message.
    std::string display() const;
    friend bool operator==(const FormatPolicyError&, const FormatPolicyError&) = default;
};

// Statuses the layers report.
inline constexpr std::uint32_t kStatusFailed = 0x80004005;           // E_FAIL
inline constexpr std::uint32_t kStatusInvalidArgument = 0x80070057;  // E_INVALIDARG
inline constexpr std::uint32_t kStatusNotFound = 0x80070490;         // ERROR_NOT_FOUND
inline constexpr std::uint32_t kStatusUnsupportedFormat = 0x88890008;  // AUDCLNT_E_UNSUPPORTED_FORMAT
inline constexpr std::uint32_t kStatusServiceNotRunning = 0x88890010;  // AUDCLNT_E_SERVICE_NOT_RUNNING

// Thread contract: one caller at a time per object; objects are cheap to make per operation.
class EndpointFormatPolicy {
public:
    virtual ~EndpointFormatPolicy() = default;

    // Reaches the layer's backing service. Error: the service is unavailable.
    virtual Status<FormatPolicyError> connect() = 0;
    // The endpoint exists and an audio client could be opened on it.
    virtual Status<FormatPolicyError> activate(std::string_view endpoint_id) = 0;
    // The endpoint's device format (not the default one).
    virtual Result<WaveFormat, FormatPolicyError> device_format(std::string_view endpoint_id) = 0;
    // The audio engine's mix format of the endpoint.
    virtual Result<WaveFormat, FormatPolicyError> mix_format(std::string_view endpoint_id) = 0;
    // Whether the endpoint can run `format` exclusively.
    virtual bool supports_exclusive(std::string_view endpoint_id, const WaveFormat& format) = 0;
    // Writes the endpoint's device format and mix format.
    virtual Status<FormatPolicyError> set_device_format(std::string_view endpoint_id, const WaveFormat& endpoint_format,
                                                        const WaveFormat& mix_format) = 0;
};

// The system's format policy (on Linux the PulseAudio server the environment names).
std::unique_ptr<EndpointFormatPolicy> system_endpoint_format_policy();

// The wave format record of a PulseAudio sample spec given by its format name; none for a
// format without one.
std::optional<WaveFormat> wave_format_of_sample_spec(std::string_view sample_format, std::uint32_t rate,
                                                     std::uint8_t channels);
// The PulseAudio format name, rate and channels of a plain record; none when no module could
// run it (an extension, an unknown tag or width, inconsistent sizes, a rate or channel count
// the server refuses).
struct SampleSpecText {
    std::string format;
    std::uint32_t rate = 0;
    std::uint8_t channels = 0;
};
std::optional<SampleSpecText> sample_spec_of_wave_format(const WaveFormat& format);

// The in-memory double. Endpoints are set by the test; every read, support question and write
// can be made to fail. Writes are recorded. Any thread.
class MemoryEndpointFormatPolicy final : public EndpointFormatPolicy {
public:
    struct Write {
        std::string endpoint_id;
        WaveFormat endpoint_format;
        WaveFormat mix_format;
        friend bool operator==(const Write&, const Write&) = default;
    };

    void set_endpoint(std::string endpoint_id, WaveFormat device_format, WaveFormat mix_format);
    std::optional<WaveFormat> current_device_format(std::string_view endpoint_id) const;
    std::optional<WaveFormat> current_mix_format(std::string_view endpoint_id) const;
    // The endpoint refuses this exact format in exclusive mode.
    void refuse(std::string endpoint_id, WaveFormat format);
    // The next `count` writes to the endpoint fail with `error` and change nothing.
    void fail_writes(std::string endpoint_id, int count, FormatPolicyError error);
    // Writes to the endpoint succeed but change nothing (a driver that ignores them).
    void ignore_writes(std::string endpoint_id);
    // The next `count` reads (device or mix) of the endpoint fail with `error`.
    void fail_reads(std::string endpoint_id, int count, FormatPolicyError error);
    void fail_connect(std::optional<FormatPolicyError> error);
    void fail_activate(std::string endpoint_id, FormatPolicyError error);
    // Called after every successful write (tests use it to change the device lists).
    void on_write(std::function<void(const Write&)> hook);

    std::vector<Write> writes() const;
    int exclusive_queries() const;

    Status<FormatPolicyError> connect() override;
    Status<FormatPolicyError> activate(std::string_view endpoint_id) override;
    Result<WaveFormat, FormatPolicyError> device_format(std::string_view endpoint_id) override;
    Result<WaveFormat, FormatPolicyError> mix_format(std::string_view endpoint_id) override;
    bool supports_exclusive(std::string_view endpoint_id, const WaveFormat& format) override;
    Status<FormatPolicyError> set_device_format(std::string_view endpoint_id, const WaveFormat& endpoint_format,
                                                const WaveFormat& mix_format) override;

private:
    struct Endpoint {
        WaveFormat device;
        WaveFormat mix;
        std::vector<WaveFormat> refused;
        int failing_writes = 0;
        FormatPolicyError write_error;
        int failing_reads = 0;
        FormatPolicyError read_error;
        bool ignore_writes = false;
        std::optional<FormatPolicyError> activate_error;
    };
    Result<WaveFormat, FormatPolicyError> read(std::string_view endpoint_id, bool mix);

    mutable std::mutex mutex_;
    std::map<std::string, Endpoint, std::less<>> endpoints_;
    std::optional<FormatPolicyError> connect_error_;
    std::vector<Write> writes_;
    int exclusive_queries_ = 0;
    std::function<void(const Write&)> hook_;
};

}  // namespace orvane::platform
