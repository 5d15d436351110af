#!/usr/bin/env bash
# brennock-cli db export of 100,000 jobs with 5 tasks each, plain, --json and --csv:
# wall time and peak resident memory of each (GNU time), against the targets
# of at most 5 s and 100 MB. From a job database file and, inside a
# throw-away cluster (pg_virtualenv -t, as scripts/bench.sh runs it), from one
# on the server, side by side.
#
#   bash bench/bench_cli_export.sh [BUILD_DIR]     (default build-bench)
#
# Exits 1 when a target is missed. The databases are generated afresh and
# thrown away afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
cli=$build/bin/brennock-cli
generate=$build/bin/generate_job_database
for program in "$cli" "$generate"; do
  [ -x "$program" ] || { echo "no $program (build $build first)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian package time)" >&2; exit 2; }

jobs=100000
work=$(mktemp -d)
server=""
cleanup() {
  rm -rf "$work"
  [ -n "$server" ] && psql -q -c "DROP DATABASE IF EXISTS bench_export WITH (FORCE)" >/dev/null 2>&1 || true
}
trap cleanup EXIT

"$generate" "$work/jobs.bjd" "$jobs" 5
names=("$work/jobs.bjd")
if [ -n "${PG_CLUSTER_CONF_ROOT:-}" ] && [ -n "${PGHOST:-}" ]; then
  psql -q -c "DROP DATABASE IF EXISTS bench_export WITH (FORCE)" -c "CREATE DATABASE bench_export"
  server="postgresql:///bench_export"
  "$generate" "$server" "$jobs" 5
  # As after any bulk load: otherwise the server's own vacuum of the new rows
  # runs in the middle of the measured exports.
  psql -q -d bench_export -c "VACUUM ANALYZE"
  names+=("$server")
else
  echo "(no PostgreSQL server: only the file is measured; scripts/bench.sh runs this inside pg_virtualenv -t)"
fi

status=0
for name in "${names[@]}"; do
  where=file
  [ "$name" = "$server" ] && where=server
  for form in plain json csv; do
    args=(db export)
    [ "$form" = json ] && args+=(--json)
    [ "$form" = csv ] && args+=(--csv)
    /usr/bin/time -f '%e %M' -o "$work/time" "$cli" "${args[@]}" "$name" > "$work/out"
    if [ "$form" = json ]; then
      count=$(grep -c '"JobTitle"' "$work/out")
    elif [ "$form" = csv ]; then
      # One row per task (the generated texts hold no line breaks), the JobID first.
      count=$(tail -n +2 "$work/out" | cut -d, -f1 | uniq | wc -l)
    else
      count=$(grep -c '^Job [0-9]' "$work/out")
    fi
    [ "$count" -eq "$jobs" ] || { echo "db export ($where, $form) gave $count jobs" >&2; exit 2; }
    read -r seconds kb < "$work/time"
    mb=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
    echo "brennock-cli db export, $jobs jobs x 5 tasks, $where, $form: ${seconds} s, peak ${mb} MB"
    if awk -v s="$seconds" 'BEGIN { exit !(s > 5) }'; then
      echo "MISSED: more than 5 s ($where, $form)" >&2
      status=1
    fi
    if awk -v k="$kb" 'BEGIN { exit !(k > 100 * 1024) }'; then
      echo "MISSED: more than 100 MB ($where, $form)" >&2
      status=1
    fi
  done
done
exit $status
