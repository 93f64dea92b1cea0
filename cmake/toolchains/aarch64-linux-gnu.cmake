# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu and the arm64 multiarch
# -dev packages (dpkg --add-architecture arm64); the programs run under qemu-user-static.
# tools/portability uses it:
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
#         -DORVANE_BUILD_PROGRAMS=OFF -DORVANE_BUILD_BENCH=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Multiarch keeps the arm64 libraries in /usr/lib/aarch64-linux-gnu beside the host's, with the
# headers shared: look there for packages and for pkg-config's files, never in the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Test discovery and ctest run the programs through the emulator.
find_program(ORVANE_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVANE_QEMU_AARCH64}")
