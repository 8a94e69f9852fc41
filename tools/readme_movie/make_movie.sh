#!/usr/bin/env bash
# Makes the README's moving picture, docs/brimvale.webp: 8 s of a real level played by
# --autoplay (the chase, a loop closing into a pit, a police car swallowed), as an animated WebP.
#   tools/readme_movie/make_movie.sh [--build DIR]
# Installs its one extra Debian package (webp: cwebp, img2webp) through scripts/setup.sh --movie,
# builds the game (scripts/build.sh) unless --build names a built tree, plays the level headless
# at a fixed frame time and seed with a picture every 4th frame, and packs the frames of the
# window below, scaled to 360x640. The same build gives the same picture.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift ;;
    *) echo "make_movie.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

seed=3         # the car closes its first loop at about 9.3 s and swallows a police car by 10.5 s
from=3.5       # s of the run where the picture starts: the police closing in
seconds=8      # s long
every=4        # frames between pictures: 0.08 s, 12.5 pictures a second
out="$root/docs/brimvale.webp"

bash "$root/scripts/setup.sh" --movie
if [ -z "$build" ]; then
  build="$(bash "$root/scripts/build.sh" | tail -n 1)"
  build="$root/$build"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export BRIMVALE_ASSETS="${BRIMVALE_ASSETS:-$root/assets}"
end=$(awk -v a="$from" -v b="$seconds" 'BEGIN { print a + b }')
"$build/bin/brimvale" --headless --scene 1 --autoplay --fixed-dt 0.02 --seed "$seed" \
  --seconds "$end" --settings "$work/settings.db" --screenshot "$work/last.png" \
  --screenshot-every "$every" --stats > "$work/run.txt" 2>&1 || { cat "$work/run.txt"; exit 1; }

first=$(awk -v a="$from" 'BEGIN { printf "%d", a / 0.02 }')
frames=()
for picture in "$work"/last_*.png; do
  number=$(basename "$picture" .png)
  number=$((10#${number#last_}))
  if [ "$number" -ge "$first" ]; then
    cwebp -quiet -lossless -resize 360 640 "$picture" -o "${picture%.png}.webp"
    frames+=(-d $((every * 20)) "${picture%.png}.webp")
  fi
done
img2webp -loop 0 -lossy -q 70 -m 6 "${frames[@]}" -o "$out" > /dev/null
grep -o '"holes_cut":[0-9]*\|"police_left":[0-9]*' "$work/run.txt" | tr '\n' ' '
echo
ls -l "$out"
