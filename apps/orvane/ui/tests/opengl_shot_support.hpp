// The shot tool on a private X server (Xvfb), drawing as users get the window: with the renderer
// the program picks there, or with Qt Quick's OpenGL renderer as on a machine with a GPU; OpenGL
// is Mesa's software rasteriser, so the picture is the same on every machine.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "orvane/test/build_paths.hpp"
#include "shot_test_support.hpp"

namespace shot_test {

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

// How a program on the X server draws: with the renderer the program picks there (Qt Quick's
// software renderer, as Mesa's OpenGL on the server is a software rasteriser), or with Qt
// Quick's OpenGL renderer, as windows draw on a machine with a GPU.
enum class DisplayRenderer { picked, opengl };

inline void PrintTo(DisplayRenderer renderer, std::ostream* out) {
    *out << (renderer == DisplayRenderer::opengl ? "OpenGL" : "the program's pick");
}

// The environment of a program drawing on `server` with `renderer`.
inline QProcessEnvironment display_environment(const PrivateXServer& server, DisplayRenderer renderer) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.remove(QStringLiteral("QMLSCENE_DEVICE"));
    environment.remove(QStringLiteral("QSG_RHI_BACKEND"));
    if (renderer == DisplayRenderer::opengl) {
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi"));
        environment.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    }
    // Mesa's software rasteriser: the same picture on every machine, no GPU needed.
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    // In an AddressSanitizer build the leak check at exit would report what Mesa's driver and
    // libdbus keep until then: the driver is unloaded first, so its blocks come without a frame
    // a suppression could name. This test looks at pixels; the window's own code is leak-checked
    // through the software renderer by every other shot test.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    return environment;
}

// The environment of a program drawing on `server` with the OpenGL renderer.
inline QProcessEnvironment opengl_environment(const PrivateXServer& server) {
    return display_environment(server, DisplayRenderer::opengl);
}

// The shot tool on `server` with `renderer`: the scenario's picture in `out`, or why there is
// none. `extra` goes after the tool's other arguments (a theme, another language).
inline std::string display_shot(const PrivateXServer& server, DisplayRenderer renderer, const QString& scenario,
                                const QString& out, const QString& size, const QStringList& extra = {}) {
    const QProcessEnvironment environment = display_environment(server, renderer);
    QProcess shot;
    shot.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--scenario"), scenario, QStringLiteral("--out"), out, QStringLiteral("--lang"),
                          QStringLiteral("en")};
    if (!size.isEmpty()) arguments += {QStringLiteral("--size"), size};
    arguments += extra;
    shot.start(QString::fromUtf8(orvane::build_paths::ui_shot_program), arguments);
    int exit_code = -1;
    std::string error_output;
    return finish_shot_tool(shot, arguments, std::chrono::seconds(120), 0, exit_code, error_output);
}

// The shot tool on `server` with the OpenGL renderer.
inline std::string opengl_shot(const PrivateXServer& server, const QString& scenario, const QString& out, const QString& size,
                               const QStringList& extra = {}) {
    return display_shot(server, DisplayRenderer::opengl, scenario, out, size, extra);
}

}  // namespace shot_test
