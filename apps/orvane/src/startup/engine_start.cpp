/*
 * Joins the engine to the main window and to the services it calls. A posted step waits in the UI
 * loop, then runs against a MainWindowEngineSteps built for that one call, which writes window
 * properties and takes the archive lock where it reads the archive. In the other direction the
 * engine gets a struct of callbacks; those that open provider sessions share one network result,
 * fixed when the struct is built. Refusals are filled in first, and the managed routes go in last
 * when there is an account client.
 */
#include "startup/engine_start.hpp"

#include "admission/admission_gate.hpp"
#include "admission/engine_routes.hpp"

#include "bindings/history/archive_notices.hpp"
#include "bindings/history/history.hpp"
#include "nodes/start_prefetch.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/system_proxy.hpp"
#include "orvane/ui/list_model.hpp"

namespace orvane::startup {
namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString start_text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// Holds the window weakly, so neither this object nor a queued step keeps a closed window alive;
// the loop and the archive are shared.
class WindowEngineUi final : public EngineUi {
public:
    WindowEngineUi(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window, std::shared_ptr<SharedArchive> archive)
        : loop_(std::move(loop)), window_(std::move(window)), archive_(std::move(archive)) {}

    // The closure copies the window handle and the archive pointer instead of capturing this, so a
    // queued step still runs correctly after this object is gone.
    void post(Step step) override {
        loop_->post([window = window_, archive = archive_, step = std::move(step)] {
            // The window is looked up when the step runs, not when it is posted. If it closed in
            // between, the step is dropped without a report.
            if (auto alive = window.upgrade()) {
                // Holds a plain reference to the window, so it must not outlive `alive`; building
                // it per step keeps the two lifetimes together.
                MainWindowEngineSteps steps(*alive, archive);
                step(steps);
            }
        });
    }

private:
    std::shared_ptr<ui::UiLoop> loop_;
    ui::WeakWindow window_;
    std::shared_ptr<SharedArchive> archive_;
};

}  // namespace

// The stop callback runs first, so the flag and the two failure texts are written after whatever
// it does. Unlike the two failure steps below, this one does not refresh the history.
void MainWindowEngineSteps::show_session_start_failure(const std::string& text) {
    window_.invoke_stop_translation();
    window_.set_translating(false);
    window_.set_status_text(std::string(kAccessCheckFailedText));
    window_.set_notice_text(text);
}

void MainWindowEngineSteps::show_connection_failure(const std::string& text, ui::SessionFailureCause cause) {
    // The cause first: the banner that the status brings up reads it at once. The failed status
    // comes before the session's end, so the window goes from a running session to a failed one
    // in one step and keeps its captions throughout; ended first, it would stand for a moment as
    // a session stopped normally, with no captions.
    window_.set_meeting_failure_cause(ui::failure_cause_value(cause));
    window_.set_status_text(std::string(kConnectionFailedText));
    window_.set_notice_text(text);
    window_.set_translating(false);
    refresh_history_view();
    // The service's word that the balance ran out: the account is read anew, so its page shows
    // what is left and the next start is checked against that.
    if (cause == ui::SessionFailureCause::BalanceSpent) window_.invoke_sync_account();
}

// Shares its status text with show_session_start_failure but does not invoke the stop callback; it
// only clears the translating flag.
void MainWindowEngineSteps::show_access_refusal(const std::string& text) {
    window_.set_translating(false);
    window_.set_status_text(std::string(kAccessCheckFailedText));
    window_.set_notice_text(text);
    refresh_history_view();
}

void MainWindowEngineSteps::mark_session_started() {
    // The step was queued, so translation may have ended before it runs; a late start report must
    // not mark an ended session as started.
    if (!window_.get_translating()) return;
    window_.set_session_started(true);
    window_.set_status_text(std::string(kSessionStartedText));
}

void MainWindowEngineSteps::show_service_stall(bool stalled) {
    // The page's notice line is where the user reads it. The stall stands over what the line
    // said, which shows again when the service answers, unless it was withdrawn or replaced
    // meanwhile; a later notice says something else and stays. A session that has ended
    // leaves no stall behind.
    if (!stalled) window_.withdraw_notice(ui::NoticeOwner::service_stall);
    // From here on only the status line is concerned, and outside a running session it keeps
    // whatever the end of the session wrote.
    if (!window_.get_translating()) return;
    if (stalled) window_.post_notice(ui::NoticeOwner::service_stall, std::string(kServiceStalledText));
    const std::string current = window_.get_status_text();
    // The status can stand in either language, so both wordings count as the stall. Any other text
    // came from somewhere else, and the end of the stall leaves it alone.
    const bool showing = current == kServiceStalledText || current == kServiceStalledTextEnglish;
    if (stalled) {
        window_.set_text_in_language(ui::Prop::status_text,
                                     {std::string(kServiceStalledText), std::string(kServiceStalledTextEnglish)});
    } else if (showing) {
        window_.set_status_text(std::string(kSessionStartedText));
    }
}

void MainWindowEngineSteps::show_microphone_level(const std::string& text, float level) {
    // Levels still queued when translation ends are dropped, so the meter does not move after the
    // stop.
    if (!window_.get_translating()) return;
    window_.set_microphone_level_text(text);
    window_.set_microphone_level(level);
}

void MainWindowEngineSteps::apply_live_captions(const LiveCaptions& captions) {
    // The order of these names must match the order of the values in each row pushed below:
    // original, translation, time, mine.
    auto model = ui::ListModel::make({QStringLiteral("original"), QStringLiteral("translation"), QStringLiteral("time"),
                                      QStringLiteral("mine")});
    // Both lists are filled in the same loop, so index i means the same caption in each; skipping
    // a row in one would shift its time labels against the other.
    std::vector<ui::ListModel::Row> rows;
    std::vector<std::string> times;
    rows.reserve(captions.rows.size());
    times.reserve(captions.rows.size());
    for (const CaptionRow& row : captions.rows) {
        rows.push_back({start_text(row.original), start_text(row.translation), start_text(row.time.view()),
                        row.mine});
        times.emplace_back(row.time.view());
    }
    // The model is filled before the window gets it, so the chat goes from the old rows to the new
    // ones without an empty list between. Each call replaces the whole model, and no captions give
    // an empty one.
    model->set_rows(std::move(rows));
    window_.set_chat_rows(std::move(model));
    // The rows' time labels and the "HH:MM" the session's captions started at.
    window_.set_chat_view_rows(ui::ListModel::of_texts(times));
    window_.set_chat_update_text(captions.started_at);
}

void MainWindowEngineSteps::refresh_history_view() {
    // Without an archive the history stays as it is shown.
    if (!archive_) return;
    // The guard holds the lock until the function returns, so the archive stays locked while the
    // window is filled from it. This runs on the UI thread, so a long hold elsewhere delays the
    // window.
    SharedArchive::Guard archive = lock_archive(*archive_);
    // The qualified name is needed: inside the class, the plain name finds this member, which
    // hides the free function.
    orvane::refresh_history_view(window_, *archive);
}

// Follows refresh_history_view: no archive means no change, and the lock lasts for the whole call.
void MainWindowEngineSteps::show_archive_save_state(bool was_failing) {
    if (!archive_) return;
    SharedArchive::Guard archive = lock_archive(*archive_);
    orvane::show_archive_save_state(window_, *archive, was_failing);
}

std::shared_ptr<EngineUi> make_window_engine_ui(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window,
                                                std::shared_ptr<SharedArchive> archive) {
    return std::make_shared<WindowEngineUi>(std::move(loop), std::move(window), std::move(archive));
}

EngineServices personal_key_engine_services(Result<SessionNetwork, std::string> network,
                                            std::optional<AccountClient> account) {
    const auto refused = [] { return std::string(kServiceNotConfiguredText); };
    EngineServices services;
    // Taken once, so service_configured gives the same answer for the life of these services.
    const bool configured = account.has_value();
    // A second copy, because `account` is moved into the token callback below and must not be read
    // after that.
    std::optional<AccountClient> managed_client = account;
    services.service_configured = [configured] { return configured; };
    services.usable_access_token = [account = std::move(account)] {
        return account ? account->usable_access_token() : std::optional<std::string>();
    };
    services.relay_url_for_provider = [refused](std::string_view) -> Result<std::string, std::string> {
        return fail(refused());
    };
    // One result for all the callbacks that need the network. It is const, so none can change what
    // another reads, and it lives as long as any of them holds it.
    auto shared = std::make_shared<const Result<SessionNetwork, std::string>>(std::move(network));
    services.open_provider_session = [shared](ProviderKind kind, const ProviderKeys& keys,
                                              const SessionOptions& options) -> std::unique_ptr<ProviderSession> {
        // This signature has no place for an error, so a failed network becomes a null session,
        // and personal_route_config finds the reason again.
        if (!*shared) return nullptr;
        return open_provider_session(kind, keys, options, **shared);
    };
    services.personal_route_config = [shared](std::unique_ptr<ProviderSession> session, std::string_view) -> RouteResult {
        // A null session has two readings. If the network failed with "bad certificate file", that
        // text is returned; if the network is there, the session itself could not be opened and
        // the general text is used.
        if (!session) return fail(shared->has_value() ? std::string("translation session unavailable") : shared->error());
        return session;
    };
    services.managed_route_config = [refused](ProviderKind, const ProviderKeys&, const SessionOptions&,
                                              NodePreference) -> RouteResult { return fail(refused()); };
    services.managed_route_config_for_engine = [refused](std::unique_ptr<ProviderSession> session, bool personal_api,
                                                         ProviderKind, bool,
                                                         std::shared_ptr<const PreparedManagedRoute>,
                                                         AdmissionRefusal) -> RouteResult {
        // Only a managed start is refused; a personal one keeps the session it brought.
        if (!personal_api) return fail(refused());
        return session;
    };
    services.resolve_qwen_voice = [](ProviderKind kind, const Settings& settings, const ProviderKeys& keys) {
        return resolve_qwen_voice(kind, settings, keys);
    };
    services.new_stream_id = random_uuid_text;
    // Comes last so that none of the assignments above can replace what the managed routes
    // install.
    if (managed_client) {
        install_managed_engine_routes(services, std::move(*managed_client),
                                      [shared](ProviderKind kind, const ProviderKeys& keys, const SessionOptions& options)
                                          -> Result<std::unique_ptr<ProviderSession>, EngineError> {
                                          // This opener returns a Result, so it can pass the
                                          // network's error on directly instead of through a null
                                          // session.
                                          if (!*shared) return fail(EngineError::provider(shared->error()));
                                          return open_provider_session(kind, keys, options, **shared);
                                      });
    }
    return services;
}

EngineServices program_engine_services(std::optional<AccountClient> account) {
    // A Result must hold something from the start; both branches below replace this placeholder.
    Result<SessionNetwork, std::string> network = fail(std::string());
    if (auto tls = net::TlsClientConfig::from_environment()) {
        network = SessionNetwork{std::move(*tls), platform::system_proxy(), {}};
    } else {
        // A failed set-up does not stop the program: the text travels inside the Result.
        network = fail(tls.error().display());
        log_linef(LogStream::Err, "ORVANE_ENGINE", "tls setup failed: {}", network.error());
    }
    return personal_key_engine_services(std::move(network), std::move(account));
}

bool await_engine_completion(const ChannelReceiver<std::monostate>& completion, std::chrono::milliseconds limit) {
    // Blocks the calling thread for up to `limit`. With a limit of 2000 ms and a message after 300
    // ms, it returns true after about 300 ms.
    if (completion.receive_for(limit)) return true;
    log_line(LogStream::Err, "ORVANE_ARCHIVE", "shutdown usage confirmation timed out");
    return false;
}

void install_managed_start(AudioPreparationDeps& deps, const std::optional<AccountClient>& account) {
    if (!account) return;
    // The client is copied into the callback, since `account` is only a reference and the callback
    // outlives this call.
    deps.managed_route_for_quick_start = [client = *account]() { return managed_route_for_quick_start(client); };
    // The click phase already runs this on a short-lived thread; the prefetch gets its own
    // worker with its own runtime, and its result is dropped.
    deps.prefetch_account_and_node = [client = *account](const ui::WeakWindow&, const StartPrefetch& prefetch) {
        // An index without a provider falls back to DoubaoAst, so the prefetch still runs. The
        // window argument is unused, so this callback does not touch the UI itself.
        const ProviderKind provider = provider_from_index(static_cast<std::size_t>(prefetch.service_index))
                                          .value_or(ProviderKind::DoubaoAst);
        start_prefetch_worker(client, prefetch.admission, provider, prefetch.auto_node);
    };
}

}  // namespace orvane::startup
