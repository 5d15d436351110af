#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENNOCK_BUILD_TESTS=OFF -DBRENNOCK_BUILD_BENCH=OFF
cmake --build build -j "$jobs"

exec build/bin/brennock "$@"
