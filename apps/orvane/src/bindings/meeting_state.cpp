/*
 * Sorts a listen source by the variant alternative it holds and derives from that whether it can
 * be captured.
 */
#include "bindings/meeting_state.hpp"

#include <variant>

namespace orvane {

ListenSourceKind listen_source_kind(const AudioSource& source) {
    using namespace audio_sources;
    if (std::holds_alternative<OffSource>(source.value)) return ListenSourceKind::Off;
    if (std::holds_alternative<MeetingBusSource>(source.value)) return ListenSourceKind::MeetingBus;
    if (std::holds_alternative<SystemSource>(source.value)) return ListenSourceKind::System;
    if (std::holds_alternative<RunningAppSource>(source.value)) return ListenSourceKind::RunningApp;
    // Reached by whatever matched no check above, so a newly added alternative would count as a
    // stopped application, not capturable, until it gets its own check.
    return ListenSourceKind::StoppedApp;
}

bool listen_source_capturable(const AudioSource& source) {
    const ListenSourceKind kind = listen_source_kind(source);
    return kind != ListenSourceKind::Off && kind != ListenSourceKind::StoppedApp;
}

}  // namespace orvane
