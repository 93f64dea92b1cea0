// Loading the session history (1000 records of 200 captions each) with the strict reader, against
// nlohmann parsing the same files with no validation; one search over it; and the caption log's
// rendering that runs for every transcript update.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "orvane/core/atomic_file.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/platform/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace orvane;

// BM_ArchiveLoad expects exactly this many records back, and the search benchmarks derive their
// current time from it. With 200 captions each, the history holds 200,000 captions.
constexpr int kSessions = 1000;
constexpr int kCaptionsPerSession = 200;

// The English text carries both the row and the session number, so a search can single out one
// session. The Chinese text carries only the row, so it repeats from session to session.
std::string caption_text(int session, int row, bool english) {
    if (english) {
        return "Caption " + std::to_string(row) + " of session " + std::to_string(session) +
               ": we should review the budget before Friday.";
    }
    return "第" + std::to_string(row) + "句：我们应该在周五之前审查一下预算和人员安排。";
}

// The result depends on index alone, so every run writes the same history. Sessions start one hour
// apart and last about half an hour, so they never overlap.
Session make_session(int index) {
    Session session;
    session.mode = "meeting";
    session.source_code = "zh";
    session.target_code = "en";
    // The time part is the same for all sessions, so the suffix alone keeps the ids, and the file
    // names made from them, distinct. It runs from 100000 to 100999, always six digits.
    session.id = "20250101T000000.000Z-" + std::to_string(100000 + index);
    session.started_at = UtcTime{1735689600 + index * 3600LL, 0};
    session.ended_at = UtcTime{session.started_at.seconds + 1800, 250'000'000};
    session.provider = "qwen3.8-livetranslate-flash-realtime · 个人 API";
    session.direction = "中文 ⇄ English";
    for (int row = 0; row < kCaptionsPerSession; ++row) {
        // Even rows are mine and put the Chinese text first and the English second; odd rows are
        // the reverse. A session therefore has 100 of each.
        const bool mine = row % 2 == 0;
        session.captions.push_back(Caption{mine, caption_text(index, row, !mine), caption_text(index, row, mine),
                                           static_cast<std::uint64_t>(row) * 4000});
    }
    for (int b = 0; b < 2; ++b) {
        StreamBill bill;
        bill.id = "stream-" + std::to_string(b);
        bill.direction = b == 0 ? "speak" : "listen";
        bill.model = "qwen3.8-livetranslate-flash-realtime";
        bill.started_at_ms = 1735689600000;
        bill.ended_at_ms = 1735691400000;
        bill.connected_ms = 1799000;
        // An empty usage is stored first so that the arrow accesses below have an object to write
        // to. The total is kept equal to the sum of its parts, 10000 + 2345 = 12345.
        bill.tokens = TokenUsage{};
        bill.tokens->total_tokens = 12345;
        bill.tokens->input_tokens = 10000;
        bill.tokens->output_tokens = 2345;
        bill.finalized = true;
        session.bills.push_back(ArchivedBill{bill, true});
    }
    return session;
}

// The history folder, written once per run and removed at exit.
class HistoryFolder {
public:
    // Each record is written to disk and its exact bytes are also kept in memory, so the file
    // benchmarks and the in-memory ones work on the same data. A failed write aborts the program,
    // since no later figure would mean anything.
    HistoryFolder() {
        auto made = orvane::platform::make_temporary_folder("orvane-bench-history-");
        if (!made) std::abort();
        folder_ = std::move(*made);
        for (int i = 0; i < kSessions; ++i) {
            const Session session = make_session(i);
            const std::string bytes = session_json(session);
            total_bytes_ += bytes.size();
            if (!replace_file_atomically(folder_ / (session.id + ".json"), bytes)) std::abort();
            contents_.push_back(bytes);
        }
    }
    // The error_code overload reports a failed removal through its argument, so a leftover file
    // raises no filesystem exception in the destructor.
    ~HistoryFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    const fs::path& folder() const { return folder_; }
    const std::vector<std::string>& contents() const { return contents_; }
    std::size_t total_bytes() const { return total_bytes_; }

private:
    fs::path folder_;
    std::vector<std::string> contents_;
    std::size_t total_bytes_ = 0;
};

// The folder is written on the first call and shared by every benchmark after it. A run filtered
// down to BM_ChatLogUpdate never writes it.
HistoryFolder& history() {
    static HistoryFolder folder;
    return folder;
}

// The whole strict load: list, read, validate, sort.
void BM_ArchiveLoad(benchmark::State& state) {
    // Taken before the loop, so that writing the files on first use stays out of the timing.
    HistoryFolder& folder = history();
    for (auto _ : state) {
        auto archive = Archive::load(folder.folder());
        // The count is checked as well as the result, so a load that left records out is not
        // reported as a good time.
        if (!archive || archive->sessions().size() != kSessions) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(archive);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.total_bytes()));
}
// Wall time is used because CPU time would leave out any waiting for the files.
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The baseline: the same listing and reads, nlohmann's DOM parse, no checks at all.
void BM_NlohmannParseFiles(benchmark::State& state) {
    HistoryFolder& folder = history();
    for (auto _ : state) {
        // All documents stay alive until the pass ends, as the loaded archive's sessions do, so
        // both sides pay for holding the whole history.
        std::vector<nlohmann::json> documents;
        documents.reserve(kSessions);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.folder())) {
            auto bytes = read_file_capped(entry.path(), kMaxSessionFileBytes);
            if (!bytes) state.SkipWithError("read failed");
            // The last argument turns exceptions off: malformed text gives a discarded value
            // instead of a throw.
            documents.push_back(nlohmann::json::parse(*bytes, nullptr, false));
        }
        benchmark::DoNotOptimize(documents);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.total_bytes()));
}
BENCHMARK(BM_NlohmannParseFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Parsing alone, from memory: the strict reader into records against nlohmann's DOM.
void BM_ReadSessionJsonInMemory(benchmark::State& state) {
    HistoryFolder& folder = history();
    for (auto _ : state) {
        for (const std::string& bytes : folder.contents()) {
            auto session = read_session_json(bytes);
            benchmark::DoNotOptimize(session);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.total_bytes()));
}
BENCHMARK(BM_ReadSessionJsonInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_NlohmannParseInMemory(benchmark::State& state) {
    HistoryFolder& folder = history();
    for (auto _ : state) {
        for (const std::string& bytes : folder.contents()) {
            auto document = nlohmann::json::parse(bytes, nullptr, false);
            benchmark::DoNotOptimize(document);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.total_bytes()));
}
BENCHMARK(BM_NlohmannParseInMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// One search over the loaded history. A query that matches nothing reads every caption.
void BM_HistorySearch(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count, and once more for the other argument; the archive is loaded only the first
    // time.
    static auto archive = Archive::load(history().folder());
    const bool matches_nothing = state.range(0) == 0;
    // The second query differs in case from the caption text "session 999: we should", so it finds
    // rows only if the search ignores case. Session 999 is the last one made; with a smaller
    // kSessions this query would match nothing either.
    const std::string query = matches_nothing ? "no such words anywhere" : "Session 999: WE SHOULD";
    // The last session starts 999 hours after the first, so 1000 hours puts now about half an hour
    // after it ended and every session lies in the past.
    const UtcTime now{1735689600 + kSessions * 3600LL, 0};
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto found = history_rows(archive->sessions(), query, true, now);
        rows = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_HistorySearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full history page rebuild: usage records, recent rows and the searched list.
void BM_HistoryPageRebuild(benchmark::State& state) {
    static auto archive = Archive::load(history().folder());
    const UtcTime now{1735689600 + kSessions * 3600LL, 0};
    for (auto _ : state) {
        // Every caption's English text contains "budget", so the search has a match in every
        // session.
        auto lists = history_lists(archive->sessions(), "budget", false, now);
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_HistoryPageRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// One transcript delta on a log of N chat rows, then the two renderings the engine loop makes
// after every update (the session page's last 200 rows and the archive's full list).
void BM_ChatLogUpdate(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ChatLog log;
    for (int i = 0; i < rows; ++i) {
        // Every third row is Listen: of rows 0 to 5, rows 0 and 3. Listen rows have an English
        // original and a Chinese translation, and Speak rows the reverse.
        const Direction direction = i % 3 == 0 ? Direction::Listen : Direction::Speak;
        const bool english = direction == Direction::Listen;
        log.apply_update(direction, english, english, !english,
                         CaptionUpdate{caption_text(0, i, english), CaptionSide::Original, CaptionPhase::Final},
                         "10:00:00");
        log.apply_update(direction, english, english, !english,
                         CaptionUpdate{caption_text(0, i, !english), CaptionSide::Translation, CaptionPhase::Final},
                         "10:00:00");
    }
    for (auto _ : state) {
        // A segment in progress, rewritten in place so the log stays the same size.
        log.apply_update(Direction::Speak, false, false, true,
                         CaptionUpdate{"好的，我们开始吧", CaptionSide::Original, CaptionPhase::Replacement}, "10:00:01");
        auto page = log.caption_rows(true);
        auto stored = log.caption_rows(false);
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(stored);
    }
    // Read from the log rather than from the argument, so the counter shows the size actually
    // rendered, including what the segment in progress added.
    state.counters["chat_rows"] = static_cast<double>(log.rows().size());
}
// 200 rows just fill the session page, while 1000 exceed it, so the second size shows what the
// full list adds.
BENCHMARK(BM_ChatLogUpdate)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
