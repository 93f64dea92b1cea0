// An archive file; what it accepts, written by the archive's writer and read again, is equal,
// and what the history page shows of it (title, summary, captions) holds no control character
// or direction override.
#include "fuzz_support.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/engine/history_view.hpp"
#include "orvane/engine/session_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    auto session = read_session_json(fuzz::as_text(data, size));
    if (size > kMaxSessionFileBytes) fuzz::check(!session, "a record over the archive's cap is refused");
    if (!session) return 0;
    for (const bool english : {false, true}) {
        fuzz::check(is_display_clean(session_title(*session, english)) &&
                        is_display_clean(history_row_texts(*session, english, true, session->started_at)),
                    "a record's title and summary are shown clean");
    }
    for (const HistoryCaption& caption : caption_rows_for_history(*session)) {
        fuzz::check(is_display_clean(caption.original) && is_display_clean(caption.translation),
                    "a record's captions are shown clean");
    }
    const std::string written = session_json(*session);
    // The writer lays the record out with indentation, so a compact file near the read limit
    // can come out over it; such a record is refused on reading, as it would be on disk.
    if (written.size() > kMaxSessionFileBytes) return 0;
    auto again = read_session_json(written);
    fuzz::check(again.has_value(), "a written record reads again");
    fuzz::check(*again == *session, "a written record reads as the same session");
    fuzz::check(session_json(*again) == written, "writing is stable");
    return 0;
}
