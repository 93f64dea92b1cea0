/*
 * Runs the audio host's list mode under a time and size limit and returns the parsed rows. The
 * child writes into an anonymous temporary file, which needs no draining while
 * run_audio_process_list polls for exit, file size and elapsed time, in that order. Giving up
 * early goes through one helper that kills the child. After a successful exit the file is read
 * from its start and handed to parse_process_rows.
 */
#include "workers/audio_process_list.hpp"

#include <system_error>
#include <thread>

#include "orvane/core/display_text.hpp"
#include "orvane/core/json_reader.hpp"
#include "audio_sources/audio_host_path.hpp"
#include "settings/record_readers.hpp"
#include "orvane/platform/child_process.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane::workers {
namespace {

std::string errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// A file that the system deletes once its last descriptor is closed.
Result<platform::UniqueFd, std::string> anonymous_temporary_file() {
    auto file = platform::anonymous_temporary_file();
    if (!file) return fail(errno_text(file.error()));
    return std::move(*file);
}

// Asks for the file's status instead of seeking, so the offset the child writes at is left alone.
Result<std::uint64_t, std::string> file_length(int fd) {
    const auto info = platform::file_status(fd);
    if (!info) return fail(errno_text(info.error()));
    return info->size;
}

// Reads at most `limit` bytes from the start of the file.
Result<std::string, std::string> read_from_start(int fd, std::size_t limit) {
    // The buffer has the full limit from the start and is cut to the bytes really read at the end.
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        // Reads at an explicit position, so it does not matter where the child's writes left the
        // file offset. A short read just continues from filled.
        const auto got = platform::read_at(fd, bytes.data() + filled, limit - filled, filled);
        if (!got) return fail(errno_text(got.error()));
        if (*got == 0) break;
        filled += *got;
    }
    bytes.resize(filled);
    return bytes;
}

Result<ProcessRow, json::Error> read_row(const json::Node& node) {
    const json::Object object = ORVANE_TRY(node.object("struct ProcessRow"));
    ProcessRow row;
    row.id = ORVANE_TRY(object.required_text("id"));
    // A process names itself: its label is what the source picker shows.
    row.label = display_clean(ORVANE_TRY(object.required_text("label")));
    row.exe = ORVANE_TRY(object.required_text("exe"));
    // The one field that may be absent: such a row is kept with an empty start_time, while a
    // missing id, label, exe or active fails the whole list.
    row.start_time = ORVANE_TRY(object.optional_u64("start_time"));
    row.active = ORVANE_TRY(object.required_bool("active"));
    return row;
}

}  // namespace

bool process_list_timed_out(std::chrono::steady_clock::duration elapsed, std::chrono::seconds limit) {
    // The cast drops fractions of a second, so with a limit of 5 an elapsed 4.9 s counts as 4, and
    // 4 > 4 is false. A limit of 0 is out of time at the first check, because 0 > -1.
    return std::chrono::duration_cast<std::chrono::seconds>(elapsed) > limit - std::chrono::seconds(1);
}

Result<std::vector<ProcessRow>, std::string> parse_process_rows(std::string_view bytes) {
    auto rows = read_record_list_document(bytes, read_row, kProcessListMaxBytes);
    if (!rows) return fail(rows.error().display());
    return std::move(*rows);
}

Result<std::vector<ProcessRow>, std::string> run_audio_process_list(const std::filesystem::path& host,
                                                                    const ProcessListOptions& options) {
    // Held until the function returns: the polling and the final read both use this descriptor
    // after the child has been started.
    platform::UniqueFd output = ORVANE_TRY(anonymous_temporary_file());
    platform::ChildSpec spec;
    spec.program = platform::path_text(host);
    spec.arguments = {"--list"};
    spec.stdout_stream = platform::ChildStdio::file(output.get());
    spec.stderr_stream = platform::ChildStdio::null();
    // A bare name would be looked up on PATH; the host path is a path.
    if (spec.program.find('/') == std::string::npos) spec.program = "./" + spec.program;
    spec.passed_variables = audio_sources::audio_host_variables();
    auto spawned = platform::system_launcher()->spawn(spec);
    if (!spawned) return fail(spawned.error().display());
    std::unique_ptr<platform::ChildProcess> child = std::move(*spawned);

    // Every way out before the child's own end: kill it and reap it, ignoring both errors.
    auto give_up = [&child](std::string text) -> Result<std::vector<ProcessRow>, std::string> {
        (void)child->kill();
        return fail(std::move(text));
    };

    const auto started = std::chrono::steady_clock::now();
    platform::ExitStatus status;
    for (;;) {
        // Asked before the limits, so a child that ended during the last sleep is not reported as
        // timed out.
        auto exited = child->try_wait();
        if (!exited) return give_up("audio process list wait: " + exited.error().display());
        if (*exited) {
            status = **exited;
            break;
        }
        auto length = file_length(output.get());
        if (!length) return give_up("audio process list output: " + length.error());
        // Bounds the file while the child is still writing; the exact check follows once it has
        // ended, as more may arrive between two polls.
        if (*length > kProcessListMaxBytes) return give_up("audio process list exceeds size limit");
        if (process_list_timed_out(std::chrono::steady_clock::now() - started, options.limit)) {
            return give_up("audio process list timed out");
        }
        // The limits are looked at only once per poll, so a run can overshoot them by about this
        // long.
        std::this_thread::sleep_for(options.poll);
    }
    // Judged before the output is read, so whatever a failed run wrote is not parsed.
    if (!status.success()) return fail("audio process list exited " + status.display());
    // The extra byte tells a full file from one that is too long: 1,048,576 bytes come back as
    // such and pass, while a longer file returns 1,048,577 and is refused.
    const std::string bytes = ORVANE_TRY(read_from_start(output.get(), kProcessListMaxBytes + 1));
    if (bytes.size() > kProcessListMaxBytes) return fail(std::string("audio process list exceeds size limit"));
    return parse_process_rows(bytes);
}

}  // namespace orvane::workers
