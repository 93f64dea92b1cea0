#include "orvane/engine/transcript_export.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "orvane/core/atomic_file.hpp"
#include "orvane/core/uint128.hpp"
#include "orvane/engine/venue_captions.hpp"
#include "orvane/platform/path_text.hpp"
#include "caption_layout.hpp"
#include "sentence_breaks.hpp"
#include "subtitle_lines.hpp"
#include "unicode_text.hpp"

namespace orvane {
namespace {

constexpr std::uint64_t kLastCueMs = 5000;
constexpr std::uint64_t kShortestCueMs = 1000;
constexpr std::uint64_t kLongestCueMs = 6000;
// A venue record's times are read as at most this, so every sum of a time and a cue's length
// stays exact (no record of a real session comes near).
constexpr std::uint64_t kLatestVenueMs = std::numeric_limits<std::uint64_t>::max() / 4;

ArchiveError file_error(std::string_view action, const std::filesystem::path& path, int code) {
    return ArchiveError{ArchiveError::Kind::Io,
                        fmt::format("{} {}: {}", action, platform::path_text(path), std::system_category().message(code)),
                        platform::write_cause_of(code)};
}

// A cue's text: trimmed, and free of blank lines, which would end the cue early.
std::string cue_text(std::string_view text) {
    const std::string_view trimmed = text::trim(text);
    if (trimmed.find_first_of("\r\n") == std::string_view::npos) return std::string(trimmed);
    return without_blank_lines(trimmed);
}

struct SubtitleCue {
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;
    std::string original;
    std::string translation;
};

std::uint64_t held_cue_end(std::uint64_t start, std::uint64_t next) {
    return std::min(std::max(next, start + kShortestCueMs), start + kLongestCueMs);
}

// `from` + `span` × `part` / `whole`, exact for any amounts.
std::uint64_t share_of_span(std::uint64_t from, std::uint64_t span, std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return from;
    return from + (UInt128::product(span, part) / whole).low();
}

// One caption of a venue record: the output's language mark ("[code] ", or empty with one
// output) and the translation after it.
struct VenueCaption {
    const Caption* caption = nullptr;
    std::string_view mark;
    std::string_view translation;
};

VenueCaption venue_caption(const Caption& caption, std::span<const std::string_view> codes) {
    VenueCaption out{&caption, {}, caption.translation};
    if (codes.size() < 2) return out;
    const std::string_view text = caption.translation;
    for (const std::string_view code : codes) {
        const std::size_t length = code.size() + 3;
        if (length > out.mark.size() && text.size() >= length && text[0] == '[' && text.substr(1, code.size()) == code &&
            text.substr(code.size() + 1, 2) == "] ") {
            out.mark = text.substr(0, length);
        }
    }
    out.translation = text.substr(out.mark.size());
    return out;
}

// A piece of one caption: its texts and its weight, the characters of both sides (the longer the
// speech, the longer it was spoken and the longer it is read).
struct SpeechPiece {
    std::string original;
    std::string translation;
    std::uint64_t weight = 0;
    bool matched = true;  // its sides are a sentence and its own translation
};

// The caption cut into the sentences its two sides share: where the sentence rules of each
// side's language count as many sentences in the speech as in the translation, each sentence
// with its own; otherwise (a sentence with a comma translated as two, two translated as one) the
// caption as one piece, so that no translation is shown with speech it does not translate. A
// caption longer than the caption limit is cut where the caption log cuts a venue row: at the
// sentences of the translation, the original divided to match, nothing longer than the limit.
// Pieces without text go.
std::vector<SpeechPiece> speech_pieces(std::string_view original, std::string_view translation,
                                       std::string_view source_language, std::string_view target_language) {
    using caption_layout::PiecePair;
    using caption_layout::Range;
    std::vector<SpeechPiece> pieces;
    const auto add = [&pieces](std::string_view said_text, std::string_view put_text, bool matched) {
        const std::string said = cue_text(said_text);
        const std::string put = cue_text(put_text);
        if (said.empty() && put.empty()) return;
        const std::uint64_t weight = text::char_count(said) + text::char_count(put);
        pieces.push_back(SpeechPiece{said, put, weight, matched});
    };
    if (text::char_count(original) <= kCaptionCharLimit && text::char_count(translation) <= kCaptionCharLimit) {
        const std::vector<std::size_t> said_ends = sentences::sentence_ends(original, source_language);
        const std::vector<std::size_t> put_ends = sentences::sentence_ends(translation, target_language);
        if (said_ends.size() != put_ends.size() || said_ends.size() < 2) {
            add(original, translation, said_ends.size() == put_ends.size());
            return pieces;
        }
        std::size_t said_from = 0;
        std::size_t put_from = 0;
        for (std::size_t i = 0; i < said_ends.size(); ++i) {
            add(original.substr(said_from, said_ends[i] - said_from), translation.substr(put_from, put_ends[i] - put_from),
                true);
            said_from = said_ends[i];
            put_from = put_ends[i];
        }
        return pieces;
    }
    text::CharIndex sentence_side;
    text::CharIndex other_side;
    sentence_side.assign(translation);
    other_side.assign(original);
    std::vector<Range> sentences;
    std::vector<Range> others;
    std::vector<std::size_t> scratch;
    caption_layout::split_sentences(sentence_side, sentences);
    caption_layout::divide_other_side(sentences, sentence_side.size(), other_side, scratch, others);
    std::vector<PiecePair> pairs;
    for (std::size_t i = 0; i < sentences.size(); ++i) caption_layout::split_caption_pair(sentences[i], others[i], pairs);
    for (const PiecePair& pair : pairs) {
        Range said = pair.other;
        Range put = pair.sentence;
        other_side.trim(said.first, said.second);
        sentence_side.trim(put.first, put.second);
        add(other_side.slice(said.first, said.second), sentence_side.slice(put.first, put.second), true);
    }
    return pieces;
}

// Whether a cue line would start with a mark that closes or continues what stands before it.
bool starts_with_closing_mark(std::string_view line) {
    if (line.empty()) return false;
    std::size_t at = 0;
    return text::closes_what_stands_before(text::decode_at(line, at));
}

// The bytes of the closing marks that `line` starts with, with the white space after them.
std::size_t leading_closing_marks(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && starts_with_closing_mark(line.substr(at))) {
        text::decode_at(line, at);
        while (at < line.size()) {
            std::size_t next = at;
            if (!text::is_whitespace(text::decode_at(line, next))) break;
            at = next;
        }
    }
    return at;
}

// `before` and `after` as one line: a space between them unless a wide character (of a script
// written without spaces) meets the join or `after` starts with a closing mark.
std::string joined_line(std::string_view before, std::string_view after) {
    if (before.empty()) return std::string(after);
    if (after.empty()) return std::string(before);
    std::size_t last = text::char_start_before(before, before.size());
    std::size_t first = 0;
    const char32_t end = text::decode_at(before, last);
    const char32_t start = text::decode_at(after, first);
    const bool tight = subtitle_lines::is_wide(end) || subtitle_lines::is_wide(start) || starts_with_closing_mark(after);
    return fmt::format("{}{}{}", before, tight ? "" : " ", after);
}

// Cue pieces that a viewer could not read alone join the piece before them (the first one the
// piece after it): a piece without speech (its speech line would be the speaker's mark alone)
// and a piece whose speech or translation starts with a closing mark.
void join_unreadable_pieces(std::vector<subtitle_lines::CuePiece>& cues) {
    const auto unreadable = [](const subtitle_lines::CuePiece& cue) {
        return cue.original.empty() || starts_with_closing_mark(cue.original) || starts_with_closing_mark(cue.translation);
    };
    for (std::size_t i = 0; i < cues.size() && cues.size() > 1;) {
        if (!unreadable(cues[i])) {
            ++i;
            continue;
        }
        const std::size_t into = i > 0 ? i - 1 : i + 1;
        subtitle_lines::CuePiece& first = cues[std::min(i, into)];
        subtitle_lines::CuePiece& second = cues[std::max(i, into)];
        first.original = joined_line(first.original, second.original);
        first.translation = joined_line(first.translation, second.translation);
        first.weight += second.weight;
        cues.erase(cues.begin() + static_cast<std::ptrdiff_t>(std::max(i, into)));
        if (i > 0) --i;
    }
}

// Where a venue record's speech ends: the session's end, or while it runs (or when its end lies
// before its last caption) the last caption's time and the time a last cue is given.
std::uint64_t venue_speech_end_ms(const Session& session) {
    std::uint64_t last_caption = 0;
    for (const Caption& caption : session.captions) {
        last_caption = std::max(last_caption, std::min(caption.elapsed_ms, kLatestVenueMs));
    }
    if (session.ended_at && *session.ended_at > session.started_at) {
        const std::int64_t seconds = session.ended_at->seconds - session.started_at.seconds;
        const std::int64_t nanoseconds = static_cast<std::int64_t>(session.ended_at->nanoseconds) -
                                         static_cast<std::int64_t>(session.started_at.nanoseconds);
        const auto ended = static_cast<std::uint64_t>(seconds * 1000 + nanoseconds / 1'000'000);
        if (ended > last_caption) return std::min(ended, kLatestVenueMs);
    }
    return last_caption + kLastCueMs;
}

// The cues of one caption: its sentences (or the whole caption where its sides count sentences
// differently), each cut into cues whose sides fit one line where their words let them; no cue
// without speech and none starting with a closing mark.
std::vector<subtitle_lines::CuePiece> caption_cues(std::string_view original, std::string_view translation,
                                                   std::string_view source_language, std::string_view target_language) {
    std::vector<subtitle_lines::CuePiece> cues;
    for (const SpeechPiece& piece : speech_pieces(original, translation, source_language, target_language)) {
        for (subtitle_lines::CuePiece& cue : subtitle_lines::readable_cues(piece.original, piece.translation, !piece.matched)) {
            cues.push_back(std::move(cue));
        }
    }
    join_unreadable_pieces(cues);
    return cues;
}

// A record's speech is never faster than this many characters a second (both sides together):
// a caption that seems faster started late, its text having come at once.
constexpr double kFastestWeightPerSecond = 60.0;
// The pace assumed for an output with no caption to measure it by, and the slowest one taken: a
// record's captions mostly stand a pause apart (each sentence or text after a pause is a caption
// of its own), so a pace measured between their starts is slower than the speech was.
constexpr double kUsualWeightPerSecond = 16.0;
// A caption is taken to run until the next one starts unless that is more than half again as
// long as its text takes at the output's pace: then a pause followed it, and its speech ended
// when its text at that pace was said. An output's last caption runs no longer than its text
// takes: the session's end comes when the user stops it, some time after the last words.
constexpr double kSlowestShareOfPace = 1.5;

// The fastest pace of an output's captions, each measured from its start to the next one's (that
// of a caption followed without a pause: a pause only slows the measure), and at least the usual
// one.
double output_pace_per_ms(std::span<const std::uint64_t> starts, std::span<const std::uint64_t> weights) {
    double fastest = 0.0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (starts[i + 1] <= starts[i] || weights[i] == 0) continue;
        const double pace = static_cast<double>(weights[i]) / static_cast<double>(starts[i + 1] - starts[i]);
        if (pace <= kFastestWeightPerSecond / 1000.0) fastest = std::max(fastest, pace);
    }
    return std::max(fastest, kUsualWeightPerSecond / 1000.0);
}

// The cues of one output's captions (consecutive in the record, in spoken order). Each caption's
// cues share its span by their length. With `own_times` a caption's span starts at its stored
// time and runs until the next caption's, or as long as its text takes to say where a pause came
// between (the last caption: until the session's end, or as long as its text takes). Without (a record whose times belong to its positions rather than to one output's
// captions), the output's captions share the speech from the record's first caption to its end
// by their length. Within an output cues start at least a second apart, so none hides the one
// before it, and end by the session's end where the time allows.
void venue_output_cues(std::span<const VenueCaption> captions, bool own_times, std::uint64_t first_ms,
                       std::uint64_t end_ms, std::string_view source_language, std::string_view target_language,
                       std::vector<SubtitleCue>& out) {
    std::vector<std::vector<subtitle_lines::CuePiece>> pieces;
    for (const VenueCaption& caption : captions) {
        pieces.push_back(caption_cues(caption.caption->original, caption.translation, source_language, target_language));
    }
    // A caption with a translation but no speech (a segment whose speech never came) joins the
    // caption before it (the first one the caption after it): its own cue would show the
    // speaker's mark alone.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].size() != 1 || !pieces[i].front().original.empty()) continue;
        std::size_t into = i;
        for (std::size_t j = i; j-- > 0;) {
            if (!pieces[j].empty()) {
                into = j;
                break;
            }
        }
        for (std::size_t j = i + 1; into == i && j < pieces.size(); ++j) {
            if (!pieces[j].empty()) into = j;
        }
        if (into == i) continue;
        subtitle_lines::CuePiece& joined = into < i ? pieces[into].back() : pieces[into].front();
        joined.translation = into < i ? joined_line(joined.translation, pieces[i].front().translation)
                                      : joined_line(pieces[i].front().translation, joined.translation);
        joined.weight += pieces[i].front().weight;
        pieces[i].clear();
    }
    // A caption whose speech or translation starts with a mark that closes what stands before it
    // (a record stored while a pause could part a sentence before its comma) gives that mark to
    // the caption before it.
    subtitle_lines::CuePiece* previous = nullptr;
    for (auto& caption_pieces : pieces) {
        if (caption_pieces.empty()) continue;
        subtitle_lines::CuePiece& first = caption_pieces.front();
        if (previous != nullptr) {
            for (auto [line, before] : {std::pair(&first.original, &previous->original),
                                        std::pair(&first.translation, &previous->translation)}) {
                const std::size_t marks = leading_closing_marks(*line);
                if (marks == 0) continue;
                *before = joined_line(*before, text::trim(std::string_view(*line).substr(0, marks)));
                *line = std::string(text::trim(std::string_view(*line).substr(marks)));
            }
        }
        previous = &caption_pieces.back();
    }
    std::vector<std::uint64_t> weights;
    std::uint64_t total = 0;
    for (const auto& caption_pieces : pieces) {
        std::uint64_t weight = 0;
        for (const auto& piece : caption_pieces) weight += piece.weight;
        weights.push_back(weight);
        total += weight;
    }
    std::vector<std::uint64_t> starts;
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        std::uint64_t start = own_times ? std::min(captions[i].caption->elapsed_ms, kLatestVenueMs)
                                        : share_of_span(first_ms, end_ms - first_ms, before, total);
        if (!starts.empty()) start = std::max(start, starts.back());
        starts.push_back(std::min(start, end_ms));
        before += weights[i];
    }
    const double pace = output_pace_per_ms(starts, weights);
    const std::size_t first_cue = out.size();
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const std::uint64_t from = starts[i];
        std::uint64_t to = i + 1 < captions.size() ? starts[i + 1] : end_ms;
        if (own_times) {
            const double takes_ms = static_cast<double>(weights[i]) / pace;
            const double share = i + 1 < captions.size() ? kSlowestShareOfPace : 1.0;
            if (static_cast<double>(to - from) > takes_ms * share) {
                to = from + static_cast<std::uint64_t>(takes_ms);
            }
        }
        std::uint64_t done = 0;
        for (auto& piece : pieces[i]) {
            SubtitleCue cue;
            cue.start_ms = share_of_span(from, to - from, done, weights[i]);
            cue.original = std::move(piece.original);
            // A piece without a translation has none in its cue, nor the output's mark alone.
            if (!piece.translation.empty()) cue.translation = fmt::format("{}{}", captions[i].mark, piece.translation);
            out.push_back(std::move(cue));
            done += piece.weight;
        }
    }
    const std::span<SubtitleCue> cues = std::span(out).subspan(first_cue);
    for (std::size_t k = 1; k < cues.size(); ++k) {
        cues[k].start_ms = std::max(cues[k].start_ms, cues[k - 1].start_ms + kShortestCueMs);
    }
    if (end_ms >= kShortestCueMs * cues.size()) {
        std::uint64_t limit = end_ms;
        for (std::size_t k = cues.size(); k-- > 0;) {
            cues[k].start_ms = std::min(cues[k].start_ms, limit - kShortestCueMs);
            limit = cues[k].start_ms;
        }
    }
    // A cue shows until its output's next one (the last until the session's end), for 1-6 s.
    for (std::size_t k = 0; k < cues.size(); ++k) {
        cues[k].end_ms = held_cue_end(cues[k].start_ms, k + 1 < cues.size() ? cues[k + 1].start_ms : end_ms);
        if (k + 1 == cues.size() && end_ms >= cues[k].start_ms + kShortestCueMs) {
            cues[k].end_ms = std::min(cues[k].end_ms, end_ms);
        }
    }
}

// A record written while the outputs' rows shared their positions' times: with several outputs
// its times rise along the whole record (a position only ever gains rows at the end), where a
// record whose rows keep their own output's times starts each output again near the beginning.
bool times_belong_to_positions(const Session& session, std::size_t outputs) {
    return outputs > 1 && std::is_sorted(session.captions.begin(), session.captions.end(),
                                         [](const Caption& a, const Caption& b) { return a.elapsed_ms < b.elapsed_ms; });
}

// Whether caption `next` belongs to another output than `previous`, the one before it in the
// record. A caption of a record of several outputs tells its output (Caption::output). In a
// record stored before that, an output's captions are one run of the same language mark; where
// the target list names a language more than once, that run is cut where the times start again
// (each output's rows keep their own times, so the next output's begin near the session's start
// while one output's never go back).
bool starts_another_output(const VenueCaption& previous, const VenueCaption& next,
                           std::span<const std::string_view> codes) {
    if (previous.caption->output || next.caption->output) return previous.caption->output != next.caption->output;
    if (previous.mark != next.mark) return true;
    if (next.caption->elapsed_ms >= previous.caption->elapsed_ms || next.mark.size() < 3) return false;
    const std::string_view code = venue_mark_code(next.mark);
    return std::count(codes.begin(), codes.end(), code) > 1;
}

// A venue record's captions cut into its outputs', in record order (each output's captions
// stand together, in the order said).
std::vector<std::span<const VenueCaption>> venue_outputs(std::span<const VenueCaption> captions,
                                                         std::span<const std::string_view> codes) {
    std::vector<std::span<const VenueCaption>> outputs;
    for (std::size_t from = 0; from < captions.size();) {
        std::size_t to = from + 1;
        while (to < captions.size() && !starts_another_output(captions[to - 1], captions[to], codes)) ++to;
        outputs.push_back(captions.subspan(from, to - from));
        from = to;
    }
    return outputs;
}

// A venue record's cues: every output's speech cut into sentences over the session, all outputs
// in one file in the order of their start (an output's cues run beside the other outputs').
std::vector<SubtitleCue> venue_cues(const Session& session) {
    std::vector<SubtitleCue> cues;
    if (session.captions.empty()) return cues;
    const std::vector<std::string_view> codes = venue_target_codes(session.target_code);
    std::vector<VenueCaption> captions;
    for (const Caption& caption : session.captions) captions.push_back(venue_caption(caption, codes));
    const std::vector<std::span<const VenueCaption>> outputs = venue_outputs(captions, codes);
    const std::uint64_t first_ms = std::min(session.captions.front().elapsed_ms, kLatestVenueMs);
    const std::uint64_t end_ms = std::max(venue_speech_end_ms(session), first_ms);
    // Numbered outputs came with each output's rows keeping their own times.
    const bool numbered = std::any_of(session.captions.begin(), session.captions.end(),
                                      [](const Caption& caption) { return caption.output.has_value(); });
    const bool own_times = numbered || !times_belong_to_positions(session, outputs.size());
    for (const auto& output : outputs) {
        // The output's language: its mark's, or with one output the record's target.
        std::string_view target = codes.size() == 1 ? codes.front() : std::string_view();
        if (const std::string_view code = venue_mark_code(output.front().mark); !code.empty()) target = code;
        venue_output_cues(output, own_times, first_ms, end_ms, session.source_code, target, cues);
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start_ms < b.start_ms; });
    return cues;
}

void append_cue(std::string& out, std::size_t number, std::uint64_t start, std::uint64_t end, std::string_view tag,
                std::string_view original, std::string_view translation) {
    fmt::format_to(std::back_inserter(out), "{}\n{} --> {}\n[{}] {}\n{}\n\n", number, srt_timestamp(start),
                   srt_timestamp(end), tag, original, translation);
}

}  // namespace

std::string srt_timestamp(std::uint64_t ms) {
    return fmt::format("{:02}:{:02}:{:02},{:03}", ms / 3'600'000, (ms / 60'000) % 60, (ms / 1000) % 60, ms % 1000);
}

std::string session_transcript_srt(const Session& session) {
    std::string out;
    if (session.mode == kVenueMode) {
        const std::vector<SubtitleCue> cues = venue_cues(session);
        for (std::size_t i = 0; i < cues.size(); ++i) {
            // A cue without a translation has no line for it: an empty one would end the cue early.
            if (cues[i].translation.empty()) {
                fmt::format_to(std::back_inserter(out), "{}\n{} --> {}\n[会场] {}\n\n", i + 1,
                               srt_timestamp(cues[i].start_ms), srt_timestamp(cues[i].end_ms), cues[i].original);
                continue;
            }
            append_cue(out, i + 1, cues[i].start_ms, cues[i].end_ms, "会场", cues[i].original, cues[i].translation);
        }
        return out;
    }
    const auto& captions = session.captions;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const Caption& caption = captions[i];
        const std::uint64_t start = caption.elapsed_ms;
        const std::uint64_t end = held_cue_end(start, i + 1 < captions.size() ? captions[i + 1].elapsed_ms : start + kLastCueMs);
        append_cue(out, i + 1, start, end, caption.mine ? "我" : "对方", cue_text(caption.original),
                   cue_text(caption.translation));
    }
    return out;
}

Result<std::filesystem::path, ArchiveError> export_session_transcript(const Archive& archive, std::string_view id,
                                                                     const std::filesystem::path& folder) {
    const Session* session = archive.find(id);
    if (!session) return fail(ArchiveError{ArchiveError::Kind::SessionUnknown, {}, {}});
    const std::string text = session_transcript_srt(*session);
    if (text.empty() && session->mode == kVenueMode) return fail(ArchiveError{ArchiveError::Kind::NothingToExport, {}, {}});
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return fail(file_error("create folder", folder, code.value()));
    std::filesystem::path path = folder / fmt::format("Orvane-{}.srt", session->id);
    if (auto written = replace_file_atomically(path, text); !written) {
        return fail(ArchiveError{ArchiveError::Kind::Io, written.error().display(),
                                 platform::write_cause_of(written.error().error_number)});
    }
    return path;
}

}  // namespace orvane
