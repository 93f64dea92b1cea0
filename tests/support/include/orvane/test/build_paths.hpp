// Where a test program finds the programs it starts and the files it reads: absolute paths of
// this checkout and build folder. CMake writes them into one small unit of each test program
// (orvane_build_paths), so that no other unit's compile line holds a path of the checkout and a
// second checkout's build finds those units in the compiler cache. Only the names a program was
// given are defined: using another one fails at link time.
#pragma once

namespace orvane::build_paths {

// Folders of the source tree.
extern const char* const test_data_dir;      // the library's tests/data
extern const char* const docs_dir;           // docs/
extern const char* const ui_source_dir;      // apps/orvane/ui
extern const char* const ui_shots_dir;       // apps/orvane/ui/shots
extern const char* const walk_fixtures_dir;  // apps/orvane/ui/tests/walk/fixtures

// Programs of the build folder.
extern const char* const orvane_program;
extern const char* const audio_host_program;
extern const char* const driver_setup_program;
extern const char* const dev_program;
extern const char* const ui_shot_program;
extern const char* const fake_services_program;
extern const char* const fake_audio_host_program;
extern const char* const fake_browser_program;
extern const char* const fake_program;  // the desktop program's stand-in in the harness's own tests
extern const char* const realtime_probe_program;

}  // namespace orvane::build_paths
