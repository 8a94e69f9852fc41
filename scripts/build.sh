#!/usr/bin/env bash
# Installs what is missing and builds the game into build/ (or the folder given with --dir).
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) dir=build-sanitize; flags+=(-DBRIMVALE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --dir) dir="$2"; shift ;;
    *) echo "build.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
echo "$dir"
