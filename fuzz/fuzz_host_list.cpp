// The audio host's process list as the application reads it ("orvane-audio-host --list" on
// standard output, at most 1 MiB). What the application relies on: every row it takes reads back
// the same after being written again, its label clean for the window, and whatever the host
// writes for any rows reads back as those rows (the label as the window shows it, cleaned of
// control characters and direction overrides), so the two ends agree on the array.
#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "host_output.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/core/utf8.hpp"
#include "workers/audio_process_list.hpp"

namespace {

using namespace orvane;

std::string render_app_rows(const std::vector<workers::ProcessRow>& rows) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const workers::ProcessRow& row : rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        object["id"] = row.id;
        object["label"] = row.label;
        object["exe"] = row.exe;
        object["start_time"] = row.start_time ? nlohmann::ordered_json(*row.start_time) : nlohmann::ordered_json();
        object["active"] = row.active;
        array.push_back(std::move(object));
    }
    return array.dump();
}

// Rows the host could list, with texts cut from the input (a pick of bytes never holds a NUL
// piece boundary): the host writes them, the application reads them.
void check_host_rows_read_back(std::string_view text) {
    const std::vector<std::string> pieces = fuzz::split_at_nul(text);
    std::vector<audio_host::ProcessRow> written;
    for (std::size_t i = 0; i + 2 < pieces.size() && written.size() < 8; i += 3) {
        audio_host::ProcessRow row;
        row.id = utf8::to_lossy(pieces[i]);
        row.label = utf8::to_lossy(pieces[i + 1]);
        row.exe = utf8::to_lossy(pieces[i + 2]);
        row.start_time = 0x9E3779B97F4A7C15ull * (i + 1);
        row.active = (i / 3) % 2 == 1;
        written.push_back(std::move(row));
    }
    const std::string array = audio_host::render_process_rows(written);
    fuzz::check(array.find('\n') == std::string::npos, "the host's array holds no line break");
    const auto read = workers::parse_process_rows(array);
    fuzz::check(read.has_value(), "the application reads every array the host writes");
    fuzz::check(read->size() == written.size(), "every row the host writes is read");
    for (std::size_t i = 0; i < written.size(); ++i) {
        const workers::ProcessRow& row = (*read)[i];
        fuzz::check(row.id == written[i].id && row.label == display_clean(written[i].label) &&
                        row.exe == written[i].exe,
                    "a row's texts read as the host wrote them, the label cleaned for the window");
        fuzz::check(row.start_time == written[i].start_time && row.active == written[i].active,
                    "a row's creation time and activity read as the host wrote them");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto rows = workers::parse_process_rows(text);
    if (size > workers::kProcessListMaxBytes) fuzz::check(!rows, "a list over 1 MiB is refused");
    if (rows) {
        for (const workers::ProcessRow& row : *rows) {
            fuzz::check(utf8::is_valid(row.id) && utf8::is_valid(row.label) && utf8::is_valid(row.exe),
                        "a row's texts are UTF-8");
            fuzz::check(is_display_clean(row.label), "a row's label holds no control character or direction override");
        }
        const auto again = workers::parse_process_rows(render_app_rows(*rows));
        fuzz::check(again && *again == *rows, "rows read back the same after being written again");
    } else {
        fuzz::check(!rows.error().empty(), "a refusal says why");
    }
    if (size <= 4096) check_host_rows_read_back(text);
    return 0;
}
