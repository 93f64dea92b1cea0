// Line glyphs as users see them: the shot tool on a private X server (Xvfb), once with the
// renderer the program picks there (Qt Quick's software renderer, Mesa's OpenGL being a software
// rasteriser) and once with Qt Quick's OpenGL renderer, as on a machine with a GPU. Under OpenGL a
// Shape's edges are smooth only with multisampling and the renderer, not the software one,
// decides what clips a glyph; the software renderer antialiases them anyway and would hide that
// fault, so the OpenGL run stays.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "opengl_shot_support.hpp"
#include "orvane/test/picture_changes.hpp"

namespace {

using shot_test::display_shot;
using shot_test::DisplayRenderer;
using shot_test::PrivateXServer;

class DisplayGlyphs : public testing::TestWithParam<DisplayRenderer> {};

// The distinct colours of `image` inside `box`.
size_t colours_in(const QImage& image, const QRect& box) {
    std::set<QRgb> colours;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

void write_text(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The jagged icons: a 96 px "mic" had exactly two colours under the OpenGL renderer.
TEST_P(DisplayGlyphs, ALargeIconsEdgesCarryIntermediateShades) {
    const PrivateXServer server;
    if (!server.problem().empty()) GTEST_SKIP() << "no X server for the window: " << server.problem();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scenario = dir.filePath(QStringLiteral("icon.json"));
    write_text(scenario, R"({"component": "Icon", "at": [100, 100], "props": {"name": "mic", "width": 96, "height": 96}})");
    const std::string problem = display_shot(server, GetParam(), scenario, dir.path(), QStringLiteral("400x400"));
    ASSERT_EQ(problem, "");

    const QImage image(dir.filePath(QStringLiteral("shot.png")));
    ASSERT_FALSE(image.isNull());
    const QRect box(100, 100, 96, 96);
    ASSERT_TRUE(image.rect().contains(box));
    // A drawn glyph at all: more than the background's one colour.
    const size_t colours = colours_in(image, box);
    EXPECT_GE(colours, 16u) << "the icon's edges are not antialiased (" << colours << " colours)";
}

// The Audio devices page scrolled to its end, as users get it: its glyphs (the cable, the
// chevrons) go with their rows, and no pixel outside the page's scrolling area differs from the
// page at rest.
TEST_P(DisplayGlyphs, GlyphsOfRowsScrolledAwayStayInsideTheirArea) {
    const PrivateXServer server;
    if (!server.problem().empty()) GTEST_SKIP() << "no X server for the window: " << server.problem();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray main = R"({"main": {"settings_open": true, "settings_tab": 1, "hifi_cable_missing": false,
        "hifi_cable_ready": true, "hifi_cable_status_detail": "Hi-Fi Cable Input / Output at 48 kHz."}, "actions": )";
    write_text(dir.filePath(QStringLiteral("rest.json")), main + R"([{"hover": [700, 500]}]})");
    write_text(dir.filePath(QStringLiteral("scrolled.json")), main + R"([{"wheel": [700, 500, -600]}]})");
    for (const char* name : {"rest", "scrolled"}) {
        const QString out = dir.filePath(QString::fromLatin1(name));
        ASSERT_EQ(display_shot(server, GetParam(), dir.filePath(QString::fromLatin1(name) + QStringLiteral(".json")), out, {}),
                  "");
    }
    const QImage rest(dir.filePath(QStringLiteral("rest/shot.png")));
    const QImage scrolled(dir.filePath(QStringLiteral("scrolled/shot.png")));
    ASSERT_FALSE(rest.isNull());
    ASSERT_EQ(rest.size(), scrolled.size());

    // The page's scrolling area, from the tool's list of them.
    QFile areas_file(dir.filePath(QStringLiteral("scrolled/scrolls.json")));
    ASSERT_TRUE(areas_file.open(QIODevice::ReadOnly));
    const auto areas = nlohmann::json::parse(areas_file.readAll().toStdString());
    QRect area;
    for (const auto& entry : areas) {
        if (entry["content_y"].get<double>() <= 0) continue;
        const double x = entry["x"], y = entry["y"], width = entry["width"], height = entry["height"];
        area = orvane::test::pixels_of(QRectF(x, y, width, height));
    }
    ASSERT_FALSE(area.isEmpty()) << "the page did not scroll: " << areas.dump();
    // Mesa's rasteriser shades a few edge pixels of one picture by a step or two differently
    // from run to run; a glyph drawn where it does not belong changes its pixels far more.
    const orvane::test::PictureChanges outside = orvane::test::changes_outside(rest, scrolled, area, 16);
    if (outside.count != 0) dir.setAutoRemove(false);
    EXPECT_EQ(outside.count, 0) << "pixels outside the area changed around " << orvane::test::text_of(outside.around)
                                << "; the pictures are in " << dir.path().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Renderers, DisplayGlyphs, testing::Values(DisplayRenderer::picked, DisplayRenderer::opengl),
                         [](const testing::TestParamInfo<DisplayRenderer>& info) {
                             return std::string(info.param == DisplayRenderer::opengl ? "OpenGL" : "Picked");
                         });

}  // namespace
