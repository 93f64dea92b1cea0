// The settings dialog's card casts its drop shadow onto the dimmed backdrop, with the software
// renderer of the shot tests and with the OpenGL renderer users get: outside each edge of the
// card the backdrop darkens towards the card over several pixels. The shadow was given the
// card's own box, which replaced its offset and its widening by the blur, so all of it lay under
// the opaque card and the backdrop stayed flat up to the card's border.
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include "opengl_shot_support.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

enum class Renderer { software, opengl };

struct ShadowCase {
    Renderer renderer;
    bool dark;

    friend void PrintTo(const ShadowCase& c, std::ostream* out) {
        *out << (c.renderer == Renderer::opengl ? "OpenGL" : "software") << (c.dark ? ", dark" : ", light");
    }
};

class CardShadow : public ShotTool, public testing::WithParamInterface<ShadowCase> {
protected:
    // The scenario's picture at `size`, drawn by the case's renderer in the case's theme.
    QImage draw(const std::string& scenario, const QString& size) {
        const QStringList theme{QStringLiteral("--theme"), GetParam().dark ? QStringLiteral("dark") : QStringLiteral("light")};
        if (GetParam().renderer == Renderer::software) {
            const ShotRun shot = run_text(scenario, kEnglish + theme + QStringList{QStringLiteral("--size"), size});
            EXPECT_TRUE(shot.ended_as_expected);
            return QImage(QString::fromStdString((shot.out / "shot.png").string()));
        }
        const QString path = dir_.filePath(QStringLiteral("opengl.json"));
        std::ofstream(path.toStdString()) << scenario;
        const QString out = dir_.filePath(QStringLiteral("opengl"));
        EXPECT_EQ(opengl_shot(*server_, path, out, size, theme), "");
        return QImage(out + QStringLiteral("/shot.png"));
    }

    void SetUp() override {
        if (GetParam().renderer != Renderer::opengl) return;
        server_ = std::make_unique<PrivateXServer>();
        if (!server_->problem().empty()) GTEST_SKIP() << "no X server for the OpenGL renderer: " << server_->problem();
    }

    std::unique_ptr<PrivateXServer> server_;
};

// The grey levels of `image` from (x, y) outwards, `count` pixels in steps of (dx, dy).
std::vector<int> levels_from(const QImage& image, int x, int y, int dx, int dy, int count) {
    std::vector<int> levels;
    for (int i = 0; i < count; ++i) levels.push_back(qGray(image.pixel(x + i * dx, y + i * dy)));
    return levels;
}

std::string listed(const std::vector<int>& levels) {
    std::string text;
    for (const int level : levels) text += std::to_string(level) + " ";
    return text;
}

TEST_P(CardShadow, TheSettingsCardsShadowFadesOverTheBackdropOutsideEachEdge) {
    // At 1280 x 880 the card is 780 x 580 at (250, 150): its last column is 1029, its last row 729.
    const QImage image = draw(R"({"main": {"settings_open": true, "settings_tab": 2}})", QStringLiteral("1280x880"));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(1280, 880));
    struct Edge {
        const char* name;
        int x, y, dx, dy;
    };
    // Beside the right edge and below the bottom one, where the page under the backdrop is even.
    for (const Edge& edge : {Edge{"right", 1030, 300, 1, 0}, Edge{"bottom", 640, 730, 0, 1}}) {
        SCOPED_TRACE(edge.name);
        // The blur reaches 12 px out (the bottom's 2 px offset adds to it); past that the backdrop.
        const std::vector<int> levels = levels_from(image, edge.x, edge.y, edge.dx, edge.dy, 20);
        const int backdrop = levels.back();
        EXPECT_EQ(levels[16], backdrop) << listed(levels);
        EXPECT_LT(levels.front(), backdrop - 1) << "no shadow next to the card: " << listed(levels);
        for (size_t i = 1; i < levels.size(); ++i) EXPECT_GE(levels[i], levels[i - 1]) << "not fading outwards: " << listed(levels);
        // A fade, not a dark line: several shades over the first pixels.
        const std::set<int> shades(levels.begin(), levels.begin() + 9);
        EXPECT_GE(shades.size(), 3u) << listed(levels);
    }
}

INSTANTIATE_TEST_SUITE_P(RenderersAndThemes, CardShadow,
                         testing::Values(ShadowCase{Renderer::software, true}, ShadowCase{Renderer::software, false},
                                         ShadowCase{Renderer::opengl, true}, ShadowCase{Renderer::opengl, false}),
                         [](const testing::TestParamInfo<ShadowCase>& info) {
                             return std::string(info.param.renderer == Renderer::opengl ? "OpenGL" : "Software") +
                                    (info.param.dark ? "Dark" : "Light");
                         });

}  // namespace
