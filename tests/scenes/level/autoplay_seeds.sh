#!/bin/bash
# The level played end to end by --autoplay, headless. Two checks:
#   seeds  - ten fixed seeds, 120 s of game time each, offline (no advert configuration): at
#            least 8 must win level 1;
#   replay - the first of seeds 1-8 whose run shows an interstitial, not drawn and then drawn
#            (a screenshot is asked for), with the
#            bundled advert configuration (its adverts load and show on game time): the same
#            --stats both times (wall time aside), so neither drawing nor adverts change a run.
# usage: autoplay_seeds.sh seeds|replay BRIMVALE WORK_DIR
# BRIMVALE_RUNNER, when set, runs the game (the emulator of a cross build).
set -u
mode=$1
game=$2
work=$3
mkdir -p "$work"
offline=file:///nonexistent/brimvale-offline-ads.json

run() { # seed seconds name [more flags]
    rm -f "$work/$3.db"
    ${BRIMVALE_RUNNER:-} "$game" --headless --scene 1 --seconds "$2" --fixed-dt 0.02 --seed "$1" \
        --stats --autoplay --settings "$work/$3.db" "${@:4}" 2>"$work/$3.log" | tail -n 1 |
        sed 's/"wall_seconds":[0-9.e+-]*,//' >"$work/$3.json"
}

if [ "$mode" = replay ]; then
    # The first seed whose 75 s reach an interstitial (which seed does changes with the level's
    # values and the driver): an interstitial holds game time while it shows, so the run has more
    # frames than 75 s of steps.
    frames_of() { grep -o '"frames":[0-9]*' "$1" | cut -d: -f2; }
    seed=""
    for candidate in 1 2 3 4 5 6 7 8; do
        run "$candidate" 75 replay_b
        if ! grep -q '"levels_won"' "$work/replay_b.json"; then
            echo "replay: no level stats in the output"; cat "$work/replay_b.json"; exit 1
        fi
        frames=$(frames_of "$work/replay_b.json")
        if [ "${frames:-0}" -gt 3751 ]; then
            seed=$candidate
            break
        fi
    done
    if [ -z "$seed" ]; then
        echo "replay: no advert showed on seeds 1-8, so the advert timing was not tried"
        exit 1
    fi
    run "$seed" 75 replay_a --screenshot "$work/replay_a.png"
    if ! cmp -s "$work/replay_a.json" "$work/replay_b.json"; then
        echo "replay: the same seed gave different stats"
        cat "$work/replay_a.json" "$work/replay_b.json"
        exit 1
    fi
    echo "replay: the same stats twice"; cat "$work/replay_a.json"
    exit 0
fi

jobs=${BRIMVALE_AUTOPLAY_JOBS:-3}
for seed in 1 2 3 4 5 6 7 8 9 10; do
    run "$seed" 120 "seed_$seed" --config-url "$offline" &
    while [ "$(jobs -r | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
wait
wins=0
for seed in 1 2 3 4 5 6 7 8 9 10; do
    won=$(grep -o '"levels_won":[0-9]*' "$work/seed_$seed.json" | cut -d: -f2)
    first=$(grep -m1 'Autoplay: win at' "$work/seed_$seed.log" | awk '{print $5}')
    echo "seed $seed: levels won ${won:-none}, first win at ${first:-never} s"
    if [ -n "$won" ] && [ "$won" -ge 1 ]; then
        wins=$((wins + 1))
    fi
done
echo "$wins of 10 seeds won level 1 within 120 s"
[ "$wins" -ge 8 ]
