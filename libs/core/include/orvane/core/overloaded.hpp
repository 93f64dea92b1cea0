// One visitor out of several lambdas, for std::visit.
#pragma once

namespace orvane {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out: clang 16 does not deduce an aggregate's template arguments from its initialiser.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace orvane
