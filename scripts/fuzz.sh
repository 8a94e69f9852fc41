#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs them for a bounded time in total
# (default 60 s, or the number of seconds given), shared evenly between the targets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

bash scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRIMVALE_FUZZ=ON >/dev/null
# Each target with the seed files of its corpus: what the game itself reads.
targets=(
  "ads_configuration_fuzz assets/ads/ad_configuration.json"
  "touch_script_fuzz tests/app/drive_turn_right.touches tests/app/drive_full_circle.touches"
  "replay_file_fuzz tests/platform/replay/fuzz_seed.replay"
)
names=()
for target in "${targets[@]}"; do
  names+=("${target%% *}")
done
cmake --build build-fuzz --target "${names[@]}"

each=$(((seconds + ${#targets[@]} - 1) / ${#targets[@]}))
for target in "${targets[@]}"; do
  read -r -a fields <<<"$target"
  name=${fields[0]}
  corpus=$(mktemp -d)
  cp "${fields[@]:1}" "$corpus/"
  # The fuzzer reports every new path it finds; keep that in a file and show the end of it.
  log=build-fuzz/$name.log
  if ! "./build-fuzz/bin/$name" -max_total_time="$each" -rss_limit_mb=2048 "$corpus" \
    >"$log" 2>&1; then
    rm -rf "$corpus"
    tail -n 80 "$log"
    exit 1
  fi
  rm -rf "$corpus"
  echo "$name:"
  tail -n 3 "$log"
done
