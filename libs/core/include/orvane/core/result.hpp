// Result and status types used by every operation that can fail.
#pragma once

#include <expected>
#include <utility>

namespace orvane {

template <class T, class E>
using Result = std::expected<T, E>;

template <class E>
using Status = std::expected<void, E>;

template <class E>
[[nodiscard]] constexpr std::unexpected<std::decay_t<E>> fail(E&& error) {
    return std::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace orvane

// Evaluates a Result or Status; on failure returns its error from the enclosing function,
// otherwise yields the value (nothing for a Status). Uses a GNU statement expression.
#define ORVANE_TRY(expr)                                                   \
    ({                                                                     \
        auto&& orvane_try_result_ = (expr);                                \
        if (!orvane_try_result_) [[unlikely]]                              \
            return std::unexpected(std::move(orvane_try_result_).error()); \
        std::move(orvane_try_result_).value();                             \
    })
