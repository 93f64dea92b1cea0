#include "engine/engine_thread.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "orvane/core/async.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/thread.hpp"

namespace orvane {

namespace {

// The loop, then the runtime's stop: the tasks the loop leaves behind (audio workers waiting on
// their channels) would otherwise keep it running for ever.
boost::asio::awaitable<void> run_then_stop(EngineLoopInputs inputs, boost::asio::io_context* runtime,
                                           bool* finished) {
    std::exception_ptr error;
    try {
        co_await run_engine_loop(std::move(inputs));
        *finished = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) (void)detail::describe_task_exception(error, "engine loop");
    runtime->stop();
}

}  // namespace

void engine_thread_main(EngineLoopInputs inputs, ChannelSender<std::monostate> completion) {
    std::optional<boost::asio::io_context> runtime;
    try {
        runtime.emplace(1);
    } catch (const std::exception&) {
        panic("runtime");
    }
    bool finished = false;
    boost::asio::co_spawn(*runtime, run_then_stop(std::move(inputs), &*runtime, &finished), boost::asio::detached);
    runtime->run();
    if (finished) (void)completion.try_send(std::monostate{});
    runtime.reset();
}

std::thread start_engine_thread(EngineLoopInputs inputs, ChannelSender<std::monostate> completion) {
    auto moved = std::make_shared<EngineLoopInputs>(std::move(inputs));
    try {
        // Named, unlike the one-job workers: the engine runs for the whole program, and a
        // thread list or a stack dump should tell it apart from them.
        return spawn_named_thread("orvane-engine", [moved, completion = std::move(completion)]() mutable {
            const DetachedJob job;
            engine_thread_main(std::move(*moved), std::move(completion));
        });
    } catch (const std::system_error&) {
        panic("failed to spawn thread");
    }
}

}  // namespace orvane
