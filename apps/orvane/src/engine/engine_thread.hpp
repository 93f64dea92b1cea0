// The engine thread: one single-threaded runtime for the engine loop and every task it starts.
#pragma once

#include <thread>
#include <variant>

#include "engine/engine_loop.hpp"
#include "orvane/core/channel.hpp"

namespace orvane {

// Runs the engine loop to its end on a runtime of this thread's own, then sends one message on
// `completion` (ignored when nobody listens) and drops the runtime with every task still on it.
// A panic that ends the loop is logged ("ORVANE_PANIC ...") and sends no completion, so the
// exit's bounded wait reports it. A runtime that cannot be built stops the thread ("runtime").
void engine_thread_main(EngineLoopInputs inputs, ChannelSender<std::monostate> completion);

// Starts engine_thread_main on a thread named "orvane-engine". The caller detaches it: it is
// never joined, the exit waits on `completion` instead. Panics with "failed to spawn thread"
// when the system refuses a thread.
std::thread start_engine_thread(EngineLoopInputs inputs, ChannelSender<std::monostate> completion);

}  // namespace orvane
