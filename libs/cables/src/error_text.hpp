// The audio controller's error as the plain text this layer reports.
#pragma once

#include <string>

#include "orvane/audio/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane::cables_detail {

template <class T>
Result<T, std::string> as_text(Result<T, AudioError> result) {
    if (!result) return fail(std::move(result).error().text);
    return std::move(*result);
}

}  // namespace orvane::cables_detail
