#!/usr/bin/env bash
# Installs every Debian package the game needs to build, run and test (--movie: also what the
# README's moving picture is made with; --arm64: also what the ARM64 cross build needs,
# scripts/build-arm64.sh).
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core
  libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 mesa-utils-bin
  libbullet-dev libglm-dev libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth sqlite3
)
# Multiarch: the arm64 libraries install beside the host's, each at its host twin's version (apt
# brings both to it). libjack-dev is named because SDL2_mixer's FluidSynth takes either JACK and
# apt would not choose between them by itself. GLM and nlohmann-json are shared headers.
# python3 reads the test list (scripts/build-arm64.sh).
arm64=0
if [ "${1:-}" = --arm64 ]; then
  arm64=1
  packages+=(
    g++-aarch64-linux-gnu qemu-user-static python3
    libsdl2-dev:arm64 libsdl2-mixer-dev:arm64 libsdl2-ttf-dev:arm64 libsdl2-image-dev:arm64
    libjack-dev:arm64
    libgles-dev:arm64 libegl-dev:arm64 libgl1-mesa-dri:arm64 libegl-mesa0:arm64
    libbullet-dev:arm64 libcurl4-openssl-dev:arm64 libsqlite3-dev:arm64
    libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
  )
fi

# The README's moving picture (tools/readme_movie) is the only user of these; they are installed
# when that tool asks (setup.sh --movie), not for building, playing or testing.
if [ "${1:-}" = "--movie" ]; then
  packages+=(webp)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$arm64" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
