#include "venue/session_worker.hpp"

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>

#include "orvane/core/log.hpp"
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
    auto runtime = std::make_shared<VenueRuntime>();
    runtime->devices = std::make_shared<const VenueDevices>(std::move(environment.devices));
    runtime->clock = environment.clock;
    runtime->seed = environment.seed;
    runtime->pool = std::make_shared<BlockingPool>(kVenueBlockingThreads);
    {
        boost::asio::io_context context(1);
        boost::asio::co_spawn(context,
                              venue_runtime_loop(std::move(commands), std::move(shared), runtime,
                                                 environment.abandon_after),
                              [&context](const std::exception_ptr& error) {
                                  context.stop();
                                  if (error) std::rethrow_exception(error);
                              });
        context.run();
    }
    // Sessions left on the runtime are gone; work still on the pool finishes and releases
    // what it opened.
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
