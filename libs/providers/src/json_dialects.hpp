// The dialects of the three JSON services, for the factory's choice in service_dialects.cpp.
#pragma once

#include <memory>

#include "runtime_session.hpp"

namespace orvane::detail {

std::shared_ptr<const ServiceDialect> make_openai_dialect();
std::shared_ptr<const ServiceDialect> make_gemini_dialect();
// Takes the Qwen workspace of the keys and the voice, region and clone settings of the options.
std::shared_ptr<const ServiceDialect> make_qwen_dialect(const ProviderKeys& keys, const SessionOptions& options);

}  // namespace orvane::detail
