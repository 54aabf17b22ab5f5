#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it. Extra arguments go to velmora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/release --target velmora
exec build/release/velmora "$@"
