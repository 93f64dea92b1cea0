#include "engine/direction_languages.hpp"

#include "orvane/api/languages.hpp"

namespace orvane {

StartRequest DirectionLanguages::start_request() const { return StartRequest{target, source, flag}; }

DirectionLanguages direction_language_codes(ProviderKind service, Direction direction, const LanguagePair& languages) {
    // The pair already holds the listen codes the other way round for the one-pair kinds.
    const bool speak = direction == Direction::Speak;
    const std::string_view source = speak ? languages.speak_source() : languages.listen_source();
    const std::string_view target = speak ? languages.speak_target() : languages.listen_target();
    return DirectionLanguages{std::string(normalize_language_code(service, target)), std::string(source), false,
                              service};
}

}  // namespace orvane
