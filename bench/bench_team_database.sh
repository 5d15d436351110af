#!/usr/bin/env bash
# The team database over a network: what an analyst and the companion wait
# for on a server holding 100,000 jobs of 5 tasks, on this machine (local) and
# through a link that adds 1 ms (a LAN) and 20 ms (a VPN) each way, with the
# round trips each takes.
#
#   bash bench/bench_team_database.sh [BUILD_DIR]      (default build-bench)
#
# Environment: JOBS (100000), DELAYS ("0 1 20", in ms each way), RUNS (5,
# the runs of each window operation, of which the median is given).
#
# The link is bench/delay_proxy (or, for the window's operations, the same
# relay inside team_operations), on 127.0.0.1. Round trips are its turns: a
# burst of requests from the program that follows an answer of the server
# (tcp_relay.h). The server is a throw-away cluster (pg_virtualenv -t; the
# script starts one when it is not inside one), dropped at the end.
#
# The copies at +1 ms and +20 ms would take hours at 100,000 jobs as the
# program stands: server -> file is measured on a server of COPY_JOBS (2,000)
# jobs there, file -> server on 2,000 jobs at +1 ms and 200 at +20 ms; the
# line says how many, and the time per 1,000 jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
build=$(cd "$build" && pwd)
if [ -z "${PG_CLUSTER_CONF_ROOT:-}" ] || [ -z "${PGHOST:-}" ]; then
  exec pg_virtualenv -t bash "$0" "$build"
fi

cli=$build/bin/brennock-cli
generate=$build/bin/generate_job_database
proxy=$build/bin/delay_proxy
operations=$build/bin/team_operations
for program in "$cli" "$generate" "$proxy" "$operations"; do
  [ -x "$program" ] || { echo "no $program (build $build with -DBRENNOCK_BUILD_BENCH=ON)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian package time)" >&2; exit 2; }

jobs=${JOBS:-100000}
delays=${DELAYS:-0 1 20}
runs=${RUNS:-5}
copy_jobs=${COPY_JOBS:-2000}
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
proxy_pid=""
cleanup() {
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

direct() { echo "postgresql://$PGHOST:$PGPORT/$1"; }
fresh_database() {
  psql -q -c "DROP DATABASE IF EXISTS $1 WITH (FORCE)" -c "CREATE DATABASE $1"
}

echo "== generating $jobs jobs of 5 tasks on the server"
fresh_database bench_team
"$generate" "$(direct bench_team)" "$jobs" 5
fresh_database bench_team_small
"$generate" "$(direct bench_team_small)" "$copy_jobs" 5
"$generate" "$work/source_$copy_jobs.bjd" "$copy_jobs" 5
"$generate" "$work/source_200.bjd" 200 5
"$generate" "$work/source_$jobs.bjd" "$jobs" 5
# As after any bulk load: otherwise the server's own vacuum of the new rows
# runs in the middle of the measurements.
psql -q -d bench_team -c "VACUUM ANALYZE"
psql -q -d bench_team_small -c "VACUUM ANALYZE"

echo "== the listing queries on the server (EXPLAIN ANALYZE; plans in $work/plans.txt, kept below)"
for query in qryGetJobTree qryGetJobs qryGetJobPeople qryExportJobs; do
  sql=$(psql -d bench_team -Atc "SELECT \"Sql\" FROM brennock.\"StoredQueries\" WHERE \"Name\" = '$query'")
  {
    echo "-- $query"
    psql -d bench_team -Atc "SET search_path = brennock; EXPLAIN (ANALYZE, BUFFERS) $sql"
  } >> "$work/plans.txt"
  ms=$(grep -A1000 -- "-- $query" "$work/plans.txt" | grep -m1 'Execution Time' | sed 's/.*: //')
  echo "$query: execution $ms"
done

# The proxy at a delay; $proxy_port is where it listens.
start_proxy() {
  coproc PROXY { exec "$proxy" "$PGHOST" "$PGPORT" "$1"; }
  proxy_pid=$PROXY_PID
  read -r address <&"${PROXY[0]}"
  proxy_port=${address#*:}
}
stop_proxy() {
  kill "$proxy_pid"
  wait "$proxy_pid" 2>/dev/null || true
  proxy_pid=""
}
turns() {
  kill -USR1 "$proxy_pid"
  read -r line <&"${PROXY[0]}"
  for field in $line; do
    if [ "${field%%=*}" = turns ]; then echo "${field#*=}"; fi
  done
}
through() { echo "postgresql://127.0.0.1:$proxy_port/$1"; }

declare -A table
# Runs a companion command through the proxy: time, peak memory, round trips.
measure_cli() {
  local label=$1 key=$2
  shift 2
  kill -USR2 "$proxy_pid"
  local status=0
  /usr/bin/time -q -f '%e %M' -o "$work/time" "$@" > "$work/out" 2> "$work/err" || status=$?
  local rt
  rt=$(turns)
  read -r seconds kb < "$work/time"
  local mb
  mb=$(awk -v k="$kb" 'BEGIN { printf "%.0f", k / 1024 }')
  local note=""
  # db check exits 1 when it lists problems: the generated jobs keep made-up CLIs.
  [ "$status" -gt 1 ] && note=" (exit $status: $(head -c 200 "$work/err" | tr '\n' ' '))"
  echo "$label: ${seconds} s, peak ${mb} MB, $rt round trips$note"
  table[$key]="${seconds} s, ${mb} MB, ${rt} RT$note"
}

for d in $delays; do
  label="+$d ms"
  [ "$d" = 0 ] && label="local"
  echo "== $label each way"
  while IFS=$'\t' read -r op seconds rt counted notes; do
    echo "$op: $seconds s, $rt round trips (the connection counts $counted); $notes"
    table[$op,$d]="$seconds s, $rt RT"
  done < <("$operations" "$(direct bench_team)" "$d" "$runs")

  start_proxy "$d"
  measure_cli "db export plain" "export,$d" "$cli" db export "$(through bench_team)"
  grep -c '^Job [0-9]' "$work/out" | sed 's/^/  jobs exported: /'
  measure_cli "db check" "check,$d" "$cli" db check "$(through bench_team)"
  tail -n 1 "$work/out" | sed 's/^/  /'

  if [ "$d" = 0 ]; then
    source=bench_team; n=$jobs
  else
    source=bench_team_small; n=$copy_jobs
  fi
  rm -f "$work/copy.bjd"
  measure_cli "db copy server -> file, $n jobs" "copy_out,$d" "$cli" db copy "$(through $source)" "$work/copy.bjd"
  table[copy_out,$d]="${table[copy_out,$d]} ($n jobs)"

  for n in $( [ "$d" = 0 ] && echo "$copy_jobs $jobs" || { [ "$d" = 20 ] && echo 200 || echo "$copy_jobs"; } ); do
    fresh_database bench_copy_target
    "$cli" db init "$(direct bench_copy_target)" > /dev/null
    measure_cli "db copy file -> server, $n jobs" "copy_in_$n,$d" "$cli" db copy "$work/source_$n.bjd" "$(through bench_copy_target)"
    table[copy_in,$d]="${table[copy_in,$d]:+${table[copy_in,$d]}; }${table[copy_in_$n,$d]} ($n jobs)"
  done
  stop_proxy
done

echo
echo "== summary: 100,000 jobs x 5 tasks unless said (RT: round trips)"
header="| operation |"
rule="|---|"
for d in $delays; do
  [ "$d" = 0 ] && header+=" local |" || header+=" +$d ms |"
  rule+="---|"
done
echo "$header"
echo "$rule"
row() {
  local name=$1 key=$2 line="| $1 |"
  for d in $delays; do line+=" ${table[$key,$d]:-} |"; done
  echo "$line"
}
row "All Jobs in the window" all_jobs
row "find box, one keystroke" find_keystroke
row "open one 24-task job" open_24_tasks
row "save one 24-task job" save_24_tasks
row "db export plain" export
row "db check" check
row "db copy server -> file" copy_out
row "db copy file -> server" copy_in
echo
echo "== plans"
cat "$work/plans.txt"
