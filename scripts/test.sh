#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. --sanitize does the same in the
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(bash scripts/build.sh "$@" | tail -n 1)
# CI has Mesa's software GL: a GL test that finds no context fails here instead of skipping.
export BRIMVALE_REQUIRE_GL=1
# The soak runs (whole levels played many times over) prove the game, not memory safety; under the
# sanitizers they would take most of an hour, so that build leaves them out.
exclude=()
if [ "$dir" = build-sanitize ]; then
  exclude=(-LE soak)
fi
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300 "${exclude[@]}"
