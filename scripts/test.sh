#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build, and one with AddressSanitizer and UBSan where any report fails. Then
# the threads under ThreadSanitizer (the core tests and the scan and picture
# worker tests), the Debian package, and each fuzz target for a minute under
# ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
# Any report fails the test that printed it (exit code 66).
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:second_deadlock_stack=1"

# A test run needs line numbers in its reports (failures, sanitizers) and no
# more: line tables alone take a third less compile time than full debug
# information, and lld links the large test programs in a fraction of the
# time of the default linker.
line_tables=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEBUG="-g1"
             -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)

run_suite() {
  local dir=$1; shift
  echo "== $dir"
  cmake -S "$root" -B "$root/$dir" -G Ninja "${line_tables[@]}" "$@" >/dev/null
  cmake --build "$root/$dir"
  (cd "$root/$dir" && ctest --output-on-failure --timeout 600 -j "$jobs")
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Nothing runs the benchmarks under the sanitizers; the normal build keeps them compiling.
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DWAVORIA_SANITIZE=ON -DWAVORIA_BUILD_BENCH=OFF
run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVORIA_TSAN=ON -DWAVORIA_BUILD_BENCH=OFF

# The Debian package, from a Release build of the program alone.
echo "== package"
deb=$("$root/scripts/package.sh")
bash "$root/tests/desktop/check_package.sh" "$deb" "$root/build-package"

echo "== fuzz"
"$root/scripts/fuzz.sh" 60
