#!/bin/bash
# CTest runs it (label soak, tests/scenes/level). The level played end to end by the autoplay
# drivers, headless and without pictures, with the game's default configuration (the bundled
# advert configuration), each seed with a fresh settings file: what a new player's first attempt
# comes to. BRIMVALE_SOAK_FLAGS adds flags to every run (say, another --config-url).
#   wins DRIVER MIN - the first attempt on each of 20 seeds, within 120 s of game time: at least
#                     MIN must be won. Prints the outcomes, the median time to a win and the
#                     losses by cause.
#   early           - the first attempt of both drivers on 100 seeds: none may be lost within
#                     5 s of START.
# usage: driver_soak.sh wins expert|novice MIN BRIMVALE WORK_DIR
#        driver_soak.sh early BRIMVALE WORK_DIR
# BRIMVALE_RUNNER, when set, runs the game (the emulator of a cross build); BRIMVALE_AUTOPLAY_JOBS
# runs that many games at once (2).
set -u
mode=$1
shift
if [ "$mode" = wins ]; then
    driver=$1 min=$2
    shift 2
fi
game=$1
work=$2
mkdir -p "$work"
jobs=${BRIMVALE_AUTOPLAY_JOBS:-2}

# Seeds no other test uses.
wins_seeds=$(seq 1001 1020)
early_seeds=$(seq 2001 2100)

run() { # driver seed seconds
    local name="$work/$1_$2"
    rm -f "$name.db"
    ${BRIMVALE_RUNNER:-} "$game" --headless --scene 1 --seconds "$3" --fixed-dt 0.02 --seed "$2" --stats \
        --autoplay "$1" --attempts 1 --settings "$name.db" --no-render ${BRIMVALE_SOAK_FLAGS:-} \
        2>"$name.log" | tail -n 1 >"$name.json"
}

field() { # file name: a value of the --stats line
    grep -o "\"$2\":[^,}]*" "$1" | head -n 1 | cut -d: -f2 | tr -d '"'
}

throttle() {
    while [ "$(jobs -r | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
}

if [ "$mode" = wins ]; then
    for seed in $wins_seeds; do
        run "$driver" "$seed" 120 &
        throttle
    done
    wait
    wins=0 times=""
    declare -A causes=([busted]=0 ["own pit"]=0 ["plane edge"]=0 [none]=0)
    for seed in $wins_seeds; do
        outcome=$(field "$work/${driver}_$seed.json" first_outcome)
        seconds=$(field "$work/${driver}_$seed.json" first_seconds)
        echo "seed $seed: ${outcome:-no stats} after ${seconds:-?} s"
        if [ "$outcome" = win ]; then
            wins=$((wins + 1))
            times="$times $seconds"
        else
            causes["${outcome:-none}"]=$((${causes["${outcome:-none}"]:-0} + 1))
        fi
    done
    median=$(echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -g |
        awk '{v[NR]=$1} END {if (NR == 0) print "-"; else if (NR % 2) printf "%.1f", v[(NR+1)/2];
             else printf "%.1f", (v[NR/2] + v[NR/2+1]) / 2}')
    echo "$driver: $wins of 20 first attempts won, median ${median} s to win;" \
        "lost: busted ${causes[busted]}, own pit ${causes["own pit"]}," \
        "plane edge ${causes["plane edge"]}, undecided ${causes[none]}"
    [ "$wins" -ge "$min" ]
    exit
fi

# early: the start tap comes within 1.5 s, so 8 s of game time covers 5 s after START.
for seed in $early_seeds; do
    for driver in expert novice; do
        run "$driver" "$seed" 8 &
        throttle
    done
done
wait
early=0
for seed in $early_seeds; do
    for driver in expert novice; do
        outcome=$(field "$work/${driver}_$seed.json" first_outcome)
        seconds=$(field "$work/${driver}_$seed.json" first_seconds)
        if [ -z "$outcome" ]; then
            echo "$driver seed $seed: no stats"
            early=$((early + 1))
        elif [ "$outcome" != none ] && [ "$outcome" != win ] &&
            awk -v s="$seconds" 'BEGIN {exit !(s < 5)}'; then
            echo "$driver seed $seed: $outcome after $seconds s"
            early=$((early + 1))
        fi
    done
done
echo "$early of 200 first attempts (100 seeds, 2 drivers) lost within 5 s of START"
[ "$early" -eq 0 ]
