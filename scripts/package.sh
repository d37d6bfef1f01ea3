#!/usr/bin/env bash
# Installs what is missing, builds Wavoria in Release (the program only, in
# build-package/) and makes its Debian package there. The package's path is
# all it prints on standard output; the build talks on standard error.
# Install it with `sudo apt install ./build-package/wavoria_*.deb`. Extra
# arguments go to the configure step (-DWAVORIA_PACKAGE_MAINTAINER=...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" >&2

build=$root/build-package
# Debian's own compiler and linker flags (hardening, and source paths made
# relative to the source folder, which dpkg-buildflags takes from the
# current directory), without -g: the packaged program is stripped, so debug
# information would only cost compile time. lld links in a fraction of the
# time of the default linker. No tests, no benchmarks: the package holds the
# program alone.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="-fuse-ld=lld $(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DWAVORIA_BUILD_TESTS=OFF -DWAVORIA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  "$@" >/dev/null
cmake --build "$build" >&2
# Old packages would be mistaken for this one.
rm -f "$build"/wavoria_*.deb
# The install makes the package's folders with mkdir, which the umask cuts
# down (CMake's default folder permissions cannot raise them): under 022
# they are 0755, as Debian wants them, for whoever runs this.
(cd "$build" && umask 022 && cpack -G DEB >/dev/null)
debs=("$build"/wavoria_*.deb)
[[ -f ${debs[0]} ]] || { echo "cpack made no package in $build" >&2; exit 1; }
echo "${debs[0]}"
