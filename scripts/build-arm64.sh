#!/usr/bin/env bash
# Builds the game and its tests for 64-bit ARM (aarch64) into build-arm64/, with Debian's cross
# compiler and the arm64 development packages, and runs the tests under qemu-user.
#
#   scripts/build-arm64.sh [--test] [--exclude REGEX] [TARGET...]
#
# Without targets it builds everything; with targets only those (and what they link). --test then
# runs, under emulation, every test of the binaries built (with targets named, only those that run
# a binary straight under the emulator), except the ones named in `slow` below and those whose
# names match REGEX.
# JOBS bounds the build's and the tests' parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

test=0
targets=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --test) test=1 ;;
    --exclude) extra+=("$2"); shift ;;
    -*) echo "build-arm64.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=(--target "$1") ;;
  esac
  shift
done
jobs="${JOBS:-$(nproc)}"

bash scripts/setup.sh --arm64

dir=build-arm64
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
file "$dir/bin/brimvale" 2>/dev/null || true

if [ "$test" -eq 0 ]; then
  exit 0
fi

# Left out under emulation: whole game runs drawn frame by frame on llvmpipe, whose JIT-built
# rasteriser qemu translates again. Seconds each under qemu-user 7.2 (ctest -j 4 on a shared,
# heavily loaded 15-core x86-64 machine), then natively on the same machine:
slow=(
  '^brimvale_drive_full_circle_cuts_a_hole$'   # over 1200 (timed out); 15
  '^brimvale_drive_touch_script$'              # 1013; 10
  '^brimvale_drive_test_hole$'                 # 699; 8
  '^Journey\.FromLaunchToQuitByTaps$'          # over 1200 (timed out); 62
  '^CarSoakTest\.'                             # 769; 5
  '^brimvale_level_autoplay_'                  # one seed's 30 s: over 40 minutes; 40
)
# Mesa's llvmpipe runs under qemu too: a GL test that finds no context fails instead of skipping.
export BRIMVALE_REQUIRE_GL=1
# The tests of binaries not asked for: gtest's placeholders, and tests whose command names a binary
# of this build that is not there. With targets named, only the tests that run a binary straight
# under the emulator: a script that starts the game itself is a whole-game run of its own.
exclude='_NOT_BUILT$'
unbuilt=$(ctest --test-dir "$dir" --show-only=json-v1 | python3 -c '
import json, os, re, sys
bin = os.path.abspath(sys.argv[1]) + "/"
targeted = sys.argv[2] == "1"
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command", [])
    missing = any(a.startswith(bin) and not os.path.exists(a) for a in command)
    scripted = not command or "qemu-aarch64" not in os.path.basename(command[0])
    if missing or (targeted and scripted):
        print("^" + re.escape(test["name"]) + "$")
' "$dir/bin" "$([ ${#targets[@]} -gt 0 ] && echo 1 || echo 0)")
for name in "${slow[@]}" "${extra[@]}" $unbuilt; do
  exclude+="|$name"
done
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 -E "$exclude"
