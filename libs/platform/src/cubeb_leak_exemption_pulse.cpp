// libcubeb's PulseAudio backend (Debian's 0.0~git20230201) subscribes to the server's events
// and, at every server change (a new default device), asks for the server information without
// releasing the operation libpulse hands back: 88 bytes per event, unreachable once answered.
// A suppression cannot single that block out: libpulse is built without frame pointers, so the
// leak's stack ends at pa_xmalloc, and libpulse recycles its operations through a free list, so
// a complete stack would name whichever request first allocated the block, often one of ours.
//
// So in an AddressSanitizer build the program defines the two libpulse functions involved in
// front of the library (libcubeb's calls bind to the program's definitions, which hand every
// call on to libpulse). A subscription callback that lies in libcubeb is registered through a
// wrapper that calls it unchanged and marks its thread as handling a cubeb event meanwhile; a
// server-information request made there, whose answer goes to libcubeb, is the unreleased one
// and is exempted from the leak check (__lsan_ignore_object). Requests made anywhere else, ours
// included, are checked as before. Should libcubeb one day release that request, this file and
// its call in the audio library go.
#include "orvane/platform/cubeb_leak_exemption.hpp"

// g++ names an AddressSanitizer build by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_LEAK_CHECKED 1
#endif
#endif

#if defined(ORVANE_LEAK_CHECKED)
#include <dlfcn.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#endif

namespace orvane::platform {

// Its only work is to be linked: the definitions below come with it.
void exempt_cubeb_server_info_requests() noexcept {}

}  // namespace orvane::platform

#if defined(ORVANE_LEAK_CHECKED)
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
        std::fprintf(stderr, "cubeb leak exemption: libpulse has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

thread_local bool handling_cubeb_event = false;

struct CubebSubscriber {
    pa_context_subscribe_cb_t callback;
    void* userdata;
};

// Every wrapped subscriber stays for the life of the process (one per cubeb context and
// subscription), as libpulse may call it until its context is gone.
std::mutex subscribers_lock;
std::list<CubebSubscriber> subscribers;

void* wrapped_subscriber(pa_context_subscribe_cb_t callback, void* userdata) {
    const std::lock_guard lock(subscribers_lock);
    for (CubebSubscriber& known : subscribers) {
        if (known.callback == callback && known.userdata == userdata) return &known;
    }
    return &subscribers.emplace_back(CubebSubscriber{callback, userdata});
}

void run_cubeb_event(pa_context* context, pa_subscription_event_type_t event, std::uint32_t index, void* data) {
    const auto* subscriber = static_cast<const CubebSubscriber*>(data);
    handling_cubeb_event = true;
    subscriber->callback(context, event, index, subscriber->userdata);
    handling_cubeb_event = false;
}

}  // namespace

extern "C" void pa_context_set_subscribe_callback(pa_context* context, pa_context_subscribe_cb_t callback,
                                                  void* userdata) {
    using Function = void (*)(pa_context*, pa_context_subscribe_cb_t, void*);
    static const Function next = libpulse_definition<Function>("pa_context_set_subscribe_callback");
    if (lies_in_libcubeb(reinterpret_cast<const void*>(callback))) {
        next(context, run_cubeb_event, wrapped_subscriber(callback, userdata));
        return;
    }
    next(context, callback, userdata);
}

extern "C" pa_operation* pa_context_get_server_info(pa_context* context, pa_server_info_cb_t callback,
                                                   void* userdata) {
    using Function = pa_operation* (*)(pa_context*, pa_server_info_cb_t, void*);
    static const Function next = libpulse_definition<Function>("pa_context_get_server_info");
    pa_operation* operation = next(context, callback, userdata);
    if (operation != nullptr && handling_cubeb_event && lies_in_libcubeb(reinterpret_cast<const void*>(callback))) {
        __lsan_ignore_object(operation);
    }
    return operation;
}
#endif
