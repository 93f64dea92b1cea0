// A session of the archive as a SubRip subtitle file: a meeting's one cue per caption, a venue
// session's one cue per sentence.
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
// as HH:MM:SS,mmm, and each cue lasting until the next one starts (a meeting's last for 5 s), held
// between 1 s and 6 s. No captions: the empty text.
// A meeting gives one cue per caption, tagged "我" for the user's own captions and "对方" for
// the other side's. A venue session (tag "会场" on every cue) has one speaker, so its captions
// are paragraphs of up to 512 characters: each is cut at the sentences the caption log finds
// (its translation's, the original divided to match) and its sentences share its span by their
// length. With one output a caption's span runs from its time to the next caption's (the
// last to the session's end); with several, where the stored times belong to the record's
// positions rather than to one output's paragraphs, each output's paragraphs share the time
// from the record's first caption to the session's end by their length, every cue keeps its
// output's "[code] " mark, and the outputs' cues run side by side in order of their start.
std::string session_transcript_srt(const Session& session);

// "HH:MM:SS,mmm" (hours not limited to two digits).
std::string srt_timestamp(std::uint64_t ms);

// Writes the session `id` of the archive into "Orvane-<id>.srt" in `folder` (created with its
// parents if missing; an existing file is overwritten) and returns the file's path. The caller
// holds the archive lock. Errors: SessionUnknown ("会话不存在") before anything is created; Io
// with the system's text for the folder or the file. The file is replaced atomically, so a
// failed export leaves the earlier file (or none), never half a file.
Result<std::filesystem::path, ArchiveError> export_session_transcript(const Archive& archive, std::string_view id,
                                                                     const std::filesystem::path& folder);

}  // namespace orvane
