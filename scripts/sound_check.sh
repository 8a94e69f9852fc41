#!/usr/bin/env bash
# Listens to the level: plays it windowed under Xvfb with SDL's disk audio driver, which writes
# every sample the game outputs to a file, and checks with brimvale_sound_check that each event
# is heard within 0.2 s (loop closed, pit opened, a car swallowed, win panel, loss) and that with
# the sound and music switches off the whole run is silent. About 90 s of wall time; not in CI.
#
#   ./scripts/sound_check.sh [BUILD_DIR]     (default build/; build it first)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
game="$build/bin/brimvale"
check="$build/bin/brimvale_sound_check"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run NAME ARGS...: one windowed level, its samples in NAME.raw and its log in NAME.log. A fixed
# step makes the run the same every time; the events are placed by what the output had written.
run() {
  local name="$1"
  shift
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" \
    xvfb-run -a -s "-screen 0 540x960x24" \
    "$game" --scene 1 --fixed-dt 0.02 --settings "$work/$name.db" "$@" >/dev/null 2>"$work/$name.log"
}

status=0
echo "== a won level (autoplay, seed 2)"
run won --autoplay --seed 2 --seconds 30
"$check" events "$work/won.raw" "$work/won.log" "$root/assets" \
  "loop closed" "pit opened" "car swallowed" "win panel" || status=1

echo "== a lost level (START tapped, then no steering)"
run lost --touch-script "$root/tools/sound_check/tap_start.touches" --seed 3 --seconds 15
"$check" events "$work/lost.raw" "$work/lost.log" "$root/assets" loss || status=1

echo "== the won level again with the sound and music switches off"
"$check" settings "$work/off.db" Sound=false Music=false
run off --autoplay --seed 2 --seconds 30
grep -c "Sound event" "$work/off.log" | sed 's/^/events logged: /'
"$check" silent "$work/off.raw" || status=1

exit $status
