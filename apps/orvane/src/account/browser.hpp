// Opening web pages of the service in the desktop's browser, for code that only needs to know
// whether it worked.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "orvane/core/result.hpp"

namespace orvane {

namespace platform {
class Launcher;
}

// Opens `url`; `done` gets nothing or the error text ("无法打开系统浏览器") once the opener
// reports, on any thread. Never blocks.
using OpenInBrowser = std::function<void(std::string url, std::function<void(Status<std::string>)> done)>;

// The opener over the launcher layer.
OpenInBrowser browser_opener(std::shared_ptr<platform::Launcher> launcher);

}  // namespace orvane
