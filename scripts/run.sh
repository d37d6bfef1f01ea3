#!/usr/bin/env bash
# Installs what is missing, builds Wavoria and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target wavoria
cd "$root"
exec "$root/build/app/wavoria" "$@"
