# The Linux implementation of the platform layer: POSIX calls, PulseAudio and the system bus
# (sd-bus, from libsystemd, for RealtimeKit), GIO for the desktop's settings. The top-level
# CMakeLists.txt reads this file when it builds for Linux. Another system's folder beside this one
# sets the same variables for its own sources.
#   ORVANE_PLATFORM_BASE_SOURCES  the folder compiled into orvane_platform_base (files, this
#                                 process, thread names, calendar time, case mapping)
#   ORVANE_PLATFORM_SOURCES       the folder compiled into orvane_platform (the rest of the layer)
#   ORVANE_PLATFORM_LIBS          what orvane_platform links privately
#   ORVANE_PLATFORM_FUZZ_SOURCES  the folder of the implementation's own fuzz targets, for its
#                                 readers of outside input (fuzz_<name>.cpp, with seeds/<name>/
#                                 and dict/<name>.dict beside them); fuzz/ builds them with its
#                                 own, over the implementation's private headers
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET GLOBAL libpulse)
# GLOBAL: the test peers that stand in for services on a private system bus use it too.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET GLOBAL libsystemd)
# GIO: the desktop's proxy setting (GSettings, and GLib's key-file reader for KDE's).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
set(ORVANE_PLATFORM_BASE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/base")
set(ORVANE_PLATFORM_SOURCES "${CMAKE_CURRENT_LIST_DIR}/src")
set(ORVANE_PLATFORM_LIBS PkgConfig::PULSE PkgConfig::SYSTEMD PkgConfig::GIO)
set(ORVANE_PLATFORM_FUZZ_SOURCES "${CMAKE_CURRENT_LIST_DIR}/fuzz")
