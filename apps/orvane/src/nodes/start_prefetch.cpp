/*
 * Looks up a start's profile and node ahead of time on a worker thread and leaves them where they
 * can be picked up: the node goes into a slot of the client's locked state. The worker's job
 * builds one coroutine, which takes the profile first and stops if that fails, then resolves the
 * node. The node reaches the slot only while the sign-in seen before the resolution still holds.
 */
#include "nodes/start_prefetch.hpp"

#include "nodes/node_resolution.hpp"
#include "orvane/core/log.hpp"
#include "workers/task_worker.hpp"

namespace orvane {

boost::asio::awaitable<Status<std::string>> prefetch_account_and_node(AccountClient client,
                                                                      std::shared_ptr<const AdmissionGrant> grant,
                                                                      ProviderKind provider, bool node_wanted) {
    const AccountClock::TimePoint start = client.now();
    auto profile = co_await profile_for_start(grant);
    if (!profile) co_return fail(std::move(profile.error()));
    if (auto same = grant->client.ensure_same_sign_in(grant->sign_in); !same) co_return fail(std::move(same.error()));
    if (node_wanted) {
        if (auto snapshot = client.sign_in_snapshot()) {
            auto route = make_node_route(*snapshot, std::string(kMeetingRouteMode), NodePreference::Auto, provider);
            auto node = co_await resolve_translation_node(client, route);
            // A sign-out or a new sign-in during the resolution leaves the slot alone.
            if (client.ensure_same_sign_in(*snapshot)) {
                // The lock is taken after the last await, so it is not held across a suspension.
                // The state is compared again under it because the sign-in can change between the
                // check above and the lock.
                if (auto state = client.state()->lock(); state && state_matches_sign_in(**state, *snapshot)) {
                    auto& slot = (*state)->prefetched_node;
                    if (node) {
                        slot = std::make_shared<const PrefetchedNode>(PrefetchedNode{
                            snapshot->account_key, node->node_id, client.now(), std::string(kMeetingRouteMode),
                            snapshot->generation, provider});
                    } else {
                        slot.reset();
                    }
                }
            }
        }
    }
    log_linef(LogStream::Err, "ORVANE_START", "phase=prefetch elapsed_ms={}",
              std::chrono::duration_cast<std::chrono::milliseconds>(client.now() - start).count());
    // A failed node resolution still ends in success; only the emptied slot shows it.
    co_return Status<std::string>{};
}

void start_prefetch_worker(AccountClient client, std::shared_ptr<const AdmissionGrant> grant, ProviderKind provider,
                           bool node_wanted) {
    workers::TaskJob<Status<std::string>> job;
    // The coroutine takes its parameters by value, so its frame owns copies and does not depend on
    // these captures after the call.
    job.task = [client = std::move(client), grant = std::move(grant), provider, node_wanted] {
        return prefetch_account_and_node(client, grant, provider, node_wanted);
    };
    job.failure = [](std::string text) { return Status<std::string>(fail(std::move(text))); };
    workers::start_task_worker(std::move(job));
}

}  // namespace orvane
