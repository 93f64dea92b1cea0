// What a frame of the session page costs as a meeting grows: the real window at 1280x880, a
// meeting with both directions running, its captions on the page (alternately the user's and
// the other side's, the view at the newest), after 10, 200 and 2000 captions and with 10
// captions whose newest is one paragraph of 5000 characters. Two kinds of frame: the level
// meter moving (one microphone level write and the frame that shows it), and the newest
// caption growing by a word (a new rows model, as the application publishes after every
// caption change, and the frame that shows it). The goal: the 2000-caption frame within
// 1.2 × the 10-caption frame. The page gets its captions at once and shows them in one frame
// before the frames are measured (a page built one caption a frame took minutes for 2000 on a
// busy machine). BM_LiveSessionFrames counts the frames the window draws by itself (frames_per_s) in a
// live session: captions at 81 a minute and a steady tone on the meter, which need a frame or two
// per caption and nothing else.
//
// Each window lives in a copy of a program of this benchmark, started with --serve=CASE, which
// draws a frame whenever it is asked and answers with the frame's time (and the items the page
// then holds). One copy per program serves all the benchmarks of a case, and every run the
// benchmark library makes of each (the runs that size the iterations too); so another build's copy of this benchmark (--program=PATH, repeatable) is
// measured in the same run, each row labelled by the program it ran. Without --program, this
// build's alone. The renderer is the one the environment gives, as the program's would be:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/bench/bench_ui_caption_frames [--program=PATH]...
// (OpenGL through xcb, the software rasterizer on Xvfb); without a display, the software
// renderer offscreen. A frame includes reading the window back (the grab that makes it).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include "anim_clock.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "ui_bench_support.hpp"
#include "window_access.hpp"

namespace {

using namespace orvane::ui;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kServeFlag = "--serve=";
constexpr std::string_view kProgramFlag = "--program=";

// A session page to measure: `captions` captions, the newest of `newest_length` characters
// when that is set.
struct Case {
    const char* name;
    int captions;
    int newest_length;
};
constexpr Case kCases[] = {
    {"captions:10", 10, 0},
    {"captions:200", 200, 0},
    {"captions:2000", 2000, 0},
    {"paragraph:5000", 10, 5000},
};

const Case* case_named(std::string_view name) {
    for (const Case& c : kCases) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// ---- The served window ----

QString caption_text(bool mine, bool original, int i) {
    if (mine == original) return QStringLiteral("我们下周二下午三点开会讨论预算和新产品的发布计划，可以吗？第%1句").arg(i);
    return QStringLiteral("Shall we meet next Tuesday at 3 pm to discuss the budget and the launch plan? Line %1").arg(i);
}

// A paragraph of `length` characters, as a long turn of speech that the service keeps adding to.
QString paragraph(int length) {
    static const QString words = QStringLiteral(
        "and then we went over the numbers for the third quarter once more, because the figures for the "
        "northern region did not add up with what the sales team had reported in the spring; ");
    QString text;
    text.reserve(length);
    while (text.size() < length) text += words;
    text.truncate(length);
    return text;
}

class ServedPage {
public:
    explicit ServedPage(const Case& shown) : shown_(shown) {
        auto created = MainWindow::create();
        if (!created) {
            std::fprintf(stderr, "bench_ui_caption_frames: %s\n", created.error().display().c_str());
            std::abort();
        }
        window_ = *created;
        quick_ = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(*window_));
        if (quick_ == nullptr) std::abort();
        // A running, connected meeting in both directions.
        window_->set_windows_platform(true);
        window_->set_signed_in(true);
        window_->set_microphone_index(1);
        window_->set_translating(true);
        window_->set_session_started(true);
        window_->set_status_text("会话已开始");
        quick_->resize(1280, 880);
        quick_->show();
        while (!quick_->isExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // All the captions at once, and the frame that shows them.
        publish();
        draw();
    }

    // One level write and the frame that shows it.
    void meter_frame() {
        window_->set_microphone_level(static_cast<float>((frames_++ % 20) / 19.0));
        draw();
    }
    // The newest caption one word longer, the level moved too, and the frame that shows both:
    // the time from the new models' arrival (the application composes them beforehand).
    Clock::duration update_frame() {
        ++words_;
        Published next = compose();
        const auto start = Clock::now();
        show(std::move(next));
        meter_frame();
        return Clock::now() - start;
    }
    // A live session for `period`: a caption change every 740 ms (81 a minute: a new caption,
    // then the newest one a word longer, in turn) and the meter's level written every 250 ms, as
    // the engine's meter does, for a steady tone (moving by far less than a pixel of a bar).
    // Gives the frames the window drew by itself meanwhile.
    int live_session(std::chrono::milliseconds period) {
        std::atomic<int> swapped{0};
        const auto connection = QObject::connect(quick_, &QQuickWindow::frameSwapped, quick_,
                                                 [&swapped] { ++swapped; }, Qt::DirectConnection);
        const auto start = Clock::now();
        const auto end = start + period;
        auto next_caption = start;
        auto next_level = start;
        bool grow = false;
        for (int k = 0; Clock::now() < end; ++k) {
            const auto now = Clock::now();
            if (now >= next_caption) {
                if (grow) {
                    ++words_;
                } else {
                    ++shown_.captions;
                }
                grow = !grow;
                publish();
                next_caption += std::chrono::milliseconds(740);
            }
            if (now >= next_level) {
                window_->set_microphone_level(0.7F + static_cast<float>(k % 2) * 0.0001F);
                next_level += std::chrono::milliseconds(250);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QObject::disconnect(connection);
        return swapped.load();
    }
    // The items the window holds, shown or not: what the page keeps alive.
    int items() const { return count_items(quick_->contentItem()); }
    std::string renderer() const { return orvane::ui_bench::renderer_name(*quick_); }

private:
    void draw() {
        QCoreApplication::processEvents();
        const QImage frame = quick_->grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
    }
    static int count_items(const QQuickItem* item) {
        if (item == nullptr) return 0;
        int n = 1;
        for (const QQuickItem* child : item->childItems()) n += count_items(child);
        return n;
    }
    // The rows model and the time labels, as the application publishes them.
    // The application's models of the rows as they now stand (its work, not the page's).
    struct Published {
        std::shared_ptr<ListModel> rows;
        std::shared_ptr<ListModel> times;
    };
    Published compose() const {
        auto model = ListModel::make({QStringLiteral("original"), QStringLiteral("translation"), QStringLiteral("time"),
                                      QStringLiteral("mine")});
        std::vector<ListModel::Row> rows;
        std::vector<std::string> times;
        rows.reserve(static_cast<size_t>(shown_.captions));
        for (int i = 0; i < shown_.captions; ++i) {
            const bool mine = i % 2 == 0;
            const bool newest = i == shown_.captions - 1;
            QString original = caption_text(mine, true, i);
            QString translation = caption_text(mine, false, i);
            if (newest && shown_.newest_length > 0) translation = paragraph(shown_.newest_length);
            if (newest) {
                for (int w = 0; w < words_; ++w) translation += QStringLiteral(" word");
            }
            const std::string time = "10:" + std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50);
            rows.push_back({original, translation, QString::fromStdString(time), mine});
            times.push_back(time);
        }
        model->set_rows(std::move(rows));
        return {std::move(model), ListModel::of_texts(times)};
    }
    void show(Published published) {
        window_->set_chat_rows(std::move(published.rows));
        window_->set_chat_view_rows(std::move(published.times));
        window_->set_chat_update_text("10:10");
    }
    void publish() { show(compose()); }

    Case shown_;
    std::shared_ptr<MainWindow> window_;
    QQuickWindow* quick_ = nullptr;
    int frames_ = 0;
    int words_ = 0;
};

// The copy's side: "ready RENDERER", then for each line "meter" or "update" one frame, or for
// "live" three seconds of a live session, answered "ns N items M frames F" (F the frames the window
// drew by itself, 1 for a frame drawn by request). It ends when its input closes.
int serve(const Case& shown, char* program) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") != "xcb") {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    AnimClock::instance()->set_frozen(true);
    ServedPage page(shown);
    std::printf("ready %s\n", page.renderer().c_str());
    std::fflush(stdout);
    char request[64];
    while (std::fgets(request, sizeof request, stdin) != nullptr) {
        auto start = Clock::now();
        int frames = 1;
        if (std::strncmp(request, "update", 6) == 0) {
            const Clock::duration shown = page.update_frame();
            start = Clock::now() - shown;
        } else if (std::strncmp(request, "live", 4) == 0) {
            frames = page.live_session(std::chrono::seconds(3));
        } else {
            page.meter_frame();
        }
        const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
        std::printf("ns %lld items %d frames %d\n", static_cast<long long>(took.count()), page.items(), frames);
        std::fflush(stdout);
    }
    return 0;
}

// ---- The measuring side ----

[[noreturn]] void fail(const std::string& program, const char* what) {
    std::fprintf(stderr, "bench_ui_caption_frames: %s %s\n", program.c_str(), what);
    std::abort();
}

// A copy serving one case: started when its benchmark begins, ended when it ends.
class ServedCopy {
public:
    ServedCopy(const std::string& program, const Case& shown) : program_(program) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QString::fromStdString(program),
                       {QString::fromStdString(std::string(kServeFlag) + shown.name)});
        if (!process_.waitForStarted(30000)) fail(program_, "did not start");
        for (;;) {
            const std::string line = answer();
            if (line.starts_with("ready ")) {
                renderer_ = line.substr(6);
                break;
            }
        }
    }
    ~ServedCopy() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000)) process_.kill();
    }
    ServedCopy(const ServedCopy&) = delete;
    ServedCopy& operator=(const ServedCopy&) = delete;

    struct Frame {
        std::chrono::nanoseconds took;
        int items;
        int frames;
    };
    Frame frame(const char* request) {
        process_.write(request);
        if (!process_.waitForBytesWritten(30000)) fail(program_, "took no request");
        for (;;) {
            const std::string line = answer();
            long long ns = 0;
            int items = 0;
            int frames = 0;
            if (std::sscanf(line.c_str(), "ns %lld items %d frames %d", &ns, &items, &frames) == 3) {
                return {std::chrono::nanoseconds(ns), items, frames};
            }
        }
    }
    const std::string& renderer() const { return renderer_; }

private:
    std::string answer() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(120000)) fail(program_, "gave no answer");
        }
        return process_.readLine().trimmed().toStdString();
    }

    std::string program_;
    std::string renderer_;
    QProcess process_;
};

// The copies serving the case being measured, one per program: the first benchmark of a case
// starts them, its other benchmarks (and every run of each) use them, and the first benchmark of
// the next case ends them.
class ServedCopies {
public:
    ServedCopy& of(const std::string& program, const Case& shown) {
        if (case_ != &shown) {
            copies_.clear();
            case_ = &shown;
        }
        for (auto& [served, copy] : copies_) {
            if (served == program) return *copy;
        }
        copies_.emplace_back(program, std::make_unique<ServedCopy>(program, shown));
        return *copies_.back().second;
    }
    // Ends every copy; before the application object goes.
    void end() {
        copies_.clear();
        case_ = nullptr;
    }

private:
    const Case* case_ = nullptr;
    std::vector<std::pair<std::string, std::unique_ptr<ServedCopy>>> copies_;
};
ServedCopies served_copies;

void BM_CaptionFrame(benchmark::State& state, const std::string& program, const Case* shown, const char* request) {
    ServedCopy& copy = served_copies.of(program, *shown);
    // A few frames first: the glyphs of the shown rows reach their caches.
    for (int i = 0; i < 5; ++i) (void)copy.frame(request);
    int items = 0;
    for (auto _ : state) {
        const ServedCopy::Frame drawn = copy.frame(request);
        state.SetIterationTime(std::chrono::duration<double>(drawn.took).count());
        items = drawn.items;
    }
    state.counters["items"] = items;
    state.SetLabel(copy.renderer() + " " + program);
}

// The frames the window draws by itself in a live session of the case's length: captions at 81
// a minute, the meter's level written every 250 ms for a steady tone. Each caption change needs
// a frame or two; nothing else drawn changes. The time is the session's three seconds.
void BM_LiveSessionFrames(benchmark::State& state, const std::string& program, const Case* shown) {
    ServedCopy& copy = served_copies.of(program, *shown);
    int frames = 0;
    for (auto _ : state) {
        const ServedCopy::Frame drawn = copy.frame("live\n");
        state.SetIterationTime(std::chrono::duration<double>(drawn.took).count());
        frames += drawn.frames;
    }
    const double seconds = 3.0 * static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = frames / seconds;
    state.SetLabel(copy.renderer() + " " + program);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kServeFlag)) {
            const Case* shown = case_named(argument.substr(kServeFlag.size()));
            if (shown == nullptr) fail(argv[0], "was asked for an unknown case");
            return serve(*shown, argv[0]);
        }
        if (argument.starts_with(kProgramFlag)) {
            programs.emplace_back(argument.substr(kProgramFlag.size()));
        } else {
            rest.push_back(argv[i]);
        }
    }
    QCoreApplication app(argc, argv);
    if (programs.empty()) programs.push_back(QCoreApplication::applicationFilePath().toStdString());
    // The benchmarks of one case one after another, so that its copies serve them all.
    for (const Case& shown : kCases) {
        for (const auto& [kind, request] : {std::pair{"Meter", "meter\n"}, std::pair{"Update", "update\n"}}) {
            for (const std::string& program : programs) {
                const std::string name = std::string("BM_CaptionFrame") + kind + "/" + shown.name;
                benchmark::RegisterBenchmark(name.c_str(), BM_CaptionFrame, program, &shown, request)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
        if (shown.newest_length > 0) continue;
        for (const std::string& program : programs) {
            const std::string name = std::string("BM_LiveSessionFrames/") + shown.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_LiveSessionFrames, program, &shown)
                ->UseManualTime()
                ->Iterations(2)
                ->Unit(benchmark::kMillisecond);
        }
    }
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    served_copies.end();
    benchmark::Shutdown();
    return 0;
}
