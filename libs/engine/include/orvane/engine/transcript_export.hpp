// A session of the archive as a SubRip subtitle file: a meeting's one cue per caption, a venue
// session's cues cut to be read and timed as each piece was said.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "orvane/core/result.hpp"
#include "orvane/engine/archive.hpp"

namespace orvane {

// The file's whole text: per cue "N\nSTART --> END\n[TAG] ORIGINAL\nTRANSLATION\n\n", with the
// texts trimmed at both ends and without blank lines (so every cue keeps its five lines), times
// as HH:MM:SS,mmm. No captions: the empty text.
// A meeting gives one cue per caption, tagged "我" for the user's own captions and "对方" for
// the other side's, each lasting until the next one starts (the last for 5 s), held between 1 s
// and 6 s.
// A venue session (tag "会场" on every cue) has one speaker, so its captions are paragraphs of up
// to 512 characters: each is cut at the sentences the caption log finds (its translation's, the
// original divided to match), and every sentence, or stretch without a sentence mark, into cues
// whose sides fit one line (subtitle_lines). An output's cues share each caption's span by their
// length; the span runs from the caption's time to the next caption's, or for as long as its text
// takes at the output's pace (at least a usual speaking pace) when a pause came between (the last to the session's end at most).
// Every cue keeps its output's "[code] " mark (with several outputs) before its translation; a
// venue cue without a translation has no translation line (neither an empty line, which would end
// the cue early, nor the mark alone, as records stored before held them). The outputs' cues run side
// by side in order of their start, and within an output cues start at least 1 s apart and last
// 1-6 s. A record of several outputs stored while its times belonged to positions rather than to
// each output's rows (its times rise along the whole record) has each output's captions spread
// over the time from its first caption to the session's end by their length instead.
// Empty texts give no cue.
std::string session_transcript_srt(const Session& session);

// "HH:MM:SS,mmm" (hours not limited to two digits).
std::string srt_timestamp(std::uint64_t ms);

// Writes the session `id` of the archive into "Orvane-<id>.srt" in `folder` (created with its
// parents if missing; an existing file is overwritten) and returns the file's path. The caller
// holds the archive lock. Errors: SessionUnknown ("会话不存在") before anything is created;
// NothingToExport ("没有可导出的字幕") for a venue record without a cue, before anything is; Io
// with the system's text for the folder or the file. The file is replaced atomically, so a
// failed export leaves the earlier file (or none), never half a file.
Result<std::filesystem::path, ArchiveError> export_session_transcript(const Archive& archive, std::string_view id,
                                                                     const std::filesystem::path& folder);

}  // namespace orvane
