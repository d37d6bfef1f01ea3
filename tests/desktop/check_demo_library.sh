#!/usr/bin/env bash
# Runs the demo library generator and checks the files it promises.
# Usage: check_demo_library.sh GENERATOR_COMMAND...
set -euo pipefail
generator=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"${generator[@]}" "$out" >/dev/null
root="$out/Wavoria Demo"
magic() { head -c "$2" "$root/$1" | tail -c 4; }
for f in "Drums/kick.wav" "Drums/tom low.wav" "Tones/sine 440.wav" "Tones/sine 1k short.wav" \
         "Pads/warm pad.wav" "Pads/Long/drone.wav" "Broken/cut off.wav" "Broken/bad header.wav"; do
  [[ $(magic "$f" 4) == RIFF && $(magic "$f" 12) == WAVE ]] || fail "$f is not a RIFF WAVE file"
done
for f in "Drums/snare.aif" "Drums/Acoustic/kick 2.aiff" "Tones/stereo 220.aif" "Pads/glass pad.aiff"; do
  [[ $(magic "$f" 4) == FORM && $(magic "$f" 12) == AIFF ]] || fail "$f is not an AIFF file"
done
for f in "Drums/hat closed.au" "Drums/Acoustic/ride.au" "Tones/bass 55.au"; do
  [[ $(magic "$f" 4) == .snd ]] || fail "$f is not an AU file"
done
[[ $(magic "Broken/not audio.wav" 4) != RIFF ]] || fail "the non-audio file looks like audio"
[[ -f "$root/README.txt" ]] || fail "no README.txt"

# The cut-off WAV announces more data than it holds (data size at byte 40).
cut="$root/Broken/cut off.wav"
announced=$(od -An -tu4 -j40 -N4 "$cut" | tr -d ' ')
held=$(($(stat -c %s "$cut") - 44))
((announced > held)) || fail "the cut-off WAV is whole ($announced announced, $held held)"

# Lengths, channels and rates vary (WAV header words at 22, 24).
declare -A rates channels
for f in "$root"/*/*.wav "$root"/*/*/*.wav; do
  [[ $(head -c 4 "$f") == RIFF ]] || continue
  channels[$(od -An -tu2 -j22 -N2 "$f" | tr -d ' ')]=1
  rates[$(od -An -tu4 -j24 -N4 "$f" | tr -d ' ')]=1
done
((${#rates[@]} >= 3 && ${#channels[@]} >= 2)) || fail "rates ${!rates[*]} / channels ${!channels[*]} do not vary"

# The same every run.
again=$(mktemp -d)
"${generator[@]}" "$again" >/dev/null
diff -r "$root" "$again/Wavoria Demo" || { rm -rf "$again"; fail "a second run differs"; }
rm -rf "$again"
echo "demo library ok"
