// Line glyphs as users see them: the shot tool drawing with Qt Quick's OpenGL renderer on a
// private X server (Xvfb), where a Shape's edges are smooth only with multisampling and where
// the renderer, not the software one, decides what clips a glyph. The software renderer of the
// other shot tests antialiases them anyway and would hide a fault.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/test/build_paths.hpp"
#include "orvane/test/picture_changes.hpp"

namespace {

// An X server of its own: Xvfb picks a free display number and writes it to its standard
// output (-displayfd), so parallel tests never collide.
class PrivateXServer {
public:
    PrivateXServer() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            problem_ = "Xvfb is not installed";
            return;
        }
        process_.setProgram(program);
        process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1400x1000x24")});
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(10000)) {
            problem_ = "Xvfb did not start: " + process_.errorString().toStdString();
            return;
        }
        // The number arrives once the server listens; a server that cannot start ends instead.
        QByteArray line;
        while (!line.contains('\n') && process_.state() == QProcess::Running && process_.waitForReadyRead(30000)) {
            line += process_.readAllStandardOutput();
        }
        bool ok = false;
        const int number = line.trimmed().toInt(&ok);
        if (!ok) {
            problem_ = "Xvfb gave no display: " + process_.readAllStandardError().toStdString();
            return;
        }
        display_ = QStringLiteral(":%1").arg(number);
    }
    ~PrivateXServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000)) process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Empty when the server runs; else why it does not.
    const std::string& problem() const { return problem_; }
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
    std::string problem_;
};

// The distinct colours of `image` inside `box`.
size_t colours_in(const QImage& image, const QRect& box) {
    std::set<QRgb> colours;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

// The shot tool on `server` with the OpenGL renderer: the scenario's picture in `out`, or why
// there is none.
std::string opengl_shot(const PrivateXServer& server, const QString& scenario, const QString& out, const QString& size) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi"));
    environment.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    // Mesa's software rasteriser: the same picture on every machine, no GPU needed.
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    // In an AddressSanitizer build the leak check at exit would report what Mesa's driver and
    // libdbus keep until then: the driver is unloaded first, so its blocks come without a frame
    // a suppression could name. This test looks at pixels; the window's own code is leak-checked
    // through the software renderer by every other shot test.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    QProcess shot;
    shot.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--scenario"), scenario, QStringLiteral("--out"), out, QStringLiteral("--lang"),
                          QStringLiteral("en")};
    if (!size.isEmpty()) arguments += {QStringLiteral("--size"), size};
    shot.start(QString::fromUtf8(orvane::build_paths::ui_shot_program), arguments);
    if (!shot.waitForFinished(120000)) return "the shot tool did not end within 120 s";
    if (shot.exitCode() != 0) return "the shot tool failed: " + shot.readAllStandardError().toStdString();
    return {};
}

void write_text(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The jagged icons: a 96 px "mic" had exactly two colours under the OpenGL renderer.
TEST(OpenGlGlyphs, ALargeIconsEdgesCarryIntermediateShades) {
    const PrivateXServer server;
    if (!server.problem().empty()) GTEST_SKIP() << "no X server for the OpenGL renderer: " << server.problem();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString scenario = dir.filePath(QStringLiteral("icon.json"));
    write_text(scenario, R"({"component": "Icon", "at": [100, 100], "props": {"name": "mic", "width": 96, "height": 96}})");
    const std::string problem = opengl_shot(server, scenario, dir.path(), QStringLiteral("400x400"));
    ASSERT_EQ(problem, "");

    const QImage image(dir.filePath(QStringLiteral("shot.png")));
    ASSERT_FALSE(image.isNull());
    const QRect box(100, 100, 96, 96);
    ASSERT_TRUE(image.rect().contains(box));
    // A drawn glyph at all: more than the background's one colour.
    const size_t colours = colours_in(image, box);
    EXPECT_GE(colours, 16u) << "the icon's edges are not antialiased (" << colours << " colours)";
}

// The Audio devices page scrolled to its end under OpenGL, as users get it: its glyphs (the
// cable, the chevrons) go with their rows, and no pixel outside the page's scrolling area
// differs from the page at rest.
TEST(OpenGlGlyphs, GlyphsOfRowsScrolledAwayStayInsideTheirArea) {
    const PrivateXServer server;
    if (!server.problem().empty()) GTEST_SKIP() << "no X server for the OpenGL renderer: " << server.problem();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray main = R"({"main": {"settings_open": true, "settings_tab": 1, "hifi_cable_missing": false,
        "hifi_cable_ready": true, "hifi_cable_status_detail": "Hi-Fi Cable Input / Output at 48 kHz."}, "actions": )";
    write_text(dir.filePath(QStringLiteral("rest.json")), main + R"([{"hover": [700, 500]}]})");
    write_text(dir.filePath(QStringLiteral("scrolled.json")), main + R"([{"wheel": [700, 500, -600]}]})");
    for (const char* name : {"rest", "scrolled"}) {
        const QString out = dir.filePath(QString::fromLatin1(name));
        ASSERT_EQ(opengl_shot(server, dir.filePath(QString::fromLatin1(name) + QStringLiteral(".json")), out, {}), "");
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

}  // namespace
