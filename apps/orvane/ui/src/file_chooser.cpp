#include "orvane/ui/file_chooser.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include "orvane/ui/main_window.hpp"
#include "file_chooser_relay.hpp"
#include "window_access.hpp"

namespace orvane::ui {
namespace {

constexpr char kDialogQml[] = R"(import QtQuick
import QtQuick.Dialogs
FileDialog {
    fileMode: FileDialog.OpenFile
})";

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
        QObject* dialog = component.create(engine->rootContext());
        if (dialog == nullptr) {
            answer_later(std::move(answer));
            return;
        }
        dialog->setParent(root);
        const QString pattern = QStringLiteral("%1 (*.%2)").arg(QString::fromStdString(filter.name),
                                                                QString::fromStdString(filter.extension));
        dialog->setProperty("nameFilters", QStringList{pattern});
        auto shared = std::make_shared<Answer>(std::move(answer));
        auto finish = [dialog = QPointer<QObject>(dialog), shared](std::optional<std::filesystem::path> chosen) {
            if (!*shared) return;
            Answer run = std::exchange(*shared, nullptr);
            if (dialog) dialog->deleteLater();
            run(std::move(chosen));
        };
        auto* relay = new FileDialogRelay(
            dialog,
            [dialog, finish] {
                const QUrl url = dialog->property("selectedFile").toUrl();
                if (url.isLocalFile()) {
                    finish(std::filesystem::path(url.toLocalFile().toStdString()));
                } else {
                    finish(std::nullopt);
                }
            },
            [finish] { finish(std::nullopt); });
        QObject::connect(dialog, SIGNAL(accepted()), relay, SLOT(accepted()));
        QObject::connect(dialog, SIGNAL(rejected()), relay, SLOT(rejected()));
        QMetaObject::invokeMethod(dialog, "open");
    }

private:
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
