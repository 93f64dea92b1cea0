#include "orvane/platform/endpoint_format_policy.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane::platform {

namespace {

constexpr std::size_t kHeaderBytes = 18;
// The server's limits (PA_RATE_MAX, PA_CHANNELS_MAX).
constexpr std::uint32_t kMaxRate = 48000 * 8;
constexpr std::uint16_t kMaxChannels = 32;

FormatPolicyError error(std::uint32_t status, std::string message) { return FormatPolicyError{status, std::move(message)}; }

FormatPolicyError not_found(std::string_view endpoint_id) {
    return error(kStatusNotFound, fmt::format("Element not found: {}", endpoint_id));
}

}  // namespace

// --- WaveFormat -----------------------------------------------------------------------------

WaveFormat WaveFormat::from_record(std::span<const std::uint8_t> record) {
    WaveFormat format;
    const std::size_t cb_size =
        record.size() >= kHeaderBytes ? static_cast<std::size_t>(record[16] | (record[17] << 8)) : 0;
    const std::size_t total = kHeaderBytes + cb_size;
    format.words_.assign((total + 7) / 8, 0);
    for (std::size_t i = 0; i < total && i < record.size(); ++i) format.put_byte(i, record[i]);
    return format;
}

WaveFormat WaveFormat::plain(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    WaveFormat format;
    format.words_.assign((kHeaderBytes + 7) / 8, 0);
    const auto block = static_cast<std::uint16_t>(channels * bits / 8);
    format.put_u16(0, tag);
    format.put_u16(2, channels);
    format.put_u32(4, rate);
    format.put_u32(8, static_cast<std::uint32_t>(block) * rate);
    format.put_u16(12, block);
    format.put_u16(14, bits);
    format.put_u16(16, 0);
    return format;
}

std::vector<std::uint8_t> WaveFormat::record() const {
    std::vector<std::uint8_t> out;
    if (words_.empty()) return out;
    const std::size_t total = std::min(kHeaderBytes + cb_size(), words_.size() * 8);
    out.reserve(total);
    for (std::size_t i = 0; i < total; ++i) out.push_back(byte(i));
    return out;
}

std::string WaveFormat::describe() const {
    return fmt::format("tag={} channels={} rate={} bits={} block={} avg={} cb={}", format_tag(), channels(),
                       samples_per_sec(), bits_per_sample(), block_align(), avg_bytes_per_sec(), cb_size());
}

std::uint8_t WaveFormat::byte(std::size_t offset) const {
    if (offset / 8 >= words_.size()) return 0;
    return static_cast<std::uint8_t>(words_[offset / 8] >> (8 * (offset % 8)));
}

void WaveFormat::put_byte(std::size_t offset, std::uint8_t value) {
    if (offset / 8 >= words_.size()) return;
    auto& word = words_[offset / 8];
    const unsigned shift = 8 * (offset % 8);
    word = (word & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{value} << shift);
}

std::uint16_t WaveFormat::u16(std::size_t offset) const {
    return static_cast<std::uint16_t>(byte(offset) | (byte(offset + 1) << 8));
}

std::uint32_t WaveFormat::u32(std::size_t offset) const {
    return static_cast<std::uint32_t>(u16(offset)) | (static_cast<std::uint32_t>(u16(offset + 2)) << 16);
}

void WaveFormat::put_u16(std::size_t offset, std::uint16_t value) {
    put_byte(offset, static_cast<std::uint8_t>(value));
    put_byte(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void WaveFormat::put_u32(std::size_t offset, std::uint32_t value) {
    put_u16(offset, static_cast<std::uint16_t>(value));
    put_u16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::string FormatPolicyError::display() const {
    if (message.empty()) return fmt::format("0x{:08X}", status);
    return fmt::format("{} (0x{:08X})", message, status);
}

// --- sample spec mapping --------------------------------------------------------------------

std::optional<WaveFormat> wave_format_of_sample_spec(std::string_view sample_format, std::uint32_t rate,
                                                     std::uint8_t channels) {
    struct Row {
        std::string_view name;
        std::uint16_t tag;
        std::uint16_t bits;
    };
    static constexpr Row kRows[] = {{"u8", kWaveFormatPcm, 8},
                                    {"s16le", kWaveFormatPcm, 16},
                                    {"s24le", kWaveFormatPcm, 24},
                                    {"s32le", kWaveFormatPcm, 32},
                                    {"float32le", kWaveFormatIeeeFloat, 32}};
    for (const auto& row : kRows) {
        if (row.name == sample_format) return WaveFormat::plain(row.tag, channels, rate, row.bits);
    }
    return std::nullopt;
}

std::optional<SampleSpecText> sample_spec_of_wave_format(const WaveFormat& format) {
    if (format.word_count() == 0 || format.cb_size() != 0) return std::nullopt;
    std::string name;
    if (format.format_tag() == kWaveFormatPcm) {
        switch (format.bits_per_sample()) {
            case 8: name = "u8"; break;
            case 16: name = "s16le"; break;
            case 24: name = "s24le"; break;
            case 32: name = "s32le"; break;
            default: return std::nullopt;
        }
    } else if (format.format_tag() == kWaveFormatIeeeFloat && format.bits_per_sample() == 32) {
        name = "float32le";
    } else {
        return std::nullopt;
    }
    const std::uint16_t channels = format.channels();
    const std::uint32_t rate = format.samples_per_sec();
    if (channels == 0 || channels > kMaxChannels || rate == 0 || rate > kMaxRate) return std::nullopt;
    const auto block = static_cast<std::uint32_t>(channels) * format.bits_per_sample() / 8;
    if (format.block_align() != block || format.avg_bytes_per_sec() != block * rate) return std::nullopt;
    return SampleSpecText{name, rate, static_cast<std::uint8_t>(channels)};
}

// --- the in-memory double -------------------------------------------------------------------

void MemoryEndpointFormatPolicy::set_endpoint(std::string endpoint_id, WaveFormat device_format, WaveFormat mix_format) {
    std::lock_guard lock(mutex_);
    auto& endpoint = endpoints_[std::move(endpoint_id)];
    endpoint.device = std::move(device_format);
    endpoint.mix = std::move(mix_format);
}

std::optional<WaveFormat> MemoryEndpointFormatPolicy::current_device_format(std::string_view endpoint_id) const {
    std::lock_guard lock(mutex_);
    const auto found = endpoints_.find(endpoint_id);
    if (found == endpoints_.end()) return std::nullopt;
    return found->second.device;
}

std::optional<WaveFormat> MemoryEndpointFormatPolicy::current_mix_format(std::string_view endpoint_id) const {
    std::lock_guard lock(mutex_);
    const auto found = endpoints_.find(endpoint_id);
    if (found == endpoints_.end()) return std::nullopt;
    return found->second.mix;
}

void MemoryEndpointFormatPolicy::refuse(std::string endpoint_id, WaveFormat format) {
    std::lock_guard lock(mutex_);
    endpoints_[std::move(endpoint_id)].refused.push_back(std::move(format));
}

void MemoryEndpointFormatPolicy::fail_writes(std::string endpoint_id, int count, FormatPolicyError failure) {
    std::lock_guard lock(mutex_);
    auto& endpoint = endpoints_[std::move(endpoint_id)];
    endpoint.failing_writes = count;
    endpoint.write_error = std::move(failure);
}

void MemoryEndpointFormatPolicy::ignore_writes(std::string endpoint_id) {
    std::lock_guard lock(mutex_);
    endpoints_[std::move(endpoint_id)].ignore_writes = true;
}

void MemoryEndpointFormatPolicy::fail_reads(std::string endpoint_id, int count, FormatPolicyError failure) {
    std::lock_guard lock(mutex_);
    auto& endpoint = endpoints_[std::move(endpoint_id)];
    endpoint.failing_reads = count;
    endpoint.read_error = std::move(failure);
}

void MemoryEndpointFormatPolicy::fail_connect(std::optional<FormatPolicyError> failure) {
    std::lock_guard lock(mutex_);
    connect_error_ = std::move(failure);
}

void MemoryEndpointFormatPolicy::fail_activate(std::string endpoint_id, FormatPolicyError failure) {
    std::lock_guard lock(mutex_);
    endpoints_[std::move(endpoint_id)].activate_error = std::move(failure);
}

void MemoryEndpointFormatPolicy::on_write(std::function<void(const Write&)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<MemoryEndpointFormatPolicy::Write> MemoryEndpointFormatPolicy::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

int MemoryEndpointFormatPolicy::exclusive_queries() const {
    std::lock_guard lock(mutex_);
    return exclusive_queries_;
}

Status<FormatPolicyError> MemoryEndpointFormatPolicy::connect() {
    std::lock_guard lock(mutex_);
    if (connect_error_) return fail(*connect_error_);
    return {};
}

Status<FormatPolicyError> MemoryEndpointFormatPolicy::activate(std::string_view endpoint_id) {
    std::lock_guard lock(mutex_);
    const auto found = endpoints_.find(endpoint_id);
    if (found == endpoints_.end()) return fail(not_found(endpoint_id));
    if (found->second.activate_error) return fail(*found->second.activate_error);
    return {};
}

Result<WaveFormat, FormatPolicyError> MemoryEndpointFormatPolicy::read(std::string_view endpoint_id, bool mix) {
    std::lock_guard lock(mutex_);
    const auto found = endpoints_.find(endpoint_id);
    if (found == endpoints_.end()) return fail(not_found(endpoint_id));
    if (found->second.failing_reads > 0) {
        --found->second.failing_reads;
        return fail(found->second.read_error);
    }
    return mix ? found->second.mix : found->second.device;
}

Result<WaveFormat, FormatPolicyError> MemoryEndpointFormatPolicy::device_format(std::string_view endpoint_id) {
    return read(endpoint_id, false);
}

Result<WaveFormat, FormatPolicyError> MemoryEndpointFormatPolicy::mix_format(std::string_view endpoint_id) {
    return read(endpoint_id, true);
}

bool MemoryEndpointFormatPolicy::supports_exclusive(std::string_view endpoint_id, const WaveFormat& format) {
    std::lock_guard lock(mutex_);
    ++exclusive_queries_;
    const auto found = endpoints_.find(endpoint_id);
    if (found == endpoints_.end()) return false;
    return std::find(found->second.refused.begin(), found->second.refused.end(), format) == found->second.refused.end();
}

Status<FormatPolicyError> MemoryEndpointFormatPolicy::set_device_format(std::string_view endpoint_id,
                                                                        const WaveFormat& endpoint_format,
                                                                        const WaveFormat& mix_format) {
    std::function<void(const Write&)> hook;
    Write write{std::string(endpoint_id), endpoint_format, mix_format};
    {
        std::lock_guard lock(mutex_);
        const auto found = endpoints_.find(endpoint_id);
        if (found == endpoints_.end()) return fail(not_found(endpoint_id));
        auto& endpoint = found->second;
        if (endpoint.failing_writes > 0) {
            --endpoint.failing_writes;
            return fail(endpoint.write_error);
        }
        writes_.push_back(write);
        if (!endpoint.ignore_writes) {
            endpoint.device = endpoint_format;
            endpoint.mix = mix_format;
        }
        hook = hook_;
    }
    if (hook) hook(write);
    return {};
}

}  // namespace orvane::platform
