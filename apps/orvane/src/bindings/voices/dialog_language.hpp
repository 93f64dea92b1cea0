// The desktop's own file chooser (GTK's, where the desktop's Qt platform theme offers one) takes
// its texts from its own catalogues, in the process's message languages, not from the window: a
// Chinese window on an English desktop showed it in English beside its Chinese buttons (those
// come from the toolkit's translations, which the window loads for Qt's own dialog too).
//
// Thread contract: UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "orvane/ui/file_chooser.hpp"

namespace orvane {

// `chooser`, whose dialogs speak the interface language (Chinese, or English when `english`
// says so as the dialog opens) for as long as each is open; the desktop's languages come back
// with its answer.
std::shared_ptr<ui::FileChooser> chooser_in_interface_language(std::shared_ptr<ui::FileChooser> chooser,
                                                               std::function<bool()> english);

}  // namespace orvane
