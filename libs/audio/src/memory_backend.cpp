/*
 * Implements the audio backend interface in memory, with no sound system behind it. The test or
 * program side holds a MemoryAudio, sets devices, errors and hooks on it, and passes its factory
 * to the code that wants a backend. Streams opened through that backend are recorded as
 * MemoryStream objects, through which the holder pushes samples, states and device changes into
 * the registered callbacks. Two locks divide the state: the mutex of MemoryAudio guards the
 * settings and the stream list, and the callback mutex of each stream guards delivery against stop
 * and destruction.
 */
#include "orvane/audio/memory_backend.hpp"

#include <utility>

namespace orvane {

long MemoryStream::render(std::span<float> out) {
    // The span holds interleaved samples, so 960 samples at 2 channels are 480 frames; with 961
    // the odd sample is not counted. The minimum of 1 avoids a division by zero when no channels
    // are set.
    const long frames = static_cast<long>(out.size() / std::max<std::uint32_t>(params_.channels, 1));
    return data(nullptr, out.data(), frames);
}

long MemoryStream::capture(std::span<const float> in) {
    const long frames = static_cast<long>(in.size() / std::max<std::uint32_t>(params_.channels, 1));
    // The null output marks a capture period, just as render passes a null input.
    return data(in.data(), nullptr, frames);
}

long MemoryStream::data(const float* in, float* out, long frames) {
    // Held for the whole callback, so stopping or destroying the stream from another thread waits
    // until on_data has returned. Once the stream is destroyed callbacks_ is null and the result
    // is 0 frames.
    std::lock_guard lock(callback_mutex_);
    return callbacks_ != nullptr ? callbacks_->on_data(in, out, frames) : 0;
}

void MemoryStream::report_state(BackendStreamState state) {
    std::lock_guard lock(callback_mutex_);
    if (callbacks_ != nullptr) callbacks_->on_state(state);
}

void MemoryStream::change_device() {
    std::lock_guard lock(callback_mutex_);
    if (callbacks_ != nullptr) callbacks_->on_device_changed();
}

namespace {

// Owns its copy of the devices as well as the records made from them, because the handles point
// into that copy.
class MemoryCollection final : public DeviceCollection {
public:
    explicit MemoryCollection(std::vector<MemoryDevice> devices) : devices_(std::move(devices)) {
        infos_.reserve(devices_.size());
        // Walks the member by reference, so &d is the address of the stored element, which stays
        // put as devices_ is not changed afterwards. The constructor parameter has been moved from
        // and must not be read here.
        for (const MemoryDevice& d : devices_) {
            BackendDeviceInfo info;
            // A device marked as the sentinel gets a null handle, the case that resolve_device
            // refuses for an explicit selection.
            info.handle = d.default_sentinel ? nullptr : static_cast<const void*>(&d);
            info.device_id = d.id;
            info.friendly_name = d.name;
            info.state = d.state;
            info.preferred_multimedia = d.preferred;
            info.max_channels = d.channels;
            info.default_rate = d.rate;
            infos_.push_back(std::move(info));
        }
    }
    std::span<const BackendDeviceInfo> devices() const noexcept override { return infos_; }

private:
    std::vector<MemoryDevice> devices_;
    std::vector<BackendDeviceInfo> infos_;
};

}  // namespace

// The backend's side of a stream. It shares the MemoryStream with the list in MemoryAudio, so the
// counters and flags can still be read after this object is gone.
class MemoryBackendStream final : public BackendStream {
public:
    MemoryBackendStream(std::shared_ptr<MemoryAudio> audio, std::shared_ptr<MemoryStream> stream)
        : audio_(std::move(audio)), stream_(std::move(stream)) {}
    ~MemoryBackendStream() override {
        // Waits for a running callback and then detaches the callbacks under the same lock, so no
        // later render, capture or report can reach an object its owner may already have freed.
        std::lock_guard lock(stream_->callback_mutex_);
        stream_->callbacks_ = nullptr;
        // Destruction counts as a stop too: one explicit stop followed by destruction leaves the
        // count 2 higher.
        stream_->stop_calls_.fetch_add(1);
        stream_->destroyed_.store(true);
    }
    MemoryBackendStream(const MemoryBackendStream&) = delete;
    MemoryBackendStream& operator=(const MemoryBackendStream&) = delete;

    Status<LibraryCode> start() override {
        // Counted before the error is looked up, so a refused start is included.
        stream_->start_calls_.fetch_add(1);
        std::lock_guard lock(audio_->mutex_);
        if (audio_->start_error_) return fail(*audio_->start_error_);
        return {};
    }
    Status<LibraryCode> stop() override {
        // Taking the callback lock makes stop wait for a callback in progress. The callbacks stay
        // attached; only the destructor removes them.
        std::lock_guard lock(stream_->callback_mutex_);
        stream_->stop_calls_.fetch_add(1);
        return {};
    }
    Result<std::uint32_t, LibraryCode> latency() override {
        // The value belongs to MemoryAudio and is read on each call, so a change reaches streams
        // that are already open.
        std::lock_guard lock(audio_->mutex_);
        return audio_->stream_latency_;
    }
    Status<LibraryCode> register_device_changed() override {
        stream_->device_changed_registered_.store(true);
        return {};
    }
    std::uint64_t callback_thread() const noexcept override { return stream_->callback_thread_.load(); }

private:
    std::shared_ptr<MemoryAudio> audio_;
    std::shared_ptr<MemoryStream> stream_;
};

// One context made by the factory. It holds no settings of its own: each answer is read from the
// shared MemoryAudio at the time of the call.
class MemoryBackendImpl final : public AudioBackend {
public:
    explicit MemoryBackendImpl(std::shared_ptr<MemoryAudio> audio) : audio_(std::move(audio)) {
        std::lock_guard lock(audio_->mutex_);
        audio_->context_alive_ = true;
        ++audio_->contexts_created_;
    }
    ~MemoryBackendImpl() override {
        {
            // The inner scope releases the lock before run_hook takes it again. The flag is
            // cleared first, so the hook already sees the context as gone.
            std::lock_guard lock(audio_->mutex_);
            audio_->context_alive_ = false;
        }
        run_hook(&MemoryAudio::on_context_destroyed_);
    }
    MemoryBackendImpl(const MemoryBackendImpl&) = delete;
    MemoryBackendImpl& operator=(const MemoryBackendImpl&) = delete;

    std::string backend_id() const override {
        std::lock_guard lock(audio_->mutex_);
        return audio_->backend_id_;
    }

    Result<std::unique_ptr<DeviceCollection>, LibraryCode> enumerate_devices(StreamDirection direction) override {
        // Runs before the lock is taken and before any setting is read, so a hook can change the
        // devices or the error and this same call will see it.
        run_hook(&MemoryAudio::on_enumerate_);
        std::lock_guard lock(audio_->mutex_);
        const auto index = static_cast<std::size_t>(direction);
        if (audio_->enumerate_error_[index]) return fail(*audio_->enumerate_error_[index]);
        // A copy of the configured list: a later set_devices changes neither this collection nor
        // the handles taken from it.
        auto devices = direction == StreamDirection::Input ? audio_->inputs_ : audio_->outputs_;
        return std::unique_ptr<DeviceCollection>(std::make_unique<MemoryCollection>(std::move(devices)));
    }

    Result<std::uint32_t, LibraryCode> preferred_sample_rate() override {
        std::lock_guard lock(audio_->mutex_);
        return audio_->preferred_rate_;
    }

    Result<std::uint32_t, LibraryCode> min_latency(const StreamParams&) override {
        std::lock_guard lock(audio_->mutex_);
        return audio_->min_latency_;
    }

    Result<std::unique_ptr<BackendStream>, LibraryCode> stream_init(std::string_view name, StreamDirection direction,
                                                                    const void* device, const StreamParams& params,
                                                                    std::uint32_t latency_frames,
                                                                    StreamCallbacks& callbacks) override {
        run_hook(&MemoryAudio::on_stream_init_);
        std::lock_guard lock(audio_->mutex_);
        // A refused open returns before the stream is recorded, so it never shows up in streams()
        // or live_streams().
        if (audio_->stream_init_error_) return fail(*audio_->stream_init_error_);
        auto stream = std::make_shared<MemoryStream>();
        stream->name_ = std::string(name);
        stream->direction_ = direction;
        // The handle must come from a MemoryCollection that is still alive, since it is read here
        // as a MemoryDevice. A null device leaves the recorded id unset.
        if (device != nullptr) stream->device_id_ = static_cast<const MemoryDevice*>(device)->id;
        stream->params_ = params;
        stream->latency_frames_ = latency_frames;
        stream->callbacks_ = &callbacks;
        // The list keeps its own reference to the stream, which is why the local pointer can be
        // moved on the next line.
        audio_->streams_.push_back(stream);
        return std::unique_ptr<BackendStream>(std::make_unique<MemoryBackendStream>(audio_, std::move(stream)));
    }

    // Copies the chosen hook under the lock and calls it without the lock, so the hook may call
    // the setters and getters of MemoryAudio, which all take that mutex. An empty hook is passed
    // over.
    void run_hook(std::function<void()> MemoryAudio::*hook) {
        std::function<void()> copy;
        {
            std::lock_guard lock(audio_->mutex_);
            copy = (*audio_).*hook;
        }
        if (copy) copy();
    }

private:
    std::shared_ptr<MemoryAudio> audio_;
};

BackendFactory MemoryAudio::factory() {
    // The captured shared pointer keeps the MemoryAudio alive as long as the factory exists.
    // shared_from_this requires that the object is already owned by a shared_ptr when factory() is
    // called.
    return [self = shared_from_this()]() -> Result<std::unique_ptr<AudioBackend>, LibraryCode> {
        std::function<void()> hook;
        {
            std::lock_guard lock(self->mutex_);
            hook = self->on_init_;
        }
        if (hook) hook();
        {
            // The error is read after the hook, so the hook can still decide the outcome. The
            // scope ends before the backend is built, because its constructor locks the same
            // mutex.
            std::lock_guard lock(self->mutex_);
            if (self->init_error_) return fail(*self->init_error_);
        }
        return std::unique_ptr<AudioBackend>(std::make_unique<MemoryBackendImpl>(self));
    };
}

void MemoryAudio::set_backend_id(std::string id) {
    std::lock_guard lock(mutex_);
    backend_id_ = std::move(id);
}

void MemoryAudio::set_devices(StreamDirection direction, std::vector<MemoryDevice> devices) {
    std::lock_guard lock(mutex_);
    (direction == StreamDirection::Input ? inputs_ : outputs_) = std::move(devices);
}

void MemoryAudio::fail_init(std::optional<LibraryCode> code) {
    // As in the other fail_ setters, the code stays in force for each later call until nullopt
    // clears it; it is not used up by the first failure.
    std::lock_guard lock(mutex_);
    init_error_ = code;
}

void MemoryAudio::fail_enumerate(StreamDirection direction, std::optional<LibraryCode> code) {
    std::lock_guard lock(mutex_);
    // Indexed by the numeric value of the direction, exactly as enumerate_devices reads it, so
    // input and output can fail independently.
    enumerate_error_[static_cast<std::size_t>(direction)] = code;
}

void MemoryAudio::set_preferred_rate(Result<std::uint32_t, LibraryCode> rate) {
    // Stores the whole Result, so passing an error makes the query itself fail with that code. The
    // two latency setters work alike.
    std::lock_guard lock(mutex_);
    preferred_rate_ = rate;
}

void MemoryAudio::set_min_latency(Result<std::uint32_t, LibraryCode> frames) {
    std::lock_guard lock(mutex_);
    min_latency_ = frames;
}

void MemoryAudio::fail_stream_init(std::optional<LibraryCode> code) {
    std::lock_guard lock(mutex_);
    stream_init_error_ = code;
}

void MemoryAudio::fail_start(std::optional<LibraryCode> code) {
    std::lock_guard lock(mutex_);
    start_error_ = code;
}

void MemoryAudio::set_stream_latency(Result<std::uint32_t, LibraryCode> frames) {
    std::lock_guard lock(mutex_);
    stream_latency_ = frames;
}

void MemoryAudio::on_init(std::function<void()> hook) {
    // Replaces any earlier hook; an empty function removes it.
    std::lock_guard lock(mutex_);
    on_init_ = std::move(hook);
}

void MemoryAudio::on_enumerate(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_enumerate_ = std::move(hook);
}

void MemoryAudio::on_stream_init(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_stream_init_ = std::move(hook);
}

void MemoryAudio::on_context_destroyed(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_context_destroyed_ = std::move(hook);
}

std::vector<std::shared_ptr<MemoryStream>> MemoryAudio::streams() const {
    std::lock_guard lock(mutex_);
    // Returns a copy of the list, which the caller can walk without the lock. Destroyed streams
    // remain in it, in the order they were opened.
    return streams_;
}

std::shared_ptr<MemoryStream> MemoryAudio::last_stream() const {
    std::lock_guard lock(mutex_);
    // Null before the first successful open. The stream returned may already be destroyed, as
    // entries are not removed.
    return streams_.empty() ? nullptr : streams_.back();
}

int MemoryAudio::live_streams() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    // Counts by flag rather than by list size: after three opens and one destruction the list
    // holds 3 and the result is 2.
    for (const auto& s : streams_) n += s->destroyed() ? 0 : 1;
    return n;
}

bool MemoryAudio::context_alive() const {
    std::lock_guard lock(mutex_);
    return context_alive_;
}

}  // namespace orvane

namespace orvane {

int MemoryAudio::contexts_created() const {
    std::lock_guard lock(mutex_);
    // Grows with each backend built and never falls, so it shows how often a context was
    // recreated; a failed init adds nothing.
    return contexts_created_;
}

}  // namespace orvane
