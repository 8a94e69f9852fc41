#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time
# (default 60 s, or the number of seconds given).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

bash scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRIMVALE_FUZZ=ON >/dev/null
cmake --build build-fuzz --target ads_configuration_fuzz

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp assets/ads/ad_configuration.json "$corpus/"
# The fuzzer reports every new path it finds; keep that in a file and show the end of it.
log=build-fuzz/ads_configuration_fuzz.log
if ! ./build-fuzz/bin/ads_configuration_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 \
  "$corpus" >"$log" 2>&1; then
  tail -n 80 "$log"
  exit 1
fi
tail -n 3 "$log"
