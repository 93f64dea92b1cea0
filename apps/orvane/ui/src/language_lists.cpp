#include "orvane/ui/language_lists.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "orvane/api/languages.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "window_access.hpp"

namespace orvane::ui {
namespace {

constexpr double kFirstRowOffset = 34;
// The menu leaves a gap between the first two rows and the rest.
constexpr double kGapBeforeThirdRow = 36;
constexpr double kOneLineRow = 40;
constexpr double kTwoLineRow = 55;

int position_of(std::span<const std::string_view> list, std::string_view code) {
    const auto found = std::find(list.begin(), list.end(), code);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

int position_of(const std::vector<int>& list, int value) {
    const auto found = std::find(list.begin(), list.end(), value);
    return found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const Language& catalogued(std::string_view code, const char* what) {
    const Language* language = find_language(code);
    if (language == nullptr) panic(what);
    return *language;
}

std::shared_ptr<ListModel> native_names(std::span<const std::string_view> codes, const char* what) {
    auto model = ListModel::make();
    std::vector<ListModel::Row> rows;
    rows.reserve(codes.size());
    for (auto code : codes) rows.push_back({qt(catalogued(code, what).native_name)});
    model->set_rows(std::move(rows));
    return model;
}

// The caption badges name the meeting's languages by their codes in upper case.
void publish_caption_labels(MainWindow& window, std::string_view source, std::string_view target) {
    const auto upper = [](std::string_view code) {
        std::string label(code);
        for (char& c : label) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return label;
    };
    WindowAccess::set_text(window, Prop::meeting_source_label, upper(source));
    WindowAccess::set_text(window, Prop::meeting_target_label, upper(target));
}

}  // namespace

void apply_meeting_language_lists(MainWindow& window, ProviderKind service, bool voice_flag, const LanguagePair& pair) {
    if (service == ProviderKind::QwenLiveTranslate) {
        apply_qwen_language_lists(window, pair);
        return;
    }
    WindowAccess::set_flag(window, Prop::qwen_meeting_languages_ready, false);

    const auto list = provider_source_languages(service);
    const std::string_view source = pair.speak_source();
    const std::string_view target = pair.speak_target();
    const bool english_ui = window.get_english_ui();

    QStringList roles;
    for (const char* role : kLanguageOptionRoles) roles.append(QString::fromLatin1(role));
    auto options = ListModel::make(roles);
    std::vector<ListModel::Row> rows;
    std::vector<double> offsets;
    std::vector<std::string> natives;
    std::vector<bool> source_allowed;
    std::vector<bool> target_allowed;
    std::vector<int> source_choices;
    std::vector<int> target_choices;
    double running = kFirstRowOffset;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string_view code = list[i];
        const Language& language = catalogued(code, "catalogued speech language");
        const int row = static_cast<int>(i);
        // A row equal to the other side's language stays choosable: choosing it swaps the sides.
        const int source_row =
            code == target || provider_supports_both_directions(service, voice_flag, code, target) ? row : -1;
        const int target_row =
            code == source || provider_supports_both_directions(service, voice_flag, code, source) ? row : -1;
        rows.push_back({qt(language.chinese_name), qt(code), qt(language.english_name), qt(language.native_name),
                        source_row, target_row});
        if (row == 2) running += kGapBeforeThirdRow;
        offsets.push_back(running);
        const std::string_view shown = english_ui ? language.english_name : language.chinese_name;
        running += shown == language.native_name ? kOneLineRow : kTwoLineRow;
        natives.emplace_back(language.native_name);
        source_allowed.push_back(source_row >= 0);
        target_allowed.push_back(target_row >= 0);
        if (source_row >= 0) source_choices.push_back(row);
        if (target_row >= 0) target_choices.push_back(row);
    }
    options->set_rows(std::move(rows));

    WindowAccess::set_flag(window, Prop::meeting_language_options_ready, true);

    const int source_index = position_of(list, source);
    const int target_index = position_of(list, target);
    WindowAccess::set_number(window, Prop::meeting_source_index, source_index);
    WindowAccess::set_number(window, Prop::meeting_language_position, target_index);
    WindowAccess::set_number(window, Prop::meeting_source_choice, position_of(source_choices, source_index));
    WindowAccess::set_number(window, Prop::meeting_target_choice, position_of(target_choices, target_index));
    WindowAccess::set_model(window, Prop::meeting_language_row_offsets, ListModel::of_reals(offsets));
    WindowAccess::set_text(window, Prop::speak_source_code, source);
    WindowAccess::set_text(window, Prop::speak_target_code, target);
    publish_caption_labels(window, source, target);
    WindowAccess::set_model(window, Prop::meeting_language_native_names, ListModel::of_texts(natives));
    WindowAccess::set_model(window, Prop::meeting_source_allowed, ListModel::of_bools(source_allowed));
    WindowAccess::set_model(window, Prop::meeting_target_allowed, ListModel::of_bools(target_allowed));
    WindowAccess::set_model(window, Prop::meeting_language_options, std::move(options));
    WindowAccess::set_model(window, Prop::meeting_source_choices, ListModel::of_ints(source_choices));
    WindowAccess::set_model(window, Prop::meeting_target_choices, ListModel::of_ints(target_choices));
}

void apply_qwen_language_lists(MainWindow& window, const LanguagePair& route) {
    WindowAccess::set_flag(window, Prop::meeting_language_options_ready, false);
    WindowAccess::set_flag(window, Prop::language_menu_open, false);
    WindowAccess::set_number(window, Prop::qwen_language_menu, -1);

    const auto sources = provider_source_languages(ProviderKind::QwenLiveTranslate);
    const auto targets = provider_target_languages(ProviderKind::QwenLiveTranslate);
    auto locate = [&](const LanguagePair& pair) {
        return std::array<int, 4>{position_of(sources, pair.speak_source()), position_of(targets, pair.speak_target()),
                                  position_of(sources, pair.listen_source()),
                                  position_of(targets, pair.listen_target())};
    };
    LanguagePair shown = route;
    auto indices = locate(shown);
    if (std::find(indices.begin(), indices.end(), -1) != indices.end()) {
        // A stored choice Qwen no longer offers must not stop the UI thread: show the default
        // pair instead and say so once.
        log_linef(LogStream::Err, "ORVANE_UI", "qwen_languages=fallback route={},{},{},{} using=zh,en,en,zh",
                  route.speak_source(), route.speak_target(), route.listen_source(), route.listen_target());
        shown = LanguagePair::zh_to_en();
        indices = locate(shown);
    }
    const std::array<std::string_view, 4> codes = {shown.speak_source(), shown.speak_target(), shown.listen_source(),
                                                   shown.listen_target()};

    WindowAccess::set_model(window, Prop::qwen_source_language_names, native_names(sources, "catalogued Qwen language"));
    WindowAccess::set_model(window, Prop::qwen_target_language_names, native_names(targets, "catalogued Qwen language"));
    WindowAccess::set_model(window, Prop::qwen_route_indices, ListModel::of_ints({indices.begin(), indices.end()}));
    WindowAccess::set_model(window, Prop::qwen_route_codes,
                            ListModel::of_texts({std::string(codes[0]), std::string(codes[1]), std::string(codes[2]),
                                                 std::string(codes[3])}));
    WindowAccess::set_text(window, Prop::speak_source_code, codes[0]);
    WindowAccess::set_text(window, Prop::speak_target_code, codes[1]);
    publish_caption_labels(window, codes[0], codes[1]);
    WindowAccess::set_flag(window, Prop::qwen_meeting_languages_ready, true);
}

}  // namespace orvane::ui
