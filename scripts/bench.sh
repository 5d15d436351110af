#!/usr/bin/env bash
# Builds an optimised tree and runs every benchmark (medians of repeated runs).
# The benchmarks of the job database run on both engines side by side: a
# file, and a job database on a PostgreSQL server in a throw-away cluster
# made for the run (pg_virtualenv -t).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${PG_CLUSTER_CONF_ROOT:-}" ]; then
  bash scripts/install-deps.sh
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBRENNOCK_BUILD_TESTS=OFF -DBRENNOCK_BUILD_BENCH=ON
  cmake --build build-bench -j "$jobs"
  # Once built, the run itself goes on inside the cluster.
  exec pg_virtualenv -t bash "$0" "$@"
fi

export QT_QPA_PLATFORM=offscreen
for b in build-bench/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true "$@"
done

echo "== brennock-cli calc on large files"
bash bench/bench_cli_calc.sh build-bench/bin/brennock-cli

echo "== brennock-cli db export of 100,000 jobs, from a file and from the server"
bash bench/bench_cli_export.sh build-bench

echo "== brennock-cli db export --xlsx of 10,000 and 100,000 jobs: memory stays flat"
bash bench/bench_cli_xlsx.sh build-bench
