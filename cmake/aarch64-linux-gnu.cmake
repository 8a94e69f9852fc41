# Cross build for 64-bit ARM Linux with Debian's cross compiler and the arm64 (multiarch)
# development packages, which live beside the host's own under /usr. Binaries built here run
# on this machine through qemu-user: CTest and gtest discovery prefix them with the emulator.
# scripts/build-arm64.sh installs everything this file names.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The wrapper looks only at the arm64 .pc files, never the host's.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")

# Multiarch: the target's libraries and configs sit in the host's tree, so there is no sysroot;
# header-only packages (GLM, nlohmann-json) are shared by both architectures.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The arm64 libc from libc6:arm64 is installed at its own paths (/lib/ld-linux-aarch64.so.1),
# so qemu needs no prefix.
find_program(BRIMVALE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${BRIMVALE_QEMU_AARCH64})

# g++ notes on every std::pair<float, float> argument that its passing changed in GCC 10.1;
# everything here is built by this one compiler, so the note tells nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
