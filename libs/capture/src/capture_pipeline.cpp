#include "orvane/capture/capture_pipeline.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "chunk_assembler.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/thread.hpp"

namespace orvane {

bool CaptureTarget::is_live() const noexcept {
    if (live && !live->load(std::memory_order_acquire)) return false;
    if (!owner) return true;
    return owner->load(std::memory_order_acquire) == token;
}

CaptureSink CaptureSink::with_owner(OwnerCounter new_owner, std::uint64_t new_token) && {
    target.owner = std::move(new_owner);
    target.token = new_token;
    return std::move(*this);
}

CaptureWriter::CaptureWriter(std::shared_ptr<CaptureRing> ring, LiveFlag live, std::shared_ptr<CaptureStats> stats,
                             std::size_t channels, std::shared_ptr<CaptureWake> wake)
    : ring_(std::move(ring)),
      live_(std::move(live)),
      stats_(std::move(stats)),
      channels_(std::max<std::size_t>(channels, 1)),
      slot_samples_(CaptureRingSlot::kSamples - CaptureRingSlot::kSamples % channels_),
      wake_(std::move(wake)) {}

std::size_t CaptureWriter::write(const float* samples, std::size_t count) noexcept {
    if (!live_->load(std::memory_order_acquire)) return 0;
    const std::size_t frames = count / channels_;
    if (count % channels_ != 0) {
        // A buffer that is not whole frames cannot be placed on the frame grid; losing it whole
        // keeps every later slot aligned, and the gap it leaves starts a fresh block.
        stats_->dropped_frames.fetch_add(frames, std::memory_order_relaxed);
        position_ += frames;
        return 0;
    }
    const CaptureClock::time_point now = CaptureClock::now();
    std::size_t accepted = 0;
    for (std::size_t offset = 0; offset < count; offset += slot_samples_) {
        const std::size_t piece = std::min(slot_samples_, count - offset);
        const std::size_t piece_frames = piece / channels_;
        const std::uint64_t position = position_;
        position_ += piece_frames;
        const bool pushed = ring_->push_with([&](CaptureRingSlot& slot) noexcept {
            std::copy_n(samples + offset, piece, slot.samples.data());
            std::fill(slot.samples.begin() + static_cast<std::ptrdiff_t>(piece), slot.samples.end(), 0.0f);
            slot.count = piece;
            slot.position = position;
            slot.captured_at = now;
        });
        if (pushed) {
            accepted += piece_frames;
        } else {
            stats_->dropped_frames.fetch_add(piece_frames, std::memory_order_relaxed);
        }
    }
    stats_->accepted_frames.fetch_add(accepted, std::memory_order_relaxed);
    if (wake_) wake_->delivered(position_);
    return accepted;
}

Result<CapturePipeline, CaptureError> new_capture_pipeline(std::uint16_t channels, std::uint32_t rate,
                                                           std::size_t capacity) {
    if (channels == 0 || channels > CaptureRingSlot::kSamples || rate == 0 || capacity == 0) {
        return fail(CaptureError{"invalid capture format or capacity"});
    }
    // The writer fills the slots on the real-time thread; touch them now, not there.
    auto ring = std::make_shared<CaptureRing>(capacity, CaptureRing::Prefault::Yes);
    auto live = std::make_shared<std::atomic<bool>>(true);
    auto stats = std::make_shared<CaptureStats>();
    auto wake = std::make_shared<CaptureWake>();
    CaptureWriter writer(ring, live, stats, channels, wake);
    return CapturePipeline{std::move(writer), std::move(ring), std::move(live), std::move(stats), std::move(wake)};
}

CaptureWorker::CaptureWorker(std::optional<CaptureWriter> writer, LiveFlag live, std::shared_ptr<CaptureStats> stats,
                             std::shared_ptr<CaptureWake> wake, std::thread thread)
    : writer_(std::move(writer)),
      live_(std::move(live)),
      stats_(std::move(stats)),
      wake_(std::move(wake)),
      thread_(std::move(thread)) {}

CaptureWorker& CaptureWorker::operator=(CaptureWorker&& other) noexcept {
    if (this != &other) {
        stop();
        writer_ = std::move(other.writer_);
        live_ = std::move(other.live_);
        stats_ = std::move(other.stats_);
        wake_ = std::move(other.wake_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

CaptureWorker::~CaptureWorker() { stop(); }

void CaptureWorker::stop() {
    if (live_) live_->store(false, std::memory_order_release);
    if (wake_) wake_->wake_now();
    if (!thread_.joinable()) return;
    // A consumer that drops its own capture runs on the worker: it cannot wait for itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

namespace {

// Set for the whole life of a capture worker, so it also covers the consumer's release when
// run_capture_worker returns.
thread_local bool capture_worker_thread = false;

}  // namespace

Result<CaptureWorker, CaptureError> spawn_capture_worker(std::uint16_t channels, std::uint32_t rate,
                                                         CaptureConsumer consumer) {
    auto pipeline = new_capture_pipeline(channels, rate, kCaptureRingSlots);
    if (!pipeline) return fail(std::move(pipeline).error());
    const bool diagnostics = audio_diagnostics_enabled();
    // The thread entry takes a copyable callable; the consumer travels in a shared box.
    auto boxed = std::make_shared<CaptureConsumer>(std::move(consumer));
    std::thread thread;
    try {
        thread = spawn_named_thread("orvane-capture", [live = pipeline->live, ring = pipeline->reader, boxed,
                                                       stats = pipeline->stats, wake = pipeline->wake, rate, channels,
                                                       diagnostics] {
            capture_worker_thread = true;
            capture_detail::run_capture_worker(live, ring, std::move(*boxed), stats, wake, rate, channels,
                                               diagnostics);
        });
    } catch (const std::system_error& e) {
        return fail(CaptureError{fmt::format("capture worker: {}", e.code().message())});
    }
    return CaptureWorker(std::move(pipeline->writer), std::move(pipeline->live), std::move(pipeline->stats),
                         std::move(pipeline->wake), std::move(thread));
}

bool on_capture_worker_thread() noexcept { return capture_worker_thread; }

bool audio_diagnostics_enabled() noexcept { return std::getenv("ORVANE_AUDIO_DIAGNOSTICS") != nullptr; }

namespace capture_detail {

ChunkAssembler::ChunkAssembler(std::uint32_t rate, std::uint16_t channels, LiveFlag live,
                               std::shared_ptr<CaptureStats> stats)
    : rate_(rate),
      channels_(channels),
      live_(std::move(live)),
      stats_(std::move(stats)),
      block_samples_(static_cast<std::size_t>(channels) * std::max<std::uint32_t>(rate / 50, 1)) {
    buffer_.reserve(block_samples_ + CaptureRingSlot::kSamples);
}

std::uint64_t ChunkAssembler::next_block_end(std::size_t slots) const noexcept {
    if (!expected_position_) return 0;
    const std::size_t channels = std::max<std::size_t>(channels_, 1);
    const std::uint64_t missing = (block_samples_ - std::min(buffer_.size(), block_samples_)) / channels;
    const std::uint64_t slot_frames = std::max<std::size_t>(CaptureRingSlot::kSamples / channels, 1);
    const std::uint64_t room = std::max<std::size_t>(slots, 1) * slot_frames;
    return *expected_position_ + std::max<std::uint64_t>(std::min(missing, room), 1);
}

void ChunkAssembler::append(const CaptureRingSlot& slot) {
    if (expected_position_ && *expected_position_ != slot.position) {
        stats_->discontinuities.fetch_add(1, std::memory_order_relaxed);
        buffer_.clear();
        start_.reset();
    }
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(slot.count, CaptureRingSlot::kSamples));
    expected_position_ = slot.position + count / std::max<std::size_t>(channels_, 1);
    if (!start_) start_ = slot.captured_at;
    buffer_.insert(buffer_.end(), slot.samples.begin(), slot.samples.begin() + static_cast<std::ptrdiff_t>(count));
}

void ChunkAssembler::emit(CaptureConsumer& consumer, CaptureClock::time_point slot_captured_at) {
    while (buffer_.size() >= block_samples_) {
        if (!live_->load(std::memory_order_acquire)) {
            buffer_.clear();
            start_.reset();
            return;
        }
        CaptureSink sink;
        sink.samples.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(block_samples_));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(block_samples_));
        sink.captured_at = *start_;
        sink.sample_rate = rate_;
        sink.channels = channels_;
        sink.target.live = live_;
        consumer(std::move(sink));
        // What is left over came from the slot just appended.
        start_ = slot_captured_at;
    }
    if (buffer_.empty()) start_.reset();
}

bool CaptureReportSchedule::due(CaptureClock::time_point now, std::uint64_t dropped_frames) {
    if (!diagnostics_ && dropped_frames == reported_dropped_) return false;
    if (now - last_report_ < std::chrono::seconds(1)) return false;
    last_report_ = now;
    reported_dropped_ = dropped_frames;
    return true;
}

std::string capture_report_fields(std::uint32_t rate, std::uint16_t channels, const CaptureStats& stats) {
    return fmt::format("rate={} channels={} accepted_frames={} dropped_frames={} discontinuities={}", rate, channels,
                       stats.accepted_frames.load(std::memory_order_relaxed),
                       stats.dropped_frames.load(std::memory_order_relaxed),
                       stats.discontinuities.load(std::memory_order_relaxed));
}

namespace {

// What the worker reports from, and where report_capture_statistics_if_due finds it.
struct WorkerReports {
    CaptureReportSchedule schedule;
    std::uint32_t rate;
    std::uint16_t channels;
    const CaptureStats& stats;

    void report_if_due() {
        if (schedule.due(CaptureClock::now(), stats.dropped_frames.load(std::memory_order_relaxed))) {
            log_line(LogStream::Err, "ORVANE_CAPTURE", capture_report_fields(rate, channels, stats));
        }
    }
};

thread_local WorkerReports* worker_reports = nullptr;

// Publishes the worker's reports to its own thread for as long as the worker runs.
class WorkerReportsScope {
public:
    explicit WorkerReportsScope(WorkerReports& reports) { worker_reports = &reports; }
    ~WorkerReportsScope() { worker_reports = nullptr; }
    WorkerReportsScope(const WorkerReportsScope&) = delete;
    WorkerReportsScope& operator=(const WorkerReportsScope&) = delete;
};

}  // namespace

void run_capture_worker(LiveFlag live, std::shared_ptr<CaptureRing> ring, CaptureConsumer consumer,
                        std::shared_ptr<CaptureStats> stats, std::shared_ptr<CaptureWake> wake, std::uint32_t rate,
                        std::uint16_t channels, bool diagnostics, std::chrono::milliseconds wake_limit) {
    ChunkAssembler assembler(rate, channels, live, stats);
    WorkerReports reports{CaptureReportSchedule(diagnostics, CaptureClock::now()), rate, channels, *stats};
    const WorkerReportsScope published(reports);
    while (live->load(std::memory_order_acquire)) {
        // The slot is copied out and released before the consumer runs, so a slow consumer
        // does not also hold a slot back from the writer.
        CaptureClock::time_point slot_captured_at{};
        const bool got = ring->pop_with([&](const CaptureRingSlot& slot) {
            assembler.append(slot);
            slot_captured_at = slot.captured_at;
        });
        if (got) {
            assembler.emit(consumer, slot_captured_at);
        } else {
            // Asleep until the frames that complete the next block have come, but never so long
            // that the ring could fill meanwhile.
            const std::uint64_t wake_at = assembler.next_block_end(ring->capacity() / 2);
            wake->sleep_until(wake_at, [&ring] { return ring->available() > 0; }, wake_limit);
        }
        reports.report_if_due();
    }
}

}  // namespace capture_detail

void report_capture_statistics_if_due() noexcept {
    if (capture_detail::worker_reports == nullptr) return;
    try {
        capture_detail::worker_reports->report_if_due();
    } catch (...) {
        // A statistics line that cannot be formatted is dropped, as one that cannot be written.
    }
}
}  // namespace orvane
