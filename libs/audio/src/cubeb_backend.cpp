// The audio library backend over cubeb: the only file that includes cubeb.h.
#include <cubeb/cubeb.h>

#include <atomic>
#include <utility>
#include <vector>

#include "orvane/audio/backend.hpp"
#include "orvane/platform/cubeb_mends.hpp"
#include "orvane/platform/thread_priority.hpp"

namespace orvane {

namespace {

// The context is named after the program; the backend is the library's default choice, which
// is PulseAudio on this platform.
constexpr const char* kContextName = "Orvane";
constexpr const char* kBackendName = nullptr;

// Picks the list to enumerate; anything other than Input is treated as output, the same split
// stream_init makes.
cubeb_device_type device_type(StreamDirection direction) {
    return direction == StreamDirection::Input ? CUBEB_DEVICE_TYPE_INPUT : CUBEB_DEVICE_TYPE_OUTPUT;
}

// Builds the format record for both min_latency and stream_init, so the latency question is asked
// about the very format the stream will open with. The fixed 32-bit float sample format is what
// allows data_trampoline to cast the raw buffers to float pointers.
cubeb_stream_params to_cubeb(const StreamParams& params) {
    cubeb_stream_params p{};
    p.format = CUBEB_SAMPLE_FLOAT32LE;
    p.rate = params.rate;
    p.channels = params.channels;
    switch (params.layout) {
        case ChannelLayout::Mono: p.layout = CUBEB_LAYOUT_MONO; break;
        case ChannelLayout::Stereo: p.layout = CUBEB_LAYOUT_STEREO; break;
        case ChannelLayout::Undefined: p.layout = CUBEB_LAYOUT_UNDEFINED; break;
    }
    // Keeps a stream on the device it was opened with instead of letting the library move it when
    // the system default changes.
    p.prefs = CUBEB_STREAM_PREF_DISABLE_DEVICE_SWITCHING;
    return p;
}

// Keeps a missing text apart from an empty one: null gives nullopt, while an empty C string gives
// an empty std::string.
std::optional<std::string> text_of(const char* s) {
    if (s == nullptr) return std::nullopt;
    return std::string(s);
}

// Owns one enumeration result of the library and presents it as the program's records. Texts are
// copied into infos_, but each handle is the library's own device id, to be used only while this
// object lives.
class CubebCollection final : public DeviceCollection {
public:
    CubebCollection(cubeb* context, cubeb_device_collection collection)
        : context_(context), collection_(collection) {
        infos_.reserve(collection_.count);
        for (size_t i = 0; i < collection_.count; ++i) {
            const cubeb_device_info& d = collection_.device[i];
            BackendDeviceInfo info;
            info.handle = d.devid;
            info.device_id = text_of(d.device_id);
            info.friendly_name = text_of(d.friendly_name);
            // Any state that is neither enabled nor unplugged is reported as Disabled, so an
            // unexpected value never passes for a usable device.
            info.state = d.state == CUBEB_DEVICE_STATE_ENABLED     ? DeviceState::Enabled
                         : d.state == CUBEB_DEVICE_STATE_UNPLUGGED ? DeviceState::Unplugged
                                                                   : DeviceState::Disabled;
            // The preference is a bit mask, so the multimedia bit is tested alone: a device
            // preferred only for voice or notifications gives false here.
            info.preferred_multimedia = (d.preferred & CUBEB_DEVICE_PREF_MULTIMEDIA) != 0;
            info.max_channels = d.max_channels;
            info.default_rate = d.default_rate;
            infos_.push_back(std::move(info));
        }
    }
    // The library needs the context to free the collection, so each collection must be gone before
    // the CubebBackend that made it destroys that context.
    ~CubebCollection() override { cubeb_device_collection_destroy(context_, &collection_); }
    // A copy would free the same library collection a second time.
    CubebCollection(const CubebCollection&) = delete;
    CubebCollection& operator=(const CubebCollection&) = delete;

    std::span<const BackendDeviceInfo> devices() const noexcept override { return infos_; }

private:
    cubeb* context_;
    cubeb_device_collection collection_;
    std::vector<BackendDeviceInfo> infos_;
};

// What the library hands each callback of one stream: the program's callbacks, and the thread
// the data callback was first seen on, so that the controller can ask real-time scheduling for
// it (never from the callback itself: the request may wait on the system).
struct StreamUser {
    // Borrowed, not owned: the callbacks object must outlive the stream, because the trampolines
    // follow this pointer without checking it.
    StreamCallbacks* callbacks = nullptr;
    // 0 means that no data callback has run yet.
    std::atomic<std::uint64_t> callback_thread{0};
};

// Entered by the library with the StreamUser given to stream_init. The frame count returned by
// on_data goes back unchanged, so the program's callback decides how much of the period counts as
// handled.
long data_trampoline(cubeb_stream*, void* user, const void* input, void* output, long frames) {
    auto* u = static_cast<StreamUser*>(user);
    // One relaxed load per period once the thread is known; reading the thread id is a plain
    // system call that neither allocates nor waits.
    if (u->callback_thread.load(std::memory_order_relaxed) == 0) {
        // Relaxed order is enough because the id is a lone number that guards no other data. Once
        // a nonzero id is stored it stays, even if a later callback runs on another thread.
        u->callback_thread.store(platform::current_system_thread().value, std::memory_order_relaxed);
    }
    return u->callbacks->on_data(static_cast<const float*>(input), static_cast<float*>(output), frames);
}

void state_trampoline(cubeb_stream*, void* user, cubeb_state state) {
    // Starting from Error means that a state value outside the four cases is reported as a failure
    // rather than ignored.
    BackendStreamState mapped = BackendStreamState::Error;
    switch (state) {
        case CUBEB_STATE_STARTED: mapped = BackendStreamState::Started; break;
        case CUBEB_STATE_STOPPED: mapped = BackendStreamState::Stopped; break;
        case CUBEB_STATE_DRAINED: mapped = BackendStreamState::Drained; break;
        case CUBEB_STATE_ERROR: mapped = BackendStreamState::Error; break;
    }
    static_cast<StreamUser*>(user)->callbacks->on_state(mapped);
}

// Receives the same StreamUser as the other two trampolines, since the library passes the stream's
// user pointer here as well. It runs only after register_device_changed has succeeded.
void device_changed_trampoline(void* user) { static_cast<StreamUser*>(user)->callbacks->on_device_changed(); }

// Turns the library's return convention into a Status: CUBEB_OK becomes success and any other
// value is carried unchanged inside the LibraryCode.
Status<LibraryCode> status_of(int rv) {
    if (rv == CUBEB_OK) return {};
    return fail(LibraryCode{rv});
}

// Owns an initialised library stream together with the user record its callbacks read. The two
// must live and die together, as the library holds a raw pointer to the record.
class CubebStream final : public BackendStream {
public:
    // Moving the unique_ptr leaves the StreamUser at its address, so the pointer already given to
    // the library stays valid.
    CubebStream(cubeb_stream* stream, std::unique_ptr<StreamUser> user) : stream_(stream), user_(std::move(user)) {}
    ~CubebStream() override {
        // The library requires a stopped stream before destruction; the user record goes after
        // it, once no callback can run.
        cubeb_stream_stop(stream_);
        // The destructor body runs before the members are destroyed, so user_ is still alive
        // during this call.
        cubeb_stream_destroy(stream_);
    }
    CubebStream(const CubebStream&) = delete;
    CubebStream& operator=(const CubebStream&) = delete;

    Status<LibraryCode> start() override { return status_of(cubeb_stream_start(stream_)); }
    Status<LibraryCode> stop() override { return status_of(cubeb_stream_stop(stream_)); }
    Result<std::uint32_t, LibraryCode> latency() override {
        uint32_t frames = 0;
        const int rv = cubeb_stream_get_latency(stream_, &frames);
        if (rv != CUBEB_OK) return fail(LibraryCode{rv});
        return frames;
    }
    Status<LibraryCode> register_device_changed() override {
        return status_of(cubeb_stream_register_device_changed_callback(stream_, &device_changed_trampoline));
    }
    // Gives 0 until the first data callback has run, so a caller that wants the thread has to ask
    // again after start.
    std::uint64_t callback_thread() const noexcept override {
        return user_->callback_thread.load(std::memory_order_relaxed);
    }

private:
    cubeb_stream* stream_;
    std::unique_ptr<StreamUser> user_;
};

// Owns the library context. Collections and streams made here keep using that context without
// owning it, so they must all be destroyed before this object.
class CubebBackend final : public AudioBackend {
public:
    explicit CubebBackend(cubeb* context) : context_(context) {}
    ~CubebBackend() override { cubeb_destroy(context_); }
    CubebBackend(const CubebBackend&) = delete;
    CubebBackend& operator=(const CubebBackend&) = delete;

    std::string backend_id() const override {
        const char* id = cubeb_get_backend_id(context_);
        // A null name from the library becomes an empty string, because building std::string from
        // null is undefined.
        return id != nullptr ? std::string(id) : std::string();
    }

    Result<std::unique_ptr<DeviceCollection>, LibraryCode> enumerate_devices(StreamDirection direction) override {
        cubeb_device_collection collection{};
        const int rv = cubeb_enumerate_devices(context_, device_type(direction), &collection);
        if (rv != CUBEB_OK) return fail(LibraryCode{rv});
        // The struct is copied into CubebCollection, which from here on is the one that frees it.
        // After a failed enumeration no collection object is made, so nothing is freed.
        return std::unique_ptr<DeviceCollection>(std::make_unique<CubebCollection>(context_, collection));
    }

    Result<std::uint32_t, LibraryCode> preferred_sample_rate() override {
        uint32_t rate = 0;
        const int rv = cubeb_get_preferred_sample_rate(context_, &rate);
        if (rv != CUBEB_OK) return fail(LibraryCode{rv});
        return rate;
    }

    Result<std::uint32_t, LibraryCode> min_latency(const StreamParams& params) override {
        // The library takes a pointer to its own parameter type, so a local record is filled for
        // the length of the call.
        cubeb_stream_params p = to_cubeb(params);
        uint32_t frames = 0;
        const int rv = cubeb_get_min_latency(context_, &p, &frames);
        if (rv != CUBEB_OK) return fail(LibraryCode{rv});
        return frames;
    }

    Result<std::unique_ptr<BackendStream>, LibraryCode> stream_init(std::string_view name, StreamDirection direction,
                                                                    const void* device, const StreamParams& params,
                                                                    std::uint32_t latency_frames,
                                                                    StreamCallbacks& callbacks) override {
        cubeb_stream_params p = to_cubeb(params);
        const bool input = direction == StreamDirection::Input;
        // A string_view need not end in a null character; this copy supplies the one that c_str()
        // promises.
        const std::string stream_name(name);
        // On the heap so that its address survives the later move into CubebStream. Its callbacks
        // pointer is set before the library first sees the record.
        auto user = std::make_unique<StreamUser>();
        user->callbacks = &callbacks;
        cubeb_stream* stream = nullptr;
        // Exactly one direction is opened. For Input, the device and &p fill the input pair and
        // the output pair is null; for output it is the reverse. A null device in the active pair
        // would mean the system default.
        const int rv = cubeb_stream_init(context_, &stream, stream_name.c_str(), input ? device : nullptr,
                                         input ? &p : nullptr, input ? nullptr : device, input ? nullptr : &p,
                                         latency_frames, &data_trampoline, &state_trampoline, user.get());
        // On failure `user` is still owned here and is freed on return, as no stream exists to use
        // it.
        if (rv != CUBEB_OK) return fail(LibraryCode{rv});
        return std::unique_ptr<BackendStream>(std::make_unique<CubebStream>(stream, std::move(user)));
    }

private:
    cubeb* context_;
};

}  // namespace

// Hands out a function, so no context is created until the factory is called, and each successful
// call makes a separate context owned by its CubebBackend.
BackendFactory cubeb_backend_factory() {
    return []() -> Result<std::unique_ptr<AudioBackend>, LibraryCode> {
        platform::link_cubeb_mends();
        cubeb* context = nullptr;
        const int rv = cubeb_init(&context, kContextName, kBackendName);
        if (rv != CUBEB_OK) return fail(LibraryCode{rv});
        return std::unique_ptr<AudioBackend>(std::make_unique<CubebBackend>(context));
    };
}

}  // namespace orvane
