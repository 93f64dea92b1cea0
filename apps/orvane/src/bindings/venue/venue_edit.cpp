// The venue page's settings edits: the four output edits, the choice lists, the language swap,
// and the key and history shortcuts. Each edit changes a copy, saves it, swaps it in and
// renders the page again; nothing changes while a venue session runs.
#include "bindings/venue/venue_page.hpp"

#include <utility>

#include "venue/rules.hpp"

namespace orvane {
namespace {

constexpr std::size_t kMaxExtraOutputs = venue::kMaxVenueOutputs - 1;

bool session_running(const VenueBindings& b) { return venue::is_running_phase(b.controller->view_snapshot().phase); }

bool managed_now(const VenueBindings& b) { return !*lock_personal_api(*b.personal_access); }

// The notice of a failed save; `english_form` false for an edit whose notice has none.
ui::BilingualText save_failed_text(const IoError& error, bool english_form) {
    std::string chinese = "会场配置保存失败：" + error.display();
    if (!english_form) return ui::BilingualText::one_form(std::move(chinese));
    return {std::move(chinese), "Could not save venue settings: " + error.display()};
}

// Saves the edited copy; on success it replaces the stored settings and clears the notice.
void save_copy(const VenueBindings& b, Settings& stored, Settings copy, VenueViewState& view, bool english_form) {
    if (auto saved = b.services.save(copy); saved) {
        stored = std::move(copy);
        view.notice = {};
    } else {
        view.notice = save_failed_text(saved.error(), english_form);
    }
}

// Applies `edit` to the copy's venue section; false when the edit changes nothing.
bool apply_edit(VenueSettings& venue, const VenueEdit& edit, VenueViewState& view) {
    switch (edit.code) {
        case VenueEdit::SetMultiOutput:
            venue.multi_output = edit.first != 0;
            if (venue.multi_output && venue.additional_outputs.empty()) venue::append_venue_output(venue, view.catalog);
            return true;
        case VenueEdit::AddOutput:
            if (venue.additional_outputs.size() >= kMaxExtraOutputs) {
                view.notice = {"最多支持 32 路输出", "Up to 32 outputs are supported"};
                return false;
            }
            venue.multi_output = true;
            venue::append_venue_output(venue, view.catalog);
            return true;
        case VenueEdit::RemoveOutput: {
            const int row = edit.first;
            if (row < 0 || static_cast<std::size_t>(row) >= venue.additional_outputs.size()) return false;
            venue.additional_outputs.erase(venue.additional_outputs.begin() + row);
            if (venue.additional_outputs.empty()) venue.multi_output = false;
            return true;
        }
        case VenueEdit::SetOutputChoice: {
            const int row = edit.first;
            const int choice = edit.second;
            const int field = edit.third;
            if (row < 0 || choice < 0 || (field != 1 && field != 4)) return false;
            const auto r = static_cast<std::size_t>(row);
            const auto c = static_cast<std::size_t>(choice);
            if (field == 1 && r >= view.row_choices.size()) return false;
            const std::vector<VenueChoice>& list = field == 1 ? view.row_choices[r] : view.target_choices;
            if (c >= list.size() || r >= venue.additional_outputs.size()) return false;
            VenueOutputSettings& output = venue.additional_outputs[r];
            (field == 1 ? output.output : output.target_language) = list[c].value;
            return true;
        }
        default: return false;
    }
}

const std::vector<VenueChoice>* choices_of_kind(const VenueViewState& view, int kind) {
    switch (kind) {
        case 0: return &view.input_choices;
        case 1: return &view.output_choices;
        case 2: return &view.service_choices;
        case 3: return &view.source_choices;
        case 4: return &view.target_choices;
        case 5: return &view.voice_choices;
        default: return nullptr;
    }
}

}  // namespace

void apply_venue_settings_edit(const VenueBindings& b, const VenueEdit& edit) {
    const auto window = b.window.upgrade();
    if (!window || session_running(b)) return;
    const bool managed = managed_now(b);
    auto view = b.view->borrow();
    auto settings = lock_settings(*b.settings);
    Settings copy = *settings;
    if (!apply_edit(copy.venue, edit, *view)) return;
    save_copy(b, *settings, std::move(copy), *view, true);
    render_venue_view(*window, *view, *settings, managed);
}

void on_select_venue_provider(const VenueBindings& b, int kind, int index) {
    const auto window = b.window.upgrade();
    if (!window || session_running(b)) return;
    const bool managed = managed_now(b);
    const bool signed_in = b.services.account_snapshot && b.services.account_snapshot().has_value();
    auto view = b.view->borrow();
    auto settings = lock_settings(*b.settings);
    if (kind == static_cast<int>(venue::VenueChoiceKind::Service) &&
        (!signed_in || window->get_translating() || window->get_venue_running())) {
        view->notice = {"当前账户无法切换翻译服务", "The current account cannot change the translation service"};
        render_venue_view(*window, *view, *settings, managed);
        return;
    }
    const std::vector<VenueChoice>* list = choices_of_kind(*view, kind);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size()) return;
    Settings copy = *settings;
    if (venue::select_venue_provider_choice(copy.venue, managed, kind, (*list)[static_cast<std::size_t>(index)].value)) {
        return;
    }
    save_copy(b, *settings, std::move(copy), *view, true);
    render_venue_view(*window, *view, *settings, managed);
}

void on_swap_venue_languages(const VenueBindings& b) {
    if (session_running(b)) return;
    const auto window = b.window.upgrade();
    if (!window) return;
    const bool managed = managed_now(b);
    auto settings = lock_settings(*b.settings);
    const auto pair = venue::reversed_venue_languages(*settings);
    if (!pair) return;
    Settings copy = *settings;
    copy.venue.source_language = pair->first;
    copy.venue.target_language = pair->second;
    auto view = b.view->borrow();
    // This notice has no English form.
    save_copy(b, *settings, std::move(copy), *view, false);
    render_venue_view(*window, *view, *settings, managed);
}

void on_save_venue_api_key(const VenueBindings& b, int provider, const std::string& key) {
    const auto window = b.window.upgrade();
    if (!window) return;
    window->invoke_save_api_key(provider, key);
    const ui::Prop status = ui::Prop::venue_api_key_status_text;
    switch (window->get_api_key_save_state()) {
        case 1: window->set_text_in_language(status, {"密钥已保存", "Key saved"}); break;
        case 2:
            window->set_text_in_language(status, {"仅本次运行可用 · 保存失败", "Available for this run only; save failed"});
            break;
        default:
            window->set_text_in_language(status, {"密钥保存失败，请检查配置", "Could not save the key; check configuration"});
            break;
    }
}

void on_open_venue_history(const VenueBindings& b) {
    const auto window = b.window.upgrade();
    if (!window) return;
    std::optional<std::string> id;
    {
        auto view = b.view->borrow();
        id = view->archive_session_id;
    }
    // The history page opens on the venue's own record.
    if (id) window->invoke_open_history_session(*id);
    window->set_active_mode(1);
}

}  // namespace orvane
