// Choosing a file to open. Qt shows dialogs only on the UI thread, so the dialog is non-blocking:
// the answer arrives later, on the UI thread, through a function.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane::ui {

class MainWindow;

struct FileFilter {
    std::string name;       // "PCM16 mono WAV"
    std::string extension;  // "wav", without the dot
};

class FileChooser {
public:
    using Answer = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~FileChooser() = default;
    // UI thread only. Opens an open-file dialog with one filter and returns at once; `answer`
    // runs once on the UI thread with the chosen file, or with none when the dialog was closed
    // without one (or could not be shown).
    virtual void choose_file_to_open(const FileFilter& filter, Answer answer) = 0;
};

// The platform's dialog (QtQuick.Dialogs' FileDialog) in the window's QML engine. With a
// headless window there is no dialog: every request answers none.
std::shared_ptr<FileChooser> make_window_file_chooser(const std::shared_ptr<MainWindow>& window);

}  // namespace orvane::ui
