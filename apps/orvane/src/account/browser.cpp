#include "account/browser.hpp"

#include "orvane/platform/launcher.hpp"

namespace orvane {

OpenInBrowser browser_opener(std::shared_ptr<platform::Launcher> launcher) {
    return [launcher = std::move(launcher)](std::string url, std::function<void(Status<std::string>)> done) {
        launcher->open_url(url, [done = std::move(done)](const platform::LaunchOutcome& outcome) {
            if (!done) return;
            if (outcome) {
                done({});
            } else {
                done(fail(outcome.error().display()));
            }
        });
    };
}

}  // namespace orvane
