/*
 * Builds audio catalogs on a background thread and hands the newest one to the caller without
 * blocking it. A request raises a shared generation counter and puts a wake-up token into a
 * one-slot channel; the thread then runs the source steps and replies through an unbounded
 * channel. Both ends compare generations: the thread before sending, take_latest on receipt.
 * Closing the request channel is what lets an idle thread end when the handle is destroyed.
 */
#include "workers/audio_catalog/audio_catalog.hpp"

#include <chrono>
#include <system_error>

#include "orvane/core/thread.hpp"
#include "workers/source_choices.hpp"

namespace orvane::workers {
namespace {

constexpr char kThreadName[] = "orvane-audio-catalog";
// The worker waits for a request without a time limit; this only bounds one blocking call.
constexpr std::chrono::hours kWaitSlice{1};

// An empty step succeeds and leaves the target at its default, so a catalog can be built from just
// some of the sources.
template <class T, class Step>
Status<std::string> run_step(const Step& step, T& into) {
    if (!step) return {};
    auto value = step();
    if (!value) return fail(std::move(value.error()));
    into = std::move(*value);
    return {};
}

// generation and stop are shared with the AudioCatalogWorker handle; the other members are used by
// the thread alone.
struct WorkerBody {
    ChannelReceiver<bool> requests;
    ChannelSender<AudioCatalogReply> replies;
    std::shared_ptr<std::atomic<std::uint64_t>> generation;
    std::shared_ptr<std::atomic<bool>> stop;
    AudioCatalogSources sources;
    std::filesystem::path host;
    std::uint32_t own_pid;

    void run() {
        std::optional<std::uint64_t> last;
        for (;;) {
            auto wake = requests.receive_for(kWaitSlice);
            if (!wake) {
                // A timeout just starts another wait; any other receive error, such as a closed
                // channel, ends the thread.
                if (wake.error().kind == RecvError::Kind::TimedOut) continue;
                return;
            }
            if (stop->load()) return;
            const std::uint64_t seen = generation->load();
            // A token can outlive its need: if the counter already read 2 when the previous token
            // was handled, the token sent for 2 finds last == 2 and is skipped.
            if (last == seen) continue;
            auto built = build_audio_catalog(sources, host, own_pid);
            // The counter may have moved during the pass: if it went from 1 to 3, the result for 1
            // is dropped and the waiting token leads to one pass for 3.
            if (!stop->load() && generation->load() == seen) {
                AudioCatalogReply reply;
                if (built) {
                    reply.result = std::move(*built);
                } else {
                    reply.result = std::move(built.error());
                }
                reply.generation = seen;
                if (!replies.try_send(std::move(reply))) return;
            }
            last = seen;
        }
    }
};

}  // namespace

Result<std::vector<ProcessRow>, std::string> list_host_processes(const std::filesystem::path& host,
                                                                 std::uint32_t own_pid) {
    auto rows = run_audio_process_list(host);
    if (!rows) return fail(std::move(rows.error()));
    std::erase_if(*rows, [&](const ProcessRow& row) { return process_row_pid(row.id) == own_pid; });
    return std::move(*rows);
}

Result<AudioCatalog, std::string> build_audio_catalog(const AudioCatalogSources& sources,
                                                      const std::filesystem::path& host, std::uint32_t own_pid) {
    AudioCatalog catalog;
    ORVANE_TRY(run_step(sources.detect_driver_identities, catalog.detection));
    ORVANE_TRY(run_step(sources.list_capture_devices, catalog.capture_devices));
    ORVANE_TRY(run_step(sources.default_microphone_id, catalog.default_microphone_id));
    if (sources.list_processes) {
        auto processes = sources.list_processes(host, own_pid);
        if (!processes) return fail(std::move(processes.error()));
        catalog.processes = std::move(*processes);
    }
    ORVANE_TRY(run_step(sources.list_render_devices, catalog.render_devices));
    ORVANE_TRY(run_step(sources.default_listen_output, catalog.default_listen_output));
    return catalog;
}

AudioCatalogWorker::AudioCatalogWorker(Parts parts)
    : requests_(std::move(parts.requests)),
      replies_(std::move(parts.replies)),
      generation_(std::move(parts.generation)),
      stop_(std::move(parts.stop)),
      thread_(std::move(parts.thread)) {}

AudioCatalogWorker::~AudioCatalogWorker() {
    // Must come before the join: an idle thread keeps waiting for requests, so joining with the
    // channel still open would block for good.
    requests_.reset();
    if (thread_.joinable()) thread_.join();
}

Result<std::uint64_t, std::string> AudioCatalogWorker::request() {
    // Raised before the token is sent; the other way round the worker could take the token, read
    // the old number, skip the pass and leave this request unanswered.
    const std::uint64_t generation = generation_->fetch_add(1) + 1;
    // A full channel counts as success: the token already waiting will make the worker read the
    // new number.
    if (auto sent = requests_->try_send(true); !sent && sent.error().reason == TrySend::Closed) {
        return fail(std::string("audio catalog worker closed"));
    }
    return generation;
}

std::optional<AudioCatalogReply> AudioCatalogWorker::take_latest() {
    std::optional<AudioCatalogReply> kept;
    while (auto reply = replies_.try_receive()) {
        // Checked again here because a newer request may have come after the worker sent its
        // reply.
        if (reply->generation == generation_->load()) kept = std::move(*reply);
    }
    return kept;
}

Result<std::unique_ptr<AudioCatalogWorker>, std::string> spawn_audio_catalog_worker(std::filesystem::path host,
                                                                                    std::uint32_t own_pid,
                                                                                    AudioCatalogSources sources) {
    auto request_ends = make_channel<bool>(1);
    auto reply_ends = make_unbounded_channel<AudioCatalogReply>();
    auto generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto body = std::make_shared<WorkerBody>(WorkerBody{std::move(request_ends.receiver), std::move(reply_ends.sender),
                                                        generation, stop, std::move(sources), std::move(host), own_pid});
    std::thread thread;
    try {
        thread = spawn_named_thread(kThreadName, [body] { body->run(); });
    } catch (const std::system_error& error) {
        return fail(std::string("audio catalog worker: ") + error.code().message());
    }
    return std::make_unique<AudioCatalogWorker>(AudioCatalogWorker::Parts{
        std::move(request_ends.sender), std::move(reply_ends.receiver), generation, stop, std::move(thread)});
}

}  // namespace orvane::workers
