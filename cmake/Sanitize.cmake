# Sanitizer builds: -DORVANE_SANITIZE=address (AddressSanitizer with UndefinedBehaviorSanitizer)
# or -DORVANE_SANITIZE=thread (ThreadSanitizer), each in a build folder of its own. Every target
# of the tree is instrumented; the system's libraries are not.
#
# -DORVANE_FUZZ=ON (clang with libFuzzer, e.g. CC=clang-16 CXX=clang++-16) builds the fuzz
# targets of fuzz/ over libraries instrumented for coverage and AddressSanitizer; tools/fuzz
# configures and runs it.
set(ORVANE_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")
set_property(CACHE ORVANE_SANITIZE PROPERTY STRINGS "" address thread)
option(ORVANE_FUZZ "Build the fuzz targets of fuzz/ (clang with libFuzzer)" OFF)

if(ORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVANE_FUZZ needs clang with libFuzzer: configure with CC=clang-16 CXX=clang++-16")
  endif()
  if(ORVANE_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "ORVANE_FUZZ runs under AddressSanitizer; it cannot be combined with ORVANE_SANITIZE=thread")
  endif()
  set(ORVANE_SANITIZE address CACHE STRING "" FORCE)
  # Every library is instrumented for coverage; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(ORVANE_SANITIZE STREQUAL "address")
  set(orvane_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(ORVANE_SANITIZE STREQUAL "thread")
  set(orvane_sanitize_flags -fsanitize=thread)
elseif(NOT ORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVANE_SANITIZE must be address or thread, not '${ORVANE_SANITIZE}'")
endif()

# The tests' time limits (ORVANE_TEST_TIMEOUT, and ORVANE_PULSE_TEST_TIMEOUT for the tests that
# queue for the shared sound server): an instrumented program runs some 2 (address) to 5 or more
# (thread) times slower, so its tests get that much longer rather than being left out. A test
# with a limit of its own multiplies it by ORVANE_TEST_TIME_FACTOR.
if(ORVANE_SANITIZE STREQUAL "thread")
  set(ORVANE_TEST_TIME_FACTOR 5)
elseif(ORVANE_SANITIZE STREQUAL "address")
  set(ORVANE_TEST_TIME_FACTOR 2)
else()
  set(ORVANE_TEST_TIME_FACTOR 1)
endif()
math(EXPR ORVANE_TEST_TIMEOUT "120 * ${ORVANE_TEST_TIME_FACTOR}")
math(EXPR ORVANE_PULSE_TEST_TIMEOUT "300 * ${ORVANE_TEST_TIME_FACTOR}")
# The tests' own waits (tests/support's bounded_wait.hpp) stretch by the same factor.
if(ORVANE_SANITIZE)
  add_compile_definitions(ORVANE_TEST_TIME_FACTOR=${ORVANE_TEST_TIME_FACTOR})
endif()

if(ORVANE_SANITIZE)
  # -O1 as the sanitizers advise (and quick to build); frame pointers give whole stacks in
  # reports; line tables name the lines at little cost.
  add_compile_options(${orvane_sanitize_flags} -O1 -fno-omit-frame-pointer -g1)
  add_link_options(${orvane_sanitize_flags})
endif()

# Warnings only an instrumented build raises: with the sanitizers' checks inlined, g++ 12 sees
# paths that cannot occur and reports values on them as maybe uninitialised.
# g++ 12 also warns (-Wtsan) at every std::atomic_thread_fence, which ThreadSanitizer does not
# model; Asio's handler recycling has one in every program. Our own code orders its atomics
# without fences, so ThreadSanitizer sees every ordering it relies on.
function(orvane_sanitize_target_options target)
  if(ORVANE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    if(ORVANE_SANITIZE STREQUAL "thread" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
      target_compile_options(${target} PRIVATE -Wno-tsan)
    endif()
  endif()
endfunction()
