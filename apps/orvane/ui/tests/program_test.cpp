// The program itself starts offscreen, names its fixed labels on standard output first and
// keeps its window open.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"

namespace {

TEST(Program, StartsAndPrintsTheStartupLine) {
    // A sound server of its own (it points PULSE_SERVER at itself), without devices: what other
    // tests add to a shared server, and take away again, never reaches this program's lines.
    auto daemon = orvane::fakes::PulseDaemon::start();
    ASSERT_TRUE(daemon) << daemon.error();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime folder of its own (0700): the instance lock there is this run's alone.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(environment);
    program.start(QString::fromUtf8(orvane::build_paths::orvane_program), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // Its first line within a minute, however it comes in pieces.
    QElapsedTimer waited;
    waited.start();
    while (!program.canReadLine() && program.state() == QProcess::Running && waited.elapsed() < 60000) {
        program.waitForReadyRead(1000);
    }
    ASSERT_TRUE(program.canReadLine()) << "no line after " << waited.elapsed() << " ms: "
                                       << program.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(program.readLine()).toStdString(),
              "ORVANE_UI speak=我说 listen=我听 providers=豆包同声传译 2.0,Gemini 3.5 Live Translate,"
              "OpenAI gpt-realtime-translate,千问 qwen3.8-livetranslate\n");
    // The window stays open until it is closed; a failed start would end the program at once.
    EXPECT_FALSE(program.waitForFinished(1500)) << program.readAllStandardError().toStdString();
    // SIGTERM closes the window as the desktop's close does, and the program ends cleanly: its
    // own shutdown (and a sanitizer's check at exit) runs, and a crash or a report there fails.
    // Its start-up ends with the engine loop's running line, written twice (start-up, then the
    // loop): from then on the signal closes the window.
    QByteArray out;
    waited.restart();
    const auto start_up_limit = orvane::test::scaled(std::chrono::seconds(60)).count();
    while (out.count("ORVANE_ENGINE loop=running\n") < 2 && program.state() == QProcess::Running &&
           waited.elapsed() < start_up_limit) {
        program.waitForReadyRead(1000);
        out += program.readAllStandardOutput();
    }
    ASSERT_GE(out.count("ORVANE_ENGINE loop=running\n"), 2) << out.toStdString()
                                                             << program.readAllStandardError().toStdString();
    program.terminate();
    const bool ended = program.waitForFinished(static_cast<int>(orvane::test::scaled(std::chrono::seconds(60)).count()));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    const std::string said = errors.toStdString();
    const std::string command_line = orvane::build_paths::orvane_program;
    ASSERT_TRUE(ended) << orvane::test::program_end_failure(
        command_line, orvane::test::not_ended_words(orvane::test::scaled(std::chrono::seconds(60))) + " of SIGTERM",
        said);
    if (program.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << orvane::test::program_end_failure(
            command_line, "ended with " + orvane::test::signal_words(program.exitCode()) +
                              " after SIGTERM where exit status 0 was expected",
            said);
    } else {
        EXPECT_EQ(program.exitCode(), 0) << orvane::test::program_end_failure(
            command_line, "ended with " + orvane::test::exit_status_words(program.exitCode()) +
                              " after SIGTERM where exit status 0 was expected",
            said);
    }
    // Standard error holds only diagnostics lines (the audio routes' state, for one), no
    // failure of the window or a thread.
    for (const QString& line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("ORVANE_"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("ORVANE_PANIC")) || line.startsWith(QStringLiteral("ORVANE_WINDOW")))
            << line.toStdString();
    }
}

}  // namespace
