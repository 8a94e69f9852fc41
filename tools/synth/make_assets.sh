#!/usr/bin/env bash
# Regenerates the game's sounds and music: builds brimvale_synth, writes its WAVs to a scratch
# folder and encodes them to Ogg Vorbis under assets/ (44.1 kHz; effects mono, music stereo).
# Installs the encoder (vorbis-tools) first; the game itself only decodes, through SDL_mixer.
# Run by hand after changing the synth and commit what it writes.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if ! command -v oggenc >/dev/null; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends vorbis-tools
fi

build="$root/build/tools/synth-standalone"
mkdir -p "$build"
c++ -std=c++20 -O2 -Wall -Wextra -o "$build/brimvale_synth" "$root"/tools/synth/*.cpp

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$build/brimvale_synth" "$scratch"

# Quality: effects at 3 keep their transients crisp; the chase music at 1 and the sparse menu cue
# at 0 keep 104 s of stereo near 850 kB (the whole assets folder stays under 1.5 MB); effect
# loops at 8, as the coding error at a file's ends would tick at every turn of a loop (the pure
# engine hum hides none of it).
for folder in sounds music; do
  for wav in "$scratch/$folder"/*.wav; do
    name="$(basename "$wav" .wav)"
    quality=3
    if [ "$name" = menu_music ]; then quality=0; elif [ "$folder" = music ]; then quality=1;
    elif [[ "$name" == *_loop ]]; then quality=8; fi
    # A fixed stream serial: the same input gives the same file, so a rerun changes nothing.
    oggenc --quiet -q "$quality" --serial 1 -o "$root/assets/$folder/$name.ogg" "$wav"
    rm -f "$root/assets/$folder/$name.wav"
  done
done
du -ch "$root/assets" | tail -1
