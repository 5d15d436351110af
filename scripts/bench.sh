#!/usr/bin/env bash
# Builds an optimised tree and runs every benchmark (medians of repeated runs).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBRENNOCK_BUILD_TESTS=OFF -DBRENNOCK_BUILD_BENCH=ON
cmake --build build-bench -j "$jobs"

export QT_QPA_PLATFORM=offscreen
for b in build-bench/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true "$@"
done

echo "== brennock-cli calc on large files"
bash bench/bench_cli_calc.sh build-bench/bin/brennock-cli
