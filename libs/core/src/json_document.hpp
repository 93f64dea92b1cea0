// What a parsed document holds besides its values.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/core/json_reader.hpp"

namespace orvane::json {

struct DocumentState {
    Value root;
    // Keys that appeared more than once in an object, when the parse let the later value win.
    // The object maps live on the heap and never move once built, so their addresses identify them.
    std::vector<std::pair<const Value::object_t*, std::string>> repeated_keys;

    void note_repeated_key(const Value::object_t& object, std::string_view key);
    bool is_repeated(const Value::object_t& object, std::string_view key) const;
};

}  // namespace orvane::json
