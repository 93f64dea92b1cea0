#!/usr/bin/python3
# Runs Debian's screen reader, Orca, for the program tests that listen to what it says:
#
#   screen_reader.py PREFS_DIR DEBUG_FILE
#
# Orca reads its settings from PREFS_DIR (user-settings.conf) and writes its debug log, one
# "SPEECH OUTPUT: '...'" line per utterance among others, to DEBUG_FILE line by line. It runs as
# `orca --user-prefs=PREFS_DIR --debug-file=DEBUG_FILE` does, but without the launcher's refusal
# to start beside another Orca of the same user: each test runs its own on a display and bus of
# its own, and parallel tests must not stop one another's.
import sys


def main():
    prefs_dir, debug_file = sys.argv[1], sys.argv[2]
    from orca import debug

    # The utterances and what led to them (level "info"), not every event's details.
    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_file, "w", buffering=1)

    from orca import orca

    manager = orca.getSettingsManager()
    manager.activate(prefs_dir, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
