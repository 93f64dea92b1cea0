// The UI foundation's C++ side and its rules over the QML files: colours only in Theme.qml,
// the interface fonts installed, the shadow nine-patch, the animation clock's caret.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "anim_clock.hpp"
#include "orvane/ui/main_window.hpp"
#include "shadow_image_provider.hpp"
#include "window_access.hpp"

namespace orvane::ui {
namespace {

std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(UiFoundation, NoQmlFileButThemeWritesAColour) {
    const std::regex literal(R"re("#[0-9A-Fa-f]{3,8}"|Qt\.(rgba|hsla|hsva|color|lighter|darker|tint)\s*\(|"(transparent|white|black|red|green|blue|gray|grey|yellow)")re");
    const std::filesystem::path root(orvane::build_paths::ui_source_dir);
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto& path = entry.path();
        if (path.extension() != ".qml" || path.filename() == "Theme.qml") continue;
        // The tests compare against the design values themselves.
        if (path.lexically_relative(root).begin()->string() == "tests") continue;
        ++checked;
        const std::string text = read_all(path);
        std::smatch match;
        EXPECT_FALSE(std::regex_search(text, match, literal)) << path << ": " << match.str();
    }
    EXPECT_GT(checked, 10);
}

TEST(UiFoundation, InterfaceFontsAreInstalled) {
    for (const char* family : {"Inter", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}) {
        SCOPED_TRACE(family);
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(family))).family().toStdString(), family);
    }
}

TEST(UiFoundation, ShadowPatchIsSymmetricAndStretchesInTheMiddle) {
    const auto patch = render_shadow_patch(8, 8, QColor::fromString("#14111111"));
    EXPECT_EQ(patch.margin, 12);
    EXPECT_EQ(patch.border, 32);
    ASSERT_EQ(patch.image.width(), 65);
    const int mid = patch.border;
    // Deep inside the shape the shadow has the colour's own alpha.
    EXPECT_EQ(qAlpha(patch.image.pixel(mid, mid)), 0x14);
    // Nothing reaches the corner pixels; the edge of the shape is half covered.
    EXPECT_EQ(qAlpha(patch.image.pixel(0, 0)), 0);
    EXPECT_NEAR(qAlpha(patch.image.pixel(mid, patch.margin)), 0x14 / 2, 2);
    for (int x = 0; x < patch.image.width(); ++x) {
        EXPECT_EQ(patch.image.pixel(x, 5), patch.image.pixel(patch.image.width() - 1 - x, 5)) << x;
    }
    // The stretched middle row and its neighbours agree (no seam when stretched).
    for (int y = 0; y < patch.image.height(); ++y) {
        EXPECT_EQ(patch.image.pixel(mid - 1, y), patch.image.pixel(mid, y)) << y;
    }
    EXPECT_TRUE(render_shadow_patch(8, 8, QColor(0, 0, 0, 0)).image.pixel(mid, mid) == 0U);
}

TEST(UiFoundation, CaretOpacityFollowsTheClock) {
    struct Case {
        double ms;
        double opacity;
    };
    for (const Case c : {Case{0, 1}, Case{499, 1}, Case{499.9, 1}, Case{500, 0}, Case{999, 0}, Case{1000, 1}, Case{86'400'499, 1}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(AnimClock::caret_opacity(c.ms), c.opacity);
    }
}

// Runs the event loop for `ms` and returns how many frames the window swapped meanwhile.
int frames_during(QQuickWindow& window, int ms) {
    int frames = 0;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(connection);
    return frames;
}

TEST(UiFoundation, IdleWindowRendersNoFrameAndACaretKeepsFramesComing) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    auto created = MainWindow::create();
    ASSERT_TRUE(created) << created.error().display();
    auto* window = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(**created));
    ASSERT_NE(window, nullptr);
    AnimClock::instance()->set_frozen(false);
    QQmlComponent component(qmlEngine(window));
    component.setData("import QtQuick\nimport Orvane.Ui\nBodyText { text: \"译文\"; show_caret: false }", QUrl());
    auto* body = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(body, nullptr) << component.errorString().toStdString();
    body->setParentItem(window->contentItem());
    window->show();
    QElapsedTimer timer;
    timer.start();
    while (!window->isExposed() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->isExposed());
    // Let the first frames settle: wait for a quiet spell before measuring.
    timer.restart();
    while (frames_during(*window, 300) > 0 && timer.elapsed() < 10000) {
    }
    EXPECT_EQ(frames_during(*window, 2000), 0);

    body->setProperty("show_caret", true);
    int frames = 0;
    timer.restart();
    while (frames < 4 && timer.elapsed() < 10000) frames += frames_during(*window, 100);
    EXPECT_GE(frames, 4);
    EXPECT_TRUE(AnimClock::instance()->ticking());
    delete body;
    EXPECT_FALSE(AnimClock::instance()->ticking());
}

}  // namespace
}  // namespace orvane::ui
