# Shared helpers for the project's targets: warnings, flavour definitions and test registration.

# The compiler driver's family: MSVC-style (cl, clang-cl) takes /W4 /WX /O2; GCC-style (g++,
# clang++) takes -Wall -Wextra -Werror -O3. (Under clang-cl -Wall means every warning there is.)
if(MSVC OR CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
  set(ORVANE_MSVC_DRIVER ON)
  set(ORVANE_WARNING_FLAGS /W4 /WX)
  set(ORVANE_FAST_CODE_FLAGS /O2)
else()
  set(ORVANE_MSVC_DRIVER OFF)
  set(ORVANE_WARNING_FLAGS -Wall -Wextra -Werror)
  set(ORVANE_FAST_CODE_FLAGS -O3)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/CompileTime.cmake")

# Warnings are errors on our own code only; third-party headers come in as system includes.
function(orvane_target_defaults target)
  target_compile_options(${target} PRIVATE ${ORVANE_WARNING_FLAGS})
  # g++ 12 reports a false -Wmismatched-new-delete at the end of every Asio coroutine body.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-mismatched-new-delete)
  endif()
  if(ORVANE_RELEASE)
    target_compile_definitions(${target} PRIVATE ORVANE_RELEASE=1)
  endif()
  # __FILE__ (GoogleTest's and QtTest's failure locations) names a unit relative to the source
  # tree or the build folder. A batch of a unity build includes its units by absolute path, and
  # the checkout's path in a batch's preprocessed text would make the batch a compiler-cache miss
  # in every other checkout.
  if(NOT ORVANE_MSVC_DRIVER)
    target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/="
      "-fmacro-prefix-map=${PROJECT_BINARY_DIR}/=")
  endif()
  orvane_sanitize_target_options(${target})
endfunction()

# orvane_add_library(<target> DEPS <libs...> [PRIVATE_DEPS <libs...>] [IMPLEMENTATION <folder>])
# A library folder: include/ is public, src/ is private, tests/ holds one test program.
# IMPLEMENTATION: a folder of further sources, one system's implementation of the platform layer
# (libs/platform/<system>/...), compiled into the same library.
function(orvane_add_library target)
  cmake_parse_arguments(ARG "" "IMPLEMENTATION" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  if(ARG_IMPLEMENTATION)
    file(GLOB_RECURSE implementation_sources CONFIGURE_DEPENDS "${ARG_IMPLEMENTATION}/*.cpp")
    list(APPEND sources ${implementation_sources})
  endif()
  if(NOT sources)
    # A folder whose sources have not landed yet: headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target}
    PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  orvane_target_defaults(${target})
  orvane_compile_together(${target})
endfunction()

# orvane_build_paths(<test program> <name> <path> [<name> <path>...])
# Gives a test program the paths of this checkout and build folder it needs (names declared in
# tests/support/include/orvane/test/build_paths.hpp; a path may be a generator expression such
# as $<TARGET_FILE:orvane>). They are written into one small unit of the program, compiled on its
# own, instead of compile definitions on every unit: a definition holding a checkout's path
# makes every unit of the program a compiler-cache miss in any other checkout.
function(orvane_build_paths target)
  get_target_property(unit ${target} ORVANE_BUILD_PATHS_UNIT)
  if(NOT unit)
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_build_paths.cpp")
    set(lines "$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},ORVANE_BUILD_PATHS>>")
    file(GENERATE OUTPUT "${unit}" CONTENT
      "// Written by CMake (orvane_build_paths): this build's paths for ${target}.\n#include \"orvane/test/build_paths.hpp\"\n\nnamespace orvane::build_paths {\n$<JOIN:${lines},$<SEMICOLON>\n>$<SEMICOLON>\n}  // namespace orvane::build_paths\n")
    target_sources(${target} PRIVATE "${unit}")
    set_source_files_properties("${unit}" PROPERTIES GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON
      SKIP_PRECOMPILE_HEADERS ON)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/include")
    set_target_properties(${target} PROPERTIES ORVANE_BUILD_PATHS_UNIT "${unit}")
  endif()
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "orvane_build_paths(${target}): give names and paths in pairs")
  endif()
  while(pairs)
    list(POP_FRONT pairs name path)
    set_property(TARGET ${target} APPEND PROPERTY ORVANE_BUILD_PATHS "const char* const ${name} = \"${path}\"")
  endwhile()
endfunction()

# orvane_discover_tests(<test program> [PULSE <gtest filter>] [SERIAL <gtest filter>]
#                       [LONG <gtest filter>] [PROPERTIES <ctest properties...>])
# Registers each test case of a GoogleTest program as its own ctest entry. The cases the PULSE
# filter names use ./test's PulseAudio daemon: they hold the one lock on it, so they never run
# side by side (one test's streams would play into another's captures), and get a longer time
# limit for a busy machine. The cases the SERIAL filter names run alone: they time real audio
# through a sound server that they stop and start again, which a machine busy with the rest of
# the suite can delay past any fixed wait. The cases the LONG filter names run beside the others
# with the longer time limit: they wait on helper programs (a screen reader) that a loaded
# machine slows to many seconds a step, or do minutes of work under an emulator.
function(orvane_discover_tests program)
  cmake_parse_arguments(ARG "" "PULSE;SERIAL;LONG" "PROPERTIES" ${ARGN})
  # Empty filters drop out of the list.
  set(others ${ARG_SERIAL} ${ARG_PULSE} ${ARG_LONG})
  list(JOIN others ":" others)
  set(rest "")
  if(others)
    set(rest TEST_FILTER "-${others}")
  endif()
  gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 ${rest}
    PROPERTIES TIMEOUT ${ORVANE_TEST_TIMEOUT} ${ARG_PROPERTIES})
  if(ARG_SERIAL)
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SERIAL}"
      PROPERTIES TIMEOUT ${ORVANE_PULSE_TEST_TIMEOUT} RUN_SERIAL TRUE ${ARG_PROPERTIES})
  endif()
  if(ARG_PULSE)
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_PULSE}"
      PROPERTIES TIMEOUT ${ORVANE_PULSE_TEST_TIMEOUT} RESOURCE_LOCK orvane-pulseaudio ${ARG_PROPERTIES})
  endif()
  if(ARG_LONG)
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_LONG}"
      PROPERTIES TIMEOUT ${ORVANE_PULSE_TEST_TIMEOUT} ${ARG_PROPERTIES})
  endif()
endfunction()

# orvane_add_tests(<target-under-test> DEPS <extra libs...> [PULSE <gtest filter>]
#                  [SERIAL <gtest filter>] [LONG <gtest filter>] [QT])
# One test program per target, named <target>_tests, each test case its own ctest entry (the
# filters as orvane_discover_tests takes them). QT: the target under test uses Qt.
function(orvane_add_tests target)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "PULSE;SERIAL;LONG" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target}_tests ${sources})
  target_include_directories(${target}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  orvane_build_paths(${target}_tests test_data_dir "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  orvane_target_defaults(${target}_tests)
  # The test programs' precompiled headers carry orvane_core's definitions.
  get_target_property(target_libs ${target} LINK_LIBRARIES)
  if(ARG_QT)
    orvane_compile_together(${target}_tests QT_TESTS)
  elseif(target STREQUAL "orvane_core" OR "orvane_core" IN_LIST target_libs)
    orvane_compile_together(${target}_tests TESTS)
  else()
    orvane_compile_together(${target}_tests)
  endif()
  orvane_discover_tests(${target}_tests SERIAL "${ARG_SERIAL}" PULSE "${ARG_PULSE}" LONG "${ARG_LONG}")
endfunction()
