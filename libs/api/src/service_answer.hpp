// Parsing one whole service answer body and reading its root with a record reader.
#pragma once

#include <string_view>
#include <utility>

#include "orvane/api/account_records.hpp"

namespace orvane::detail {

template <class Read>
auto read_service_answer(std::string_view body, Read&& read) -> decltype(read(std::declval<json::Node>())) {
    const json::Document document = ORVANE_TRY(json::parse(body, service_answer_parse_options()));
    return read(document.root());
}

}  // namespace orvane::detail
