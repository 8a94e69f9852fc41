#!/bin/bash
# How the binary ends when asked to, and when its flags cannot be honoured.
#   signals  - SIGTERM and SIGINT end a headless level run as a window close does: exit 0, the
#              stats line, and the level count saved in the store;
#   held     - --seconds ends a run whose game time a pop-up holds still;
#   refused  - flags the run cannot honour exit 2 and touch nothing.
# usage: stops_and_refusals.sh signals|held|refused BRIMVALE WORK_DIR SOURCE_DIR
# BRIMVALE_RUNNER, when set, runs the game (the emulator of a cross build).
set -u
mode=$1
game=$2
work=$3
source=$4
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

stored_level() { # store
    sqlite3 "$1" "SELECT value FROM settings WHERE key = 'Level'" 2>/dev/null
}

if [ "$mode" = signals ]; then
    for signal in TERM INT; do
        db="$work/$signal.db"
        log="$work/$signal.log"
        ${BRIMVALE_RUNNER:-} "$game" --headless --scene 1 --fixed-dt 0.02 --seconds 100000 --stats \
            --settings "$db" >"$work/$signal.out" 2>"$log" &
        pid=$!
        # The level has read its count once it logs the chosen car.
        for _ in $(seq 1 600); do
            grep -qs "playerCar" "$log" && break
            sleep 0.1
        done
        kill -s "$signal" "$pid"
        waited=0
        while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if kill -0 "$pid" 2>/dev/null; then
            kill -s KILL "$pid"
            fail "SIG$signal: still running 30 s after the signal"
            continue
        fi
        wait "$pid"
        code=$?
        [ "$code" -eq 0 ] || fail "SIG$signal: exit $code"
        grep -q '"scene":"1"' "$work/$signal.out" || fail "SIG$signal: no stats line"
        [ "$(stored_level "$db")" = 0 ] || fail "SIG$signal: the level count was not saved"
    done
elif [ "$mode" = held ]; then
    out=$(timeout 120 ${BRIMVALE_RUNNER:-} "$game" --headless --scene MainMenu --fixed-dt 0.02 \
        --seconds 3.5 --stats --touch-script "$source/settings_tap.touches" --settings "$work/held.db" 2>/dev/null)
    code=$?
    [ "$code" -eq 0 ] || fail "held: exit $code (124: it never ended)"
    frames=$(echo "$out" | grep -o '"frames":[0-9]*' | cut -d: -f2)
    steps=$(echo "$out" | grep -o '"fixed_steps":[0-9]*' | cut -d: -f2)
    [ "${frames:-0}" -eq 175 ] || fail "held: ended after ${frames:-no} frames, not at 3.5 s"
    [ "${steps:-999}" -lt 100 ] || fail "held: the pop-up did not hold game time (steps $steps)"
else
    mkdir -p "$work/folder" "$work/readonly"
    echo kept >"$work/folder/inside.txt"
    chmod 555 "$work/readonly"
    # Each row: what is wrong, then the flags.
    cases=(
        "settings is a folder|--settings $work/folder"
        "ftp configuration|--config-url ftp://127.0.0.1/c.json"
        "gopher configuration|--config-url gopher://127.0.0.1/c"
        "dict configuration|--config-url dict://127.0.0.1/c"
        "configuration without a scheme|--config-url 127.0.0.1/c.json"
        "frame too short|--fixed-dt 1e-9"
        "screenshot to a missing folder|--screenshot $work/missing/s.png"
        "ui dump to a missing folder|--dump-ui $work/missing/ui.json"
    )
    if [ "$(id -u)" -ne 0 ]; then # root writes anywhere
        cases+=("screenshot to a read-only folder|--screenshot $work/readonly/s.png")
    fi
    for row in "${cases[@]}"; do
        what=${row%%|*}
        read -r -a flags <<<"${row#*|}"
        ${BRIMVALE_RUNNER:-} "$game" --headless --frames 2 --fixed-dt 0.02 \
            --settings "$work/refused.db" "${flags[@]}" >/dev/null 2>"$work/refused.log"
        code=$?
        [ "$code" -eq 2 ] || fail "$what: exit $code"
    done
    [ "$(cat "$work/folder/inside.txt")" = kept ] || fail "the settings folder was touched"
    ls "$work" | grep -q damaged && fail "something was moved aside"
fi
[ "$failures" -eq 0 ] && echo "$mode: all as expected"
[ "$failures" -eq 0 ]
