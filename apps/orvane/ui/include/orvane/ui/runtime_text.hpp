// The runtime text localizer: renders a text that the application wrote into the UI (notices,
// status lines, errors) in the interface language, also when it is a template with inserted
// values or is joined from pieces. Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui {

// One catalogue entry. Templates use "{}" (numbered automatically) and "{N}" / "{+N}"
// placeholders; everything else is literal. A brace group that is not a placeholder, or a "{"
// without "}", ends the parse: the rest of the template is literal text.
struct CatalogueEntry {
    std::string_view chinese;
    std::string_view english;
    bool localize_values;  // inserted values are themselves localized
};

// The program's catalogue, in catalogue order.
std::span<const CatalogueEntry> runtime_text_catalogue();

// The frames the program writes in one form for both interface languages around a message
// ("venue output {}: {}"), in the catalogue's template syntax: the frame stays as it is and what
// it holds is localized.
std::span<const std::string_view> runtime_text_frames();

class RuntimeTextCatalogue {
public:
    explicit RuntimeTextCatalogue(std::span<const CatalogueEntry> entries,
                                  std::span<const std::string_view> frames = {});
    ~RuntimeTextCatalogue();
    RuntimeTextCatalogue(RuntimeTextCatalogue&&) noexcept;
    RuntimeTextCatalogue& operator=(RuntimeTextCatalogue&&) noexcept;

    // `english` true renders into English (matching the Chinese templates), false into Chinese.
    // A text that no template of the other language takes but that one of the requested
    // language's takes (a handler composed it in that language around a message) keeps its
    // template, and the values of an entry whose flag is set are localized; so are the values of
    // a frame. `depth` counts nested calls; at 5 or more the text comes back unchanged.
    std::string localize(std::string_view text, bool english, int depth) const;
    std::size_t size() const;

private:
    struct Compiled;
    // The first of `entries` (in their order) that takes the text: by its template of the other
    // language when `from_other_language`, else by that of the requested one (entries that
    // localize their values only).
    std::optional<std::string> render_by(const std::vector<Compiled>& entries, std::string_view text, bool english,
                                         bool from_other_language, int depth) const;
    std::vector<Compiled> entries_;  // longest Chinese literal text first, then catalogue order
    std::vector<Compiled> frames_;   // longest literal text first, then table order
};

// The shared compiled form of runtime_text_catalogue(), built on first use.
const RuntimeTextCatalogue& runtime_texts();

// runtime_texts().localize(text, english, depth); outside callers pass depth 0.
std::string localize_runtime_text(std::string_view text, bool english, int depth);
std::string localize_runtime_text_default(std::string_view text, bool english);

}  // namespace orvane::ui
