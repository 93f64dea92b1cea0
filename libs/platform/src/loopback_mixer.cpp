#include "loopback_mixer.hpp"

#include <algorithm>

namespace orvane::platform::loopback_detail {

LoopbackMixer::LoopbackMixer(std::uint32_t rate, std::uint16_t channels, std::size_t output_slots)
    : rate_(rate),
      channels_(channels),
      packet_frames_(std::max<std::uint32_t>(
          1, std::min<std::uint32_t>(static_cast<std::uint32_t>(kSlotSamples / channels), rate / 100))),
      capacity_frames_(rate),
      // Ten bursts of the 10 ms the streams are asked for: a loaded machine delivers late and
      // in clumps, and a gap costs the listener more than 100 ms of delay does.
      prebuffer_frames_(std::max<std::size_t>(rate / 10, 1)),
      // More than this means the stream's clock runs ahead of ours; it is cut back rather
      // than let the delay grow.
      max_fill_frames_(rate / 2),
      // A clock held up for less than this makes up for what it missed; streams buffer a full
      // second, so nothing was lost yet.
      max_catch_up_frames_(rate / 2),
      // The consumer reads one slot at a time in place; slots stay put until it releases them.
      output_(output_slots, LoopbackRing::Prefault::Yes) {}

std::uint32_t LoopbackMixer::buffer_frames() const noexcept {
    return static_cast<std::uint32_t>(packet_frames_ * output_.capacity());
}

void LoopbackMixer::add_source(std::uint32_t id) {
    if (sources_.contains(id)) return;
    Source source;
    source.buffer.assign(capacity_frames_ * channels_, 0.0f);
    sources_.emplace(id, std::move(source));
}

void LoopbackMixer::remove_source(std::uint32_t id) { sources_.erase(id); }

void LoopbackMixer::append(Source& source, const float* samples, std::size_t frames) {
    const std::size_t room = capacity_frames_ - source.fill;
    if (frames > room) {
        discontinuity_pending_ = true;
        frames = room;
    }
    std::size_t write_frame = (source.read_frame + source.fill) % capacity_frames_;
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t run = std::min(frames - done, capacity_frames_ - write_frame);
        float* target = source.buffer.data() + write_frame * channels_;
        if (samples != nullptr) {
            std::copy_n(samples + done * channels_, run * channels_, target);
        } else {
            std::fill_n(target, run * channels_, 0.0f);
        }
        done += run;
        write_frame = (write_frame + run) % capacity_frames_;
    }
    source.fill += frames;
}

void LoopbackMixer::discard(Source& source, std::size_t frames) {
    frames = std::min(frames, source.fill);
    source.read_frame = (source.read_frame + frames) % capacity_frames_;
    source.fill -= frames;
}

void LoopbackMixer::write_source(std::uint32_t id, const float* samples, std::size_t frames) {
    auto it = sources_.find(id);
    if (it == sources_.end() || samples == nullptr) return;
    append(it->second, samples, frames);
}

void LoopbackMixer::write_hole(std::uint32_t id, std::size_t frames) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    discontinuity_pending_ = true;
    append(it->second, nullptr, frames);
}

bool LoopbackMixer::mix_into(float* out, std::size_t frames) {
    bool contributed = false;
    for (auto& [id, source] : sources_) {
        if (!source.primed) {
            if (source.fill < prebuffer_frames_) continue;
            source.primed = true;
        }
        if (source.fill > max_fill_frames_) {
            discard(source, source.fill - prebuffer_frames_);
            discontinuity_pending_ = true;
        }
        const std::size_t take = std::min(frames, source.fill);
        std::size_t done = 0;
        while (done < take) {
            const std::size_t run = std::min(take - done, capacity_frames_ - source.read_frame);
            const float* from = source.buffer.data() + source.read_frame * channels_;
            float* to = out + done * channels_;
            for (std::size_t i = 0; i < run * channels_; ++i) to[i] += from[i];
            done += run;
            source.read_frame = (source.read_frame + run) % capacity_frames_;
        }
        source.fill -= take;
        contributed = contributed || take > 0;
        // Ran dry: the stream ended or paused. It waits for a fresh cushion before it plays
        // again, rather than stutter one burst at a time.
        if (take < frames) source.primed = false;
    }
    return contributed;
}

void LoopbackMixer::produce_packet() {
    const std::size_t frames = packet_frames_;
    const bool pushed = output_.push_with([&](LoopbackSlot& slot) {
        std::fill_n(slot.samples.data(), frames * channels_, 0.0f);
        const bool contributed = mix_into(slot.samples.data(), frames);
        slot.frames = static_cast<std::uint32_t>(frames);
        slot.flags = (contributed ? 0u : kLoopbackSilent) | (discontinuity_pending_ ? kLoopbackDiscontinuity : 0u);
        discontinuity_pending_ = false;
    });
    if (!pushed) {
        // Nobody reads: the packet is lost, but the streams move on in time all the same.
        for (auto& [id, source] : sources_) {
            if (source.primed) {
                const std::size_t take = std::min(frames, source.fill);
                discard(source, take);
                if (take < frames) source.primed = false;
            }
        }
        discontinuity_pending_ = true;
    }
    produced_frames_ += frames;
}

std::size_t LoopbackMixer::advance_to(std::chrono::microseconds elapsed) {
    const auto us = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
    const std::uint64_t due_total = us * rate_ / 1'000'000u;
    if (due_total <= produced_frames_) return 0;
    std::uint64_t due = due_total - produced_frames_;
    if (due > max_catch_up_frames_) {
        // The clock's thread was held up for long: what fell behind is skipped, not produced
        // in a rush that would only overflow the consumer.
        const std::uint64_t skipped = due - packet_frames_;
        produced_frames_ += skipped;
        due = packet_frames_;
        discontinuity_pending_ = true;
    }
    std::size_t packets = 0;
    while (due >= packet_frames_) {
        produce_packet();
        due -= packet_frames_;
        ++packets;
    }
    return packets;
}

}  // namespace orvane::platform::loopback_detail
