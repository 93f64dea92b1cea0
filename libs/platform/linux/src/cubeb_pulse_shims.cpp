// Two mends for libcubeb's PulseAudio backend (Debian's 0.0~git20230201), made by defining
// libpulse functions in front of the library: libcubeb's calls bind to the program's
// definitions, which hand every call on to libpulse's own.
//
// Null default names. To list the devices, libcubeb asks for the server information, keeps the
// default sink and source names it gives (none when the server names no default: a server that
// has just started, or whose last device has just gone), then asks for the devices and compares
// each one's name with the kept default, with no check for none. A device that appears between
// the two answers (the first sink of a server coming back) crashes the program. A server
// information request that libcubeb makes for such a listing, whose answer goes to a record on
// the asking thread's stack, is therefore answered with empty default names in place of none:
// the devices are then listed as not the default, as they are. libcubeb's other server
// information requests (its context's start, its reaction to a server change) pass a record on
// the heap and see the answer unchanged.
//
// The leak (AddressSanitizer builds only). libcubeb subscribes to the server's events and, at
// every server change (a new default device), asks for the server information without
// releasing the operation libpulse hands back: 88 bytes per event, unreachable once answered.
// A suppression cannot single that block out: libpulse is built without frame pointers, so the
// leak's stack ends at pa_xmalloc, and libpulse recycles its operations through a free list, so
// a complete stack would name whichever request first allocated the block, often one of ours.
// So a subscription callback that lies in libcubeb is registered through a wrapper that calls
// it unchanged and marks its thread as handling a cubeb event meanwhile; a server-information
// request made there, whose answer goes to libcubeb, is the unreleased one and is exempted from
// the leak check (__lsan_ignore_object). Requests made anywhere else, ours included, are
// checked as before.
//
// Should libcubeb one day check for the missing names and release that request, this file and
// its call in the audio library go.
#include "orvane/platform/cubeb_mends.hpp"

#include "orvane/platform/leak_checked.hpp"

#include <dlfcn.h>
#include <pthread.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>

#if defined(ORVANE_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace orvane::platform {

// Its only work is to be linked: the definitions below come with it.
void link_cubeb_mends() noexcept {}

}  // namespace orvane::platform

namespace {

bool lies_in_libcubeb(const void* function) {
    Dl_info info{};
    return function != nullptr && dladdr(function, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libcubeb") != nullptr;
}

// libpulse's own definition of `name`, the one after the program's.
template <class Function>
Function libpulse_definition(const char* name) {
    void* found = dlvsym(RTLD_NEXT, name, "PULSE_0");
    if (found == nullptr) {
        std::fprintf(stderr, "cubeb shims: libpulse has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// True when `address` lies on the calling thread's stack.
bool on_own_stack(const void* address) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return false;
    void* base = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0;
    pthread_attr_destroy(&attributes);
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto low = reinterpret_cast<std::uintptr_t>(base);
    return known && at >= low && at < low + size;
}

// libcubeb's callbacks with their userdata, as handed to libpulse through a wrapper: each
// distinct pair stays for the life of the process (a few), as libpulse may call the wrapper
// after its caller has gone on.
template <class Callback>
struct CubebCall {
    Callback callback;
    void* userdata;
};

template <class Callback>
void* kept_call(Callback callback, void* userdata) {
    // Never destroyed: the audio threads may still list devices or get libpulse's answers while
    // the program's exit runs the destructors of its statics.
    static auto* const lock = new std::mutex;
    static auto* const calls = new std::list<CubebCall<Callback>>;
    const std::lock_guard held(*lock);
    for (CubebCall<Callback>& known : *calls) {
        if (known.callback == callback && known.userdata == userdata) return &known;
    }
    return &calls->emplace_back(CubebCall<Callback>{callback, userdata});
}

// A listing's server information request: libcubeb's callback and its record on the stack.
using ListingRequest = CubebCall<pa_server_info_cb_t>;

void answer_listing(pa_context* context, const pa_server_info* info, void* data) {
    const auto* request = static_cast<const ListingRequest*>(data);
    if (info == nullptr || (info->default_sink_name != nullptr && info->default_source_name != nullptr)) {
        request->callback(context, info, request->userdata);
        return;
    }
    pa_server_info named = *info;
    if (named.default_sink_name == nullptr) named.default_sink_name = "";
    if (named.default_source_name == nullptr) named.default_source_name = "";
    request->callback(context, &named, request->userdata);
}

#if defined(ORVANE_LEAK_CHECKED)
thread_local bool handling_cubeb_event = false;

// One per cubeb context and subscription.
using CubebSubscriber = CubebCall<pa_context_subscribe_cb_t>;

void run_cubeb_event(pa_context* context, pa_subscription_event_type_t event, std::uint32_t index, void* data) {
    const auto* subscriber = static_cast<const CubebSubscriber*>(data);
    handling_cubeb_event = true;
    subscriber->callback(context, event, index, subscriber->userdata);
    handling_cubeb_event = false;
}
#endif

}  // namespace

#if defined(ORVANE_LEAK_CHECKED)
extern "C" void pa_context_set_subscribe_callback(pa_context* context, pa_context_subscribe_cb_t callback,
                                                  void* userdata) {
    using Function = void (*)(pa_context*, pa_context_subscribe_cb_t, void*);
    static const Function next = libpulse_definition<Function>("pa_context_set_subscribe_callback");
    if (lies_in_libcubeb(reinterpret_cast<const void*>(callback))) {
        next(context, run_cubeb_event, kept_call(callback, userdata));
        return;
    }
    next(context, callback, userdata);
}
#endif

extern "C" pa_operation* pa_context_get_server_info(pa_context* context, pa_server_info_cb_t callback,
                                                   void* userdata) {
    using Function = pa_operation* (*)(pa_context*, pa_server_info_cb_t, void*);
    static const Function next = libpulse_definition<Function>("pa_context_get_server_info");
    const bool from_cubeb = lies_in_libcubeb(reinterpret_cast<const void*>(callback));
    pa_operation* operation = from_cubeb && on_own_stack(userdata)
                                  ? next(context, answer_listing, kept_call(callback, userdata))
                                  : next(context, callback, userdata);
#if defined(ORVANE_LEAK_CHECKED)
    if (operation != nullptr && handling_cubeb_event && from_cubeb) __lsan_ignore_object(operation);
#endif
    return operation;
}
