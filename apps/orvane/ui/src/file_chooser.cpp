#include "orvane/ui/file_chooser.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include "orvane/ui/main_window.hpp"
#include "file_chooser_relay.hpp"
#include "file_dialog_names.hpp"
#include "window_access.hpp"

namespace orvane::ui {
namespace {

// The reference page's dialog: it closes, answering none, when that page closes.
constexpr char kDialogQml[] = R"(import Orvane.Ui
ReferenceFileDialog {})";

class WindowFileChooser final : public FileChooser {
public:
    explicit WindowFileChooser(std::weak_ptr<MainWindow> window) : window_(std::move(window)) {}

    void choose_file_to_open(const FileFilter& filter, Answer answer) override {
        const auto window = window_.lock();
        QObject* root = window ? WindowAccess::ui_root(*window) : nullptr;
        QQmlEngine* engine = root ? qmlEngine(root) : nullptr;
        if (engine == nullptr) {
            answer_later(std::move(answer));
            return;
        }
        QQmlComponent component(engine);
        component.setData(QByteArray(kDialogQml), QUrl());
        // Without a parent window the dialog cannot show and would never answer.
        QObject* dialog = component.createWithInitialProperties(
            {{QStringLiteral("window"), QVariant::fromValue(root)},
             {QStringLiteral("parentWindow"), QVariant::fromValue(root)},
             {QStringLiteral("filter_name"), QString::fromStdString(filter.name)},
             {QStringLiteral("filter_extension"), QString::fromStdString(filter.extension)}},
            engine->rootContext());
        if (dialog == nullptr) {
            answer_later(std::move(answer));
            return;
        }
        dialog->setParent(root);
        auto* relay = new FileDialogRelay(dialog, [dialog = QPointer<QObject>(dialog), answer = std::move(answer)](
                                                      bool chosen, const QString& path) mutable {
            if (!answer) return;
            Answer run = std::exchange(answer, nullptr);
            if (dialog) dialog->deleteLater();
            if (chosen && !path.isEmpty()) {
                run(std::filesystem::path(path.toStdU16String()));
            } else {
                run(std::nullopt);
            }
        });
        QObject::connect(dialog, SIGNAL(answered(bool, QString)), relay, SLOT(answered(bool, QString)));
        const QObjectList before = root->children();
        QMetaObject::invokeMethod(dialog, "open_once");
        // The naming first: it ends with the dialog before the popups it names are deleted.
        if (auto* quick = qobject_cast<QQuickWindow*>(root)) name_file_dialog_controls(*quick, dialog);
        end_popups_with(dialog, root, before);
    }

private:
    // The toolkit's fallback dialog hands the popup it shows over to the window and never takes
    // it back: each opening would leave one more popup there until the window ends. The popups
    // the opening gave the window (those among its children now that were not before) end with
    // the dialog, once its helper, which refers to them, has ended before them.
    static void end_popups_with(QObject* dialog, QObject* window, const QObjectList& before) {
        for (QObject* child : window->children()) {
            if (child == dialog || before.contains(child) || !child->inherits("QQuickPopup")) continue;
            QObject::connect(dialog, &QObject::destroyed, child, [child] { delete_toolkit_popup(child); });
        }
    }

    static void answer_later(Answer answer) {
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(std::nullopt); });
    }

    std::weak_ptr<MainWindow> window_;
};

}  // namespace

std::shared_ptr<FileChooser> make_window_file_chooser(const std::shared_ptr<MainWindow>& window) {
    return std::make_shared<WindowFileChooser>(window);
}

}  // namespace orvane::ui
