#!/usr/bin/env bash
# Installs what is missing, builds the app and runs it; arguments go to vorn (for example --script FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VORN_BUILD_DIR:-build/app}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target vorn
exec "$build/app/vorn" "$@"
