#!/usr/bin/env bash
# Builds the benchmarks (Release, no tests) into build-bench/, makes the walk
# tree with the shared fixture maker (once; it is kept in bench/data/), and
# runs the benchmarks one after the other.
#
#   bench/run_benchmarks.sh
#
# The walk tree is about 100,000 files in about 2,000 folders, nearly all of
# them WAVs of a millisecond, plus decoys, other files and corrupt ones.
#
# The scale trees (bench/make_scale_tree.py, made once and kept in
# bench/data/ too) hold empty *.wav files only, 50 per folder and 10
# subfolders each, at 10,000, 100,000, 300,000 and 1,000,000 files; and one
# folder holding 60,000 subfolders. They are only run here, never by CI.
#
# The benchmarks that open the main window write its settings (the recent
# folders among them): they get a settings folder of their own, removed at
# the end, never the user's.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build-bench"
data="$repo/bench/data"
tree="$data/walk-tree"
fixture="$repo/../shared/bench/make_fixture.py"

# The fixture maker's bank of sample data is max-len + 0.25 s long, and its
# decoy files take 0.5 s from it, so max-len cannot go below 0.25.
fixture_args=(--folders 2000 --depth 5 --files-per-folder 50 --tiny-fraction 0.99
              --min-len 0.001 --max-len 0.25 --corrupt 200 --seed 1)

if [[ ! -f "$fixture" ]]; then
  echo "error: the fixture maker $fixture is missing." >&2
  echo "       The walk benchmark needs the shared folder beside the repository" >&2
  echo "       (../shared/bench/make_fixture.py); nothing was built or run." >&2
  exit 1
fi

config_home=$(mktemp -d "${TMPDIR:-/tmp}/wavoria-bench-config.XXXXXX")
trap 'rm -rf "$config_home"' EXIT
export XDG_CONFIG_HOME="$config_home"

echo "== build ($build)"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVORIA_BUILD_TESTS=OFF > /dev/null
ninja -C "$build" audio_bench walk_bench collection_bench scan_bench thumbnail_bench preview_bench \
  keyboard_bench collections_bench collection_window_bench find_bench index_bench sort_filter_bench analysis_bench \
  similarity_bench background_analysis_bench relink_bench likeness_bench region_bench sample_view_bench \
  click_play_bench

# The tree is reused when it was completed with the same arguments; the
# maker writes its summary last, and the arguments are kept beside it.
stamp="$tree.args"
if [[ -d "$tree" && -f "$tree.meta/summary.json" && -f "$stamp" &&
      "$(cat "$stamp")" == "${fixture_args[*]}" ]]; then
  echo "== walk tree: reusing $tree"
else
  echo "== walk tree: making $tree"
  mkdir -p "$data"
  rm -rf "$tree.meta" "$stamp"
  python3 "$fixture" "$tree" "${fixture_args[@]}" --force > /dev/null
  printf '%s' "${fixture_args[*]}" > "$stamp"
fi
python3 - "$tree.meta/summary.json" <<'EOF'
import json, sys
s = json.load(open(sys.argv[1]))
print("   %d folders, %d files (%d named .wav/.aif/.au in any case), %.0f MB on disk"
      % (s["directories"], s["files"], s["ext_match"], s["disk_bytes"] / 1e6))
EOF

echo "== scale trees"
python3 "$repo/bench/make_scale_tree.py" "$data/scale-10k" --files 10000
python3 "$repo/bench/make_scale_tree.py" "$data/scale-100k" --files 100000
python3 "$repo/bench/make_scale_tree.py" "$data/scale-300k" --files 300000
python3 "$repo/bench/make_scale_tree.py" "$data/scale-1m" --files 1000000
python3 "$repo/bench/make_scale_tree.py" "$data/wide-60k" --wide 60000

echo
echo "== audio: reading and drawing one thumbnail"
"$build/bench/audio_bench" --benchmark_repetitions=3 --benchmark_display_aggregates_only=true

echo
echo "== walk: folder scan against find"
"$build/bench/walk_bench" "$tree"

echo
echo "== collections: save and load of 100,000 files, the check before a save, releasing 200,000 repeats of one path"
"$build/bench/collection_bench"

echo
echo "== scan: the whole scan with the main window (offscreen) against find"
"$build/bench/scan_bench" "$tree"

# The same scan at every size: the ratio to find, the longest event-loop
# gap and the memory per file; for 300,000 files seven scans in one process
# (the first and six rescans).
for size in 10k 100k 300k; do
  runs=3
  [[ $size == 300k ]] && runs=6
  echo
  echo "== scale $size: the core walk against find"
  "$build/bench/walk_bench" "$data/scale-$size"
  echo
  echo "== scale $size: the whole scan with the main window (offscreen) against find"
  "$build/bench/scan_bench" "$data/scale-$size" --runs "$runs"
done
echo
echo "== scale 1m: the whole scan with the main window (offscreen) against find, and three rescans"
"$build/bench/scan_bench" "$data/scale-1m" --runs 3
echo
echo "== one folder holding 60,000 subfolders: the core walk and the whole scan against find"
"$build/bench/walk_bench" "$data/wide-60k"
"$build/bench/scan_bench" "$data/wide-60k"

echo
echo "== thumbnails: 300 pictures with the list (offscreen) against libsndfile on both cores"
"$build/bench/thumbnail_bench"

echo
echo "== preview: from a click on a row to the sound player, against ReadAudio + WriteWave"
"$build/bench/preview_bench"

echo
echo "== keyboard: from a Down key to the sound player, and a held Down (30 presses per second for 3 s)"
"$build/bench/keyboard_bench"

echo
echo "== collection commands with the main window: open 100,000 entries, add 20,000 audios, dump 1,000 files"
"$build/bench/collections_bench"

echo
echo "== collection window: 10,000 members, opening it and paging through while pictures are drawn"
"$build/bench/collection_window_bench"

echo
echo "== find by name: 300,000 and 1,000,000 audios, each keystroke until the list is painted, against strcasestr"
"$build/bench/find_bench"
"$build/bench/find_bench" --files 1000000

echo
echo "== sort and filter: 300,000 rows, a click on each column's header and the rate filter's keys"
"$build/bench/sort_filter_bench"

echo
echo "== library index: a start that reopens the library from the index, and the check walk, against find"
"$build/bench/index_bench" "$tree"
"$build/bench/index_bench" "$data/scale-300k"

echo
echo "== analysis: tempo, key, loudness and loop or one-shot on sounds of known truth, and AnalyseFile's speed"
"$build/bench/analysis_bench"

echo
echo "== similarity: the ten nearest of each hydrogen-drumkits sample by its features, and the features' time per file"
"$build/bench/similarity_bench"

echo
echo "== background analysis: every file of the walk tree and of 300,000 empty files, with the main window, against libsndfile"
"$build/bench/background_analysis_bench" "$tree"
"$build/bench/background_analysis_bench" "$data/scale-300k"

echo
echo "== relinking: a folder of 10,000 files renamed in a library of 300,000, reopened from the index"
"$build/bench/relink_bench"

echo
echo "== likeness: Find similar and Find duplicates at 300,000 files reopened from the index, against SQLite alone"
"$build/bench/likeness_bench"

echo
echo "== sample view: a 10-minute 96 kHz stereo file's overview, zoom steps painted, a click, a region written"
"$build/bench/region_bench"
"$build/bench/sample_view_bench"
"$build/bench/click_play_bench"
