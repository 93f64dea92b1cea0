// Whether the session's start control acts now, for the start/stop pill and the failure banner's
// Retry alike: while a session runs it stops it; otherwise the audio must be ready and, in venue
// mode, the user signed in and the venue able to start (without a key of the user's own the
// control opens the key dialog, so it acts then too).
.pragma library

function start_allowed(window) {
    if (!window)
        return false
    if (window.session_busy)
        return true
    if (!window.audio_ready)
        return false
    if (!window.near(window.active_mode, 2))
        return true
    if (!window.signed_in)
        return false
    if (window.managed_access || !window.venue_api_key_configured)
        return true
    return window.venue_can_start
}
