#include "venue/session_worker.hpp"

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/select.hpp"
#include "orvane/engine/detail/child_task.hpp"
#include "venue/session_tasks.hpp"

namespace orvane::venue {

namespace {

using boost::asio::awaitable;

struct CurrentSession {
    WatchSender<bool> stop;
    detail::ChildTask<void> task;
    std::uint64_t generation = 0;
};

}  // namespace

void venue_runtime_thread_main(ChannelReceiver<VenueMessage> commands, VenueShared shared,
                               VenueEnvironment environment) {
    // A runtime that cannot be built or fails while it runs ends this worker alone: the
    // receiver goes with it, so later starts answer "venue worker unavailable". Left to
    // propagate, a failure that is no Panic would pass the thread's entry and end the program.
    try {
        auto runtime = std::make_shared<VenueRuntime>();
        runtime->devices = std::make_shared<const VenueDevices>(std::move(environment.devices));
        runtime->clock = environment.clock;
        runtime->seed = environment.seed;
        runtime->pool = std::make_shared<BlockingPool>(kVenueBlockingThreads);
        std::unique_ptr<boost::asio::io_context> context =
            environment.make_runtime ? environment.make_runtime() : std::make_unique<boost::asio::io_context>(1);
        if (!context) panic("venue runtime");
        boost::asio::co_spawn(*context,
                              venue_runtime_loop(std::move(commands), std::move(shared), runtime,
                                                 environment.abandon_after),
                              [&context](const std::exception_ptr& error) {
                                  context->stop();
                                  if (error) std::rethrow_exception(error);
                              });
        context->run();
        // Sessions left on the runtime are gone; work still on the pool finishes and releases
        // what it opened.
    } catch (const Panic&) {
        throw;
    } catch (const std::exception& error) {
        panic(fmt::format("venue runtime: {}", error.what()));
    } catch (...) {
        panic("venue runtime");
    }
}

awaitable<void> venue_runtime_loop(ChannelReceiver<VenueMessage> commands, VenueShared shared,
                                   std::shared_ptr<const VenueRuntime> runtime,
                                   std::chrono::steady_clock::duration abandon_after) {
    const auto executor = co_await boost::asio::this_coro::executor;
    std::optional<CurrentSession> current;
    for (;;) {
        std::optional<VenueMessage> message = co_await commands.receive();
        if (!message) {
            // Dropping the stop sender asks the session to stop; the runtime's end cancels it.
            current.reset();
            co_return;
        }
        if (current) {
            current->stop.send(true);
            auto outcome = current->task.outcome();
            ClockAlarm bound(runtime->clock, executor, runtime->clock->now() + abandon_after);
            auto waited = co_await select_biased(outcome, bound);
            if (!waited) co_return;
            if (waited->index() == 1) {
                log_linef(LogStream::Err, "ORVANE_VENUE", "previous_session_abandoned generation={}",
                          current->generation);
                current->task.abort();
            }
            current.reset();
        }
        if (auto* start = std::get_if<VenueStart>(&*message)) {
            if (shared.current_generation() != start->generation) continue;
            auto stop = make_watch(false);
            auto task = detail::ChildTask<void>::spawn(
                executor,
                venue_session_task(std::move(start->request), shared, std::move(stop.receiver), start->generation,
                                   runtime),
                "venue session");
            current.emplace(CurrentSession{std::move(stop.sender), std::move(task), start->generation});
        } else if (std::holds_alternative<VenueShutdown>(*message)) {
            co_return;
        }
    }
}

}  // namespace orvane::venue
