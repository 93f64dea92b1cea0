# Precompiled headers: the third-party headers that most units of a target include (the standard
# library, Asio's coroutine pieces, fmt, nlohmann/json, GoogleTest and GoogleMock, Qt) are parsed
# once per target instead of once per unit. Half of a unit's compile time was the parsing of these.
#
# Only third-party headers go in: they do not change while we work, they define no macro our code
# reads, and their paths are the same in every checkout, so a precompiled header made in one
# worktree is a cache hit in the next. Our own headers stay out, and so do Qt's headers wherever a
# unit may not include them itself: Qt defines `emit`, `signals` and `slots` as macros, which the
# engine's test doubles use as names.
#
# A unit must still include what it uses: a build with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON uses
# no precompiled header and shows what a unit is missing.

set(ORVANE_PCH_STANDARD
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <deque> <exception>
  <expected> <filesystem> <functional> <map> <memory> <mutex> <optional> <span> <string> <string_view>
  <thread> <type_traits> <utility> <variant> <vector>)

# What orvane_core's headers bring: the coroutine and executor pieces of Asio (declarations only:
# Asio itself is compiled once, in orvane_core's asio_beast_impl.cpp), fmt and nlohmann/json.
set(ORVANE_PCH_CORE
  <boost/asio/any_io_executor.hpp> <boost/asio/as_tuple.hpp> <boost/asio/associated_cancellation_slot.hpp>
  <boost/asio/async_result.hpp> <boost/asio/awaitable.hpp> <boost/asio/cancellation_type.hpp>
  <boost/asio/this_coro.hpp> <boost/asio/use_awaitable.hpp>
  <fmt/format.h> <nlohmann/json.hpp>)

# The test programs: GoogleTest, GoogleMock and what their units use to drive coroutines.
set(ORVANE_PCH_TESTS
  <gtest/gtest.h> <gmock/gmock.h>
  <boost/asio/co_spawn.hpp> <boost/asio/io_context.hpp> <boost/asio/post.hpp> <boost/asio/steady_timer.hpp>
  <fstream> <sstream>)

# The Qt units: the headers of the code qmlcachegen writes for every QML file, and the Qt Quick
# classes the window facade uses.
set(ORVANE_PCH_QT
  <QtCore/qdatetime.h> <QtCore/qobject.h> <QtCore/qstring.h> <QtCore/qstringlist.h> <QtCore/qurl.h>
  <QtCore/qvariant.h> <QtCore/qrandom.h> <QtCore/qalgorithms.h>
  <QtQml/qjsengine.h> <QtQml/qjsprimitivevalue.h> <QtQml/qjsvalue.h> <QtQml/qqmlcomponent.h>
  <QtQml/qqmlcontext.h> <QtQml/qqmlengine.h> <QtQml/qqmlprivate.h>
  <QtQuick/qquickitem.h> <QtQuick/qquickwindow.h>
  <cmath> <limits>)

# orvane_precompile_headers(<target> [CORE] [TESTS] [QT])
# Precompiles the standard headers and the named sets for <target>'s units.
function(orvane_precompile_headers target)
  cmake_parse_arguments(ARG "CORE;TESTS;QT" "" "" ${ARGN})
  set(headers ${ORVANE_PCH_STANDARD})
  if(ARG_CORE OR ARG_TESTS)
    list(APPEND headers ${ORVANE_PCH_CORE})
  endif()
  if(ARG_TESTS)
    list(APPEND headers ${ORVANE_PCH_TESTS})
  endif()
  if(ARG_QT)
    list(APPEND headers ${ORVANE_PCH_QT})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # clang records the time of every header in a precompiled header and refuses it when a time
  # differs; with ccache a precompiled header may come from another build of the same headers.
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# The test programs share two precompiled headers, each made once for an empty unit of its own
# with the flags every test unit has (orvane_core's and GoogleTest's definitions, ours): one for
# the programs without Qt and one for those with (Qt adds its definitions and -fPIC, which a
# precompiled header must match). A test program's own definitions appear in no precompiled
# header, so they may differ; g++ and clang refuse a precompiled header whose flags do not fit,
# and -Winvalid-pch makes that an error. (The paths of the checkout a test program needs are no
# definitions at all: see orvane_build_paths.)
function(orvane_test_header_donor donor)
  if(TARGET ${donor})
    return()
  endif()
  set(unit "${PROJECT_BINARY_DIR}/${donor}.cpp")
  if(NOT EXISTS "${unit}")
    file(WRITE "${unit}" "// Empty: the test programs' precompiled header is made for this unit.\n")
  endif()
  add_library(${donor} OBJECT "${unit}")
  target_link_libraries(${donor} PRIVATE orvane_core GTest::gtest GTest::gmock)
  orvane_target_defaults(${donor})
  if(donor STREQUAL "orvane_qt_test_headers")
    target_link_libraries(${donor} PRIVATE orvane_ui)
    orvane_precompile_headers(${donor} TESTS QT)
  else()
    orvane_precompile_headers(${donor} TESTS)
  endif()
endfunction()

# Unity builds: a target's units are compiled in batches of eight, one compiler run per batch, so
# the headers a batch shares are parsed once and the inline and template code they share (Asio's
# coroutine frames, GoogleTest's and nlohmann/json's templates, our own test fixtures) is
# instantiated and optimised once. The units of a batch share one scope: two units of a target
# must not define the same name at namespace scope, in an unnamed namespace or not (the batch then
# fails with a redefinition or an ambiguous call). -DORVANE_UNITY_BUILD=OFF compiles every unit on
# its own. CMake writes each unit's absolute path into the batch: ccache's direct mode then
# misses in another checkout, but its preprocessor mode finds the batch, since nothing of the
# checkout's path reaches the preprocessed text (`__FILE__` is made relative in
# orvane_target_defaults). From CMake 4.0 on, UNITY_BUILD_RELOCATABLE writes relative paths and
# the direct mode hits too (older versions ignore the property).
option(ORVANE_UNITY_BUILD "Compile each target's units in batches (one compiler run per batch)" ON)
set(ORVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Units per batch of a unity build")

# orvane_compile_together(<target> [TESTS | QT_TESTS | QT])
# Batches <target>'s units. TESTS and QT_TESTS: a test program without or with Qt, on the test
# programs' precompiled headers. QT: the UI library, on a precompiled header of its own (nine in
# ten of its units are the QML files' compiled code, which includes only Qt).
function(orvane_compile_together target)
  cmake_parse_arguments(ARG "TESTS;QT_TESTS;QT" "" "" ${ARGN})
  if(ORVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVANE_UNITY_BATCH_SIZE}
      UNITY_BUILD_RELOCATABLE ON)
    # g++ takes every unit of a batch for a header, and warns where a type of a unit uses one of
    # the unit's own unnamed-namespace types, as it would for a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(ARG_TESTS)
    orvane_test_header_donor(orvane_test_headers)
    target_precompile_headers(${target} REUSE_FROM orvane_test_headers)
  elseif(ARG_QT_TESTS)
    orvane_test_header_donor(orvane_qt_test_headers)
    target_precompile_headers(${target} REUSE_FROM orvane_qt_test_headers)
  elseif(ARG_QT)
    orvane_precompile_headers(${target} QT)
  endif()
endfunction()
