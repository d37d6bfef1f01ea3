#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) in build-fuzz/,
# writes their seed corpora and runs each target for the given number of
# seconds (default 60; 0: until stopped or until a -runs= limit), the targets
# side by side. Any crash, leak, sanitizer report, timeout or memory blow-up
# fails the run; the input that caused it is kept in fuzz-artifacts/.
#
#   scripts/fuzz.sh [seconds] [-- libFuzzer options...]
#   e.g. scripts/fuzz.sh 0 -- -runs=10000000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
[[ ${1:-} == -- ]] && shift
extra=("$@")
"$root/scripts/setup.sh"

build=$root/build-fuzz
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVORIA_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build"

# Seeds are written afresh each time; what a run finds stays in the corpus
# folder for the next run.
rm -rf "$build/seeds"
"$build/tests/fuzz/make_fuzz_seeds" "$build/seeds/audio" "$build/seeds/collection"
artifacts=$root/fuzz-artifacts
mkdir -p "$artifacts"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0"

targets=(collection audio)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  # The audio libraries print their complaints about broken files to stdout
  # and stderr; -close_fd_mask keeps them out while libFuzzer and the
  # sanitizers still report.
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "${extra[@]}" \
    "$build/corpus/$t" "$build/seeds/$t" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$build/fuzz-$t.log
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz_$t: $status, ${runs:-?} executions, ${rate:-?} per second (log: $log)"
  if [[ $status != ok ]]; then
    grep -E -A40 '^==[0-9]+==|runtime error|^SUMMARY|deadly signal|out-of-memory|timeout' "$log" | head -80 || tail -40 "$log"
  fi
done
exit "$failed"
