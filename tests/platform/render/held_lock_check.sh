#!/bin/bash
# The level drawn by llvmpipe's threads with held_lock_probe preloaded: the run must end normally
# with its picture. Before the renderer waited for each finished batch of drawing, llvmpipe freed
# batches whose mutex one of its threads still held; a loaded machine stretches that moment as
# the probe does, and the heap broke (a crash in free's unlink_chunk after minutes of play).
# usage: held_lock_check.sh BRIMVALE PROBE WORK_DIR
set -u
game=$1
probe=$2
work=$3
[ -f "$probe" ] || { echo "FAIL: no probe at $probe"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
LP_NUM_THREADS=4 LD_PRELOAD="$probe" "$game" --headless --size 90x160 \
    --screenshot "$work/level.png" --scene 1 --autoplay --fixed-dt 0.02 --seed 11 --seconds 3 \
    --settings "$work/settings.db" >"$work/out" 2>"$work/log"
code=$?
if [ ! -s "$work/level.png" ] && [ -z "${BRIMVALE_REQUIRE_GL:-}" ] &&
    grep -q "no headless OpenGL ES 3.1\|no GL context" "$work/log"; then
    echo "no GL context here: nothing drawn to check"
    exit 77
fi
if [ "$code" -ne 0 ] || [ ! -s "$work/level.png" ]; then
    grep "held lock" "$work/log"
    echo "FAIL: the drawn run ended with $code"
    exit 1
fi
echo "drawn with every batch waited for"
