#!/bin/bash
# A run recorded with the real clock (frames of varying length) and a touch script, then
# replayed: the same --stats (wall time aside), and the replay leaves --settings alone; the
# adverts' results of a menu run are recorded and replayed from the recording. A
# damaged recording, one cut short and one from another build are refused with exit 2; the cut
# one plays as far as it goes when --partial asks.
# Undrawn, to stay cheap; window_replay.sh compares the pictures.
# usage: record_replay.sh BRIMVALE WORK_DIR TOUCH_SCRIPT
# BRIMVALE_RUNNER, when set, runs the game (the emulator of a cross build).
set -u
game=$1
work=$2
script=$3
rm -rf "$work"
mkdir -p "$work"
fail() {
    echo "FAIL: $*"
    exit 1
}
stats() { # the --stats line without the wall time
    tail -n 1 "$1" | sed 's/"wall_seconds":[0-9.e+-]*,//'
}

${BRIMVALE_RUNNER:-} "$game" --no-render --scene Drive --seconds 2 --seed 11 --stats --touch-script "$script" \
    --settings "$work/recorded.db" \
    --record "$work/run.replay" >"$work/recorded.json" 2>"$work/recorded.log" ||
    fail "the recorded run exited $?"
lengths=$(grep '^frame ' "$work/run.replay" | cut -d' ' -f2 | sort -u | wc -l)
[ "$lengths" -gt 1 ] || fail "every frame had the same length; the real clock was not used"
grep -q '^touch ' "$work/run.replay" || fail "no touch was recorded"

${BRIMVALE_RUNNER:-} "$game" --no-render --replay "$work/run.replay" --stats \
    --settings "$work/replayed.db" >"$work/replayed.json" 2>"$work/replayed.log" ||
    fail "the replay exited $?"
[ "$(stats "$work/recorded.json")" = "$(stats "$work/replayed.json")" ] ||
    fail "stats differ: $(stats "$work/recorded.json") / $(stats "$work/replayed.json")"
[ -e "$work/replayed.db" ] && fail "the replay wrote to --settings"

# From the splash to the menu, where the adverts load: their results go into the recording and
# the replay takes them from there, so one naming an advert the run never made is reported.
${BRIMVALE_RUNNER:-} "$game" --no-render --fixed-dt 0.02 --seconds 3 --seed 2 --stats \
    --settings "$work/menu.db" --record "$work/menu.replay" >"$work/menu.json" 2>"$work/menu.log" ||
    fail "the menu run exited $?"
grep -q '^ad [0-9]* rewarded loaded$' "$work/menu.replay" || fail "no advert's result was recorded"
${BRIMVALE_RUNNER:-} "$game" --no-render --replay "$work/menu.replay" --stats \
    --settings "$work/menu-replayed.db" >"$work/menu-replayed.json" 2>"$work/menu-replayed.log" ||
    fail "the menu replay exited $?"
[ "$(stats "$work/menu.json")" = "$(stats "$work/menu-replayed.json")" ] ||
    fail "menu stats differ: $(stats "$work/menu.json") / $(stats "$work/menu-replayed.json")"
grep -q "left the recorded run" "$work/menu-replayed.log" && fail "the menu replay left its run"
sed 's/^ad 1 interstitial loaded$/ad 9 interstitial loaded/' "$work/menu.replay" >"$work/nine.replay"
${BRIMVALE_RUNNER:-} "$game" --no-render --replay "$work/nine.replay" --settings "$work/nine.db" \
    >/dev/null 2>"$work/nine.log"
grep -q "advert 9 is not there" "$work/nine.log" || fail "the replay did not use the recorded results"

refused() { # name file: exit 2 and a reason naming the file
    ${BRIMVALE_RUNNER:-} "$game" --no-render --replay "$2" --settings "$work/refused.db" 2>"$work/$1.log" >/dev/null
    code=$?
    [ "$code" = 2 ] || fail "$1: exit $code, not 2"
    grep -q "cannot replay $2: " "$work/$1.log" || fail "$1: no reason given: $(cat "$work/$1.log")"
}
head -c $(($(wc -c <"$work/run.replay") / 2)) "$work/run.replay" >"$work/cut.replay"
refused cut "$work/cut.replay"
# As a crashed run's, on request: played as far as it goes, with a warning.
${BRIMVALE_RUNNER:-} "$game" --no-render --replay "$work/cut.replay" --partial \
    --settings "$work/partial.db" >/dev/null 2>"$work/partial.log" ||
    fail "--partial: exit $?: $(cat "$work/partial.log")"
grep -q "warning: $work/cut.replay: .*cut short.*; playing the" "$work/partial.log" ||
    fail "--partial: no warning: $(cat "$work/partial.log")"
sed 's/^build .*/build 0000000/' "$work/run.replay" >"$work/other.replay"
refused other-build "$work/other.replay"
sed '0,/^frame /s//frame x/' "$work/run.replay" >"$work/damaged.replay"
refused damaged "$work/damaged.replay"
refused missing "$work/no-such.replay"
echo "recorded and replayed: $(stats "$work/replayed.json")"
