#!/bin/bash
# The level played over and over by --autoplay, for a sanitizer build: many seeds, every
# attempt restarted from the end panel, and advert timings that differ from run to run
# (interstitials able at once, after 4 s, after 30 s, adverts off, pictures missing). Fails on
# any sanitizer report, a crash or a run that ends badly.
# usage: sanitizer_soak.sh BRIMVALE WORK_DIR ASSETS_DIR SEEDS SECONDS [JOBS [DRAWN]]
#   SEEDS: "first-last"; SECONDS: game time of each run
#   DRAWN: "WxH" draws every frame at that size (GPU uploads, the caches, the driver's threads);
#   without it no picture is drawn
set -u
game=$1
work=$2
assets=$3
first=${4%-*}
last=${4#*-}
seconds=$5
jobs=${6:-2}
size=${7:-}
rm -rf "$work"
mkdir -p "$work"

# The advert configurations, each beside the pictures it names (but the last).
document="$assets/ads/ad_configuration.json"
variant() { # name sed-expression pictures(yes|no)
    mkdir -p "$work/$1"
    sed "$2" "$document" >"$work/$1/ad_configuration.json"
    if [ "$3" = yes ]; then
        cp "$assets"/ads/*.png "$work/$1/"
    fi
}
variant at_once 's/"ad_time": *[0-9]*/"ad_time": 0/' yes
variant after_4s 's/"ad_time": *[0-9]*/"ad_time": 4000/' yes
variant after_30s 's/"ad_time": *[0-9]*/"ad_time": 30000/' yes
variant ads_off 's/"ads_show_flag": *"on"/"ads_show_flag": "off"/' yes
variant no_pictures 's/"ad_time": *[0-9]*/"ad_time": 2000/' no
variants=(at_once after_4s after_30s ads_off no_pictures)

run() { # seed
    local name=seed_$1
    local config=${variants[$(($1 % ${#variants[@]}))]}
    local pictures=(--no-render)
    if [ -n "$size" ]; then
        pictures=(--headless --size "$size" --screenshot "$work/$name.png")
    fi
    ${BRIMVALE_RUNNER:-} "$game" "${pictures[@]}" --scene 1 --autoplay --fixed-dt 0.02 --seed "$1" --seconds "$seconds" \
        --stats --settings "$work/$name.db" \
        --config-url "file://$work/$config/ad_configuration.json" \
        >"$work/$name.out" 2>"$work/$name.log"
    echo $? >"$work/$name.code"
}

for seed in $(seq "$first" "$last"); do
    run "$seed" &
    while [ "$(jobs -r | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
wait

failures=0
attempts=0
for seed in $(seq "$first" "$last"); do
    name=seed_$seed
    code=$(cat "$work/$name.code")
    ended=$(grep -c "^\[info\] Autoplay: .* at " "$work/$name.log")
    attempts=$((attempts + ended))
    if [ "$code" -ne 0 ] || grep -qE "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:" \
        "$work/$name.log"; then
        echo "seed $seed: exit $code"
        grep -m1 -A30 -E "ERROR: |runtime error:" "$work/$name.log"
        failures=$((failures + 1))
    fi
done
echo "$((last - first + 1)) seeds, $attempts level attempts ended, $failures failed"
[ "$failures" -eq 0 ]
