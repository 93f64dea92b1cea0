/*
 * Wraps a file chooser so that the process's message languages are switched before a dialog opens
 * and put back when its answer arrives.
 */
#include "bindings/voices/dialog_language.hpp"

#include <string>
#include <utility>

#include "orvane/platform/environment.hpp"

namespace orvane {
namespace {

class InterfaceLanguageChooser final : public ui::FileChooser {
public:
    InterfaceLanguageChooser(std::shared_ptr<ui::FileChooser> chooser, std::function<bool()> english)
        : chooser_(std::move(chooser)), english_(std::move(english)) {}

    void choose_file_to_open(const ui::FileFilter& filter, Answer answer) override {
        // Read at each opening, so a language switch applies to the next dialog; without a
        // callback it is Chinese.
        const bool english = english_ && english_();
        std::string before = platform::set_message_languages(english ? "en" : "zh_CN");
        chooser_->choose_file_to_open(filter, [before = std::move(before), answer = std::move(answer)](auto chosen) {
            (void)platform::set_message_languages(before);
            // Runs after the languages are restored, so the caller's answer already works under
            // the previous ones.
            answer(std::move(chosen));
        });
    }

private:
    std::shared_ptr<ui::FileChooser> chooser_;
    std::function<bool()> english_;
};

}  // namespace

std::shared_ptr<ui::FileChooser> chooser_in_interface_language(std::shared_ptr<ui::FileChooser> chooser,
                                                               std::function<bool()> english) {
    // No chooser stays no chooser, so the wrapper can call its inner one unchecked.
    if (!chooser) return chooser;
    return std::make_shared<InterfaceLanguageChooser>(std::move(chooser), std::move(english));
}

}  // namespace orvane
