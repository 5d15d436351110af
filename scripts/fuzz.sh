#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f tests/fuzz/CMakeLists.txt ]; then
  echo "no fuzz targets"
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DBRENNOCK_FUZZ=ON \
  -DBRENNOCK_BUILD_TESTS=OFF -DBRENNOCK_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

seconds=${FUZZ_SECONDS:-20}
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  corpus=$(mktemp -d)
  echo "== $(basename "$f") for ${seconds}s"
  "$f" -max_total_time="$seconds" -max_len=256 "$corpus"
  rm -rf "$corpus"
done
