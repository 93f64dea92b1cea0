// A session of the archive as a SubRip subtitle file, one cue per caption.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "orvane/core/result.hpp"
#include "orvane/engine/archive.hpp"

namespace orvane {

// The file's whole text: per caption "N\nSTART --> END\n[TAG] ORIGINAL\nTRANSLATION\n\n", with
// the texts trimmed at both ends and without blank lines (so every cue keeps its five lines), times as HH:MM:SS,mmm, and each cue lasting from its caption
// until the next caption (5 s after the last one), held between 1 s and 6 s. The tag is "会场"
// for every cue of a venue session, else "我" for the user's own captions and "对方" for the
// other side's. No captions: the empty text.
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
