#!/usr/bin/env bash
# Installs the Debian packages Wavoria needs to build, run and test, if any
# are missing. Run by run.sh and test.sh before they build.
set -euo pipefail

WAVORIA_PACKAGES=(
  cmake ninja-build g++ pkg-config
  clang-14 libclang-rt-14-dev lld
  qt6-base-dev qt6-qpa-plugins
  libsndfile1-dev portaudio19-dev libsamplerate0-dev libsqlite3-dev libdeflate-dev
  libebur128-dev libaubio-dev libqm-dsp-dev libxxhash-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core
  desktop-file-utils appstream shared-mime-info python3
  # the Debian package: CPack's dependency list (dpkg-shlibdeps, file) and lintian
  dpkg-dev file lintian
  xvfb xauth xdotool
)

missing=()
for pkg in "${WAVORIA_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
