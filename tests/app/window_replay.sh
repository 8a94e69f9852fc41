#!/bin/bash
# A run in a window (under Xvfb, frames as long as the window takes) that ends on the level,
# replayed headless: the final pictures are the same bytes. Skipped (77) without xvfb-run.
# usage: window_replay.sh BRIMVALE WORK_DIR
# BRIMVALE_RUNNER, when set, runs the game (the emulator of a cross build).
set -u
game=$1
work=$2
command -v xvfb-run >/dev/null || {
    echo "no xvfb-run: skipped"
    exit 77
}
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "FAIL: $*"
    exit 1
}

# A sanitizer build's window: D-Bus, started by SDL, keeps a buffer it never frees.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/window_leaks.supp"
timeout 120 xvfb-run -a -s "-screen 0 540x960x24" ${BRIMVALE_RUNNER:-} "$game" --scene 1 \
    --autoplay --seconds 1.5 --seed 4 --settings "$work/window.db" --record "$work/run.replay" \
    --screenshot "$work/window.png" >"$work/window.log" 2>&1 ||
    fail "the windowed run exited $?: $(tail -n 3 "$work/window.log")"
${BRIMVALE_RUNNER:-} "$game" --headless --replay "$work/run.replay" --settings "$work/replay.db" \
    --screenshot "$work/headless.png" >"$work/headless.log" 2>&1 ||
    fail "the headless replay exited $?: $(tail -n 3 "$work/headless.log")"
cmp -s "$work/window.png" "$work/headless.png" ||
    fail "the window's last picture and the headless replay's differ"
echo "window and headless replay end on the same picture"
