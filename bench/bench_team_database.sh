#!/usr/bin/env bash
# The team database over a network: what an analyst and the companion wait
# for on a job database of 100,000 jobs of 5 tasks (and the window's figures
# at 1,000,000 too), on a server on this machine (local) and through a link
# that adds 1 ms (a LAN) and 20 ms (a VPN) each way, with the round trips each
# takes and the memory; the window's figures on a file as well.
#
#   bash bench/bench_team_database.sh [BUILD_DIR]      (default build-bench)
#
# Environment:
#   JOBS        jobs of the job databases (100000)
#   BIG_JOBS    jobs of the large ones, for the window's figures (1000000;
#               0 leaves them out)
#   DELAYS      the links, in ms each way ("0 1 20")
#   BIG_DELAYS  the links the large server is measured through ("0 20")
#   RUNS        runs of each window operation, of which the median is given (5)
#   PARTS       what to measure ("plans window cli copyin"):
#                 plans   EXPLAIN ANALYZE of qryGetJobTree and every listing
#                         query (and of the page queries at BIG_JOBS)
#                 window  bench/team_operations at each delay: All Jobs to the
#                         first screen (and the window's growth), the next
#                         page, the find box, a heading clicked, save and open
#                         of a job of 24 tasks; on the files too
#                 cli     db export, db check, db copy server -> file (and
#                         again into the same file: it skips them)
#                 copyin  db copy file -> server, and again into the same target
#                 copyjoin  the same into a target whose qryCopyJobs finds
#                         each link's new task by a join rather than by a
#                         subquery for each link (the lines "... joined"), to
#                         show what that change of the catalogue's text gives
#   LIMIT       seconds a companion command may take before it is stopped
#               and said so (900)
#
# One figure alone, by hand, inside `pg_virtualenv -t` (the generator makes a
# job database once; every delay reuses it):
#   build-bench/bin/generate_job_database postgresql://$PGHOST:$PGPORT/jobs 100000 5
#   build-bench/bin/generate_job_database jobs.bjd 1000000 5
#   build-bench/bin/team_operations postgresql://$PGHOST:$PGPORT/jobs 20 5
#   build-bench/bin/team_operations jobs.bjd 0 5
#   build-bench/bin/delay_proxy $PGHOST $PGPORT 20   (then point brennock-cli
#                                                  at the 127.0.0.1:PORT it says)
#
# The link is bench/delay_proxy (or, for the window's operations, the same
# relay inside team_operations), on 127.0.0.1. Round trips are its turns: a
# burst of requests from the program that follows an answer of the server
# (tcp_relay.h). The server is a throw-away cluster (pg_virtualenv -t; the
# script starts one when it is not inside one), dropped at the end.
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
big=${BIG_JOBS:-1000000}
delays=${DELAYS:-0 1 20}
big_delays=${BIG_DELAYS:-0 20}
runs=${RUNS:-5}
parts=${PARTS:-plans window cli copyin}
limit=${LIMIT:-900}
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
proxy_pid=""
cleanup() {
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

has() { case " $parts " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
direct() { echo "postgresql://$PGHOST:$PGPORT/$1"; }
fresh_database() {
  psql -q -c "DROP DATABASE IF EXISTS $1 WITH (FORCE)" -c "CREATE DATABASE $1"
}
timed() {  # LABEL COMMAND...: runs it, saying how long it took
  local label=$1 start=$SECONDS
  shift
  "$@"
  echo "  $label: $((SECONDS - start)) s"
}
# As after any bulk load: otherwise the server's own vacuum of the new rows
# runs in the middle of the measurements.
server_jobs() {  # DATABASE JOBS
  fresh_database "$1"
  timed "generated $2 jobs on the server" "$generate" "$(direct "$1")" "$2" 5
  psql -q -d "$1" -c "VACUUM ANALYZE"
}

echo "== generating the job databases (once; every delay reuses them)"
server_jobs bench_team "$jobs"
timed "generated $jobs jobs in a file" "$generate" "$work/source_$jobs.bjd" "$jobs" 5
if [ "$big" -gt 0 ]; then
  if has window || has plans; then server_jobs bench_big "$big"; fi
  # The window is measured on the files locally only.
  if has window && [[ " $delays " == *" 0 "* ]]; then timed "generated $big jobs in a file" "$generate" "$work/big.bjd" "$big" 5; fi
fi

# EXPLAIN ANALYZE of a stored query with its parameters given, as the
# program runs it (a prepared statement); the time of its first run, and of
# its seventh (a prepared statement may settle on a generic plan after five
# runs, one for any values of its parameters).
plan() {  # DATABASE QUERY LABEL ARGUMENTS
  local db=$1 query=$2 label=$3 arguments=$4
  local sql execute
  sql=$(psql -d "$db" -Atc "SELECT \"Sql\" FROM brennock.\"StoredQueries\" WHERE \"Name\" = '$query'")
  [ -n "$sql" ] || { echo "$label: no stored query $query"; return; }
  execute="EXECUTE q${arguments:+($arguments)}"
  {
    echo "-- $label, $db"
    psql -d "$db" -Atq -c "SET search_path = brennock" -c "PREPARE q AS $sql" \
      -c "EXPLAIN (ANALYZE, BUFFERS) $execute"
  } > "$work/plan"
  cat "$work/plan" >> "$work/plans.txt"
  local chosen generic
  chosen=$(grep -m1 'Execution Time' "$work/plan" | sed 's/.*: //')
  local again=()
  for _ in 1 2 3 4 5 6; do again+=(-c "$execute"); done
  psql -d "$db" -Atq -c "SET search_path = brennock" -c "PREPARE q AS $sql" -c '\o /dev/null' "${again[@]}" \
    -c '\o' -c "EXPLAIN (ANALYZE) $execute" \
    -c "SELECT 'plans: ' || generic_plans || ' generic' FROM pg_prepared_statements WHERE name = 'q'" > "$work/plan7"
  generic=$(grep -m1 'Execution Time' "$work/plan7" | sed 's/.*: //')
  grep -q '^plans: [1-9]' "$work/plan7" && generic+=", a generic plan"
  echo "$label: $chosen (the seventh run $generic)"
  plans_table+="| $label | $db | $chosen | $generic |"$'\n'
}
plans_table=""
listing_plans() {  # DATABASE JOBS
  local db=$1 n=$2 deep=$(($2 / 2))
  plan "$db" qryCountJobs "qryCountJobs" ""
  plan "$db" qryGetJobPage "qryGetJobPage, first page" "0, 100"
  plan "$db" qryGetJobPage "qryGetJobPage, page at $deep" "$deep, 100"
  plan "$db" qryGetJobPageAfter "qryGetJobPageAfter, after Job 2500" "'Job 2500', $n, 100"
  plan "$db" qryGetJobPageSorted "qryGetJobPageSorted by CLI, first page" "5, 1, 0, 100"
  plan "$db" qryGetJobPageSorted "qryGetJobPageSorted by CLI, page at $deep" "5, 1, $deep, 100"
  plan "$db" qryGetJobPageSorted "qryGetJobPageSorted by date, first page" "2, 0, 0, 100"
  plan "$db" qryGetFoundJobPage "qryGetFoundJobPage, found nowhere" "'zq 9x', 0, 0, 0, 100"
  plan "$db" qryGetFoundJobPage "qryGetFoundJobPage, \"J\" (every job)" "'J', 0, 0, 0, 100"
  plan "$db" qryGetFoundJobPage "qryGetFoundJobPage, \"Job 4711\"" "'Job 4711', 0, 0, 0, 100"
}
if has plans; then
  echo "== the listing queries on the server (EXPLAIN ANALYZE; plans kept below)"
  plan bench_team qryGetJobTree "qryGetJobTree" ""
  plan bench_team qryGetJobs "qryGetJobs" ""
  plan bench_team qryGetJobPeople "qryGetJobPeople" ""
  plan bench_team qryExportJobs "qryExportJobs" ""
  plan bench_team qryGetWholeJob "qryGetWholeJob" "4711"
  # Where the job database keeps revisions.
  plan bench_team qryGetLatestJobTree "qryGetLatestJobTree" ""
  plan bench_team qryGetAllRevisions "qryGetAllRevisions" ""
  plan bench_team qryGetJobHistory "qryGetJobHistory" "4711"
  listing_plans bench_team "$jobs"
  [ "$big" -gt 0 ] && listing_plans bench_big "$big"
fi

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
  /usr/bin/time -q -f '%e %M' -o "$work/time" timeout "$limit" "$@" > "$work/out" 2> "$work/err" || status=$?
  local rt
  rt=$(turns)
  read -r seconds kb < <(tail -n 1 "$work/time")
  local mb
  mb=$(awk -v k="$kb" 'BEGIN { printf "%.0f", k / 1024 }')
  local note=""
  # db check exits 1 when it lists problems: the generated jobs keep made-up CLIs.
  if [ "$status" = 124 ]; then
    note=" (stopped after $limit s)"
  elif [ "$status" -gt 1 ]; then
    note=" (exit $status: $(head -c 200 "$work/err" | tr '\n' ' '))"
  fi
  echo "$label: ${seconds} s, peak ${mb} MB, $rt round trips$note"
  table[$key]="${seconds} s, ${mb} MB, ${rt} RT$note"
}
# The window's operations on DATABASE (a server's name, or a file) at a delay,
# into the table under PREFIX.
window() {  # PREFIX DATABASE DELAY
  local prefix=$1 target=$2 d=$3
  echo "-- the window on $target"
  while IFS=$'\t' read -r op seconds rt counted notes; do
    echo "$op: $seconds s, $rt round trips (the connection counts $counted); $notes"
    case $op in
      all_jobs_first) table[$prefix$op,$d]="$seconds s, $rt RT, +${notes##*grew by }" ;;
      find_typing) table[$prefix$op,$d]="$seconds s (slowest ${notes##*slowest }), $rt RT" ;;
      *) table[$prefix$op,$d]="$seconds s, $rt RT" ;;
    esac
  done < <("$operations" "$target" "$d" "$runs" 2> "$work/window.err" || {
    echo "team_operations failed: $(tail -n 3 "$work/window.err")" >&2
  })
}

for d in $delays; do
  label="+$d ms"
  [ "$d" = 0 ] && label="local"
  echo "== $label each way"
  if has window; then
    window "" "$(direct bench_team)" "$d"
    if [ "$big" -gt 0 ] && [[ " $big_delays " == *" $d "* ]]; then
      window "big_" "$(direct bench_big)" "$d"
    fi
    if [ "$d" = 0 ]; then
      window "file_" "$work/source_$jobs.bjd" 0
      [ "$big" -gt 0 ] && window "bigfile_" "$work/big.bjd" 0
    fi
  fi

  if has cli || has copyin || has copyjoin; then
    start_proxy "$d"
  fi
  if has cli; then
    measure_cli "db export plain" "export,$d" "$cli" db export "$(through bench_team)"
    grep -c '^Job [0-9]' "$work/out" | sed 's/^/  jobs exported: /'
    measure_cli "db check" "check,$d" "$cli" db check "$(through bench_team)"
    tail -n 1 "$work/out" | sed 's/^/  /'

    rm -f "$work/copy.bjd"
    measure_cli "db copy server -> file" "copy_out,$d" "$cli" db copy "$(through bench_team)" "$work/copy.bjd"
    tail -n 1 "$work/out" | sed 's/^/  /'
    measure_cli "db copy server -> file again" "copy_out_again,$d" "$cli" db copy "$(through bench_team)" "$work/copy.bjd"
    tail -n 1 "$work/out" | sed 's/^/  /'
  fi

  if has copyin; then
    fresh_database bench_copy_target
    "$cli" db init "$(direct bench_copy_target)" > /dev/null
    measure_cli "db copy file -> server" "copy_in,$d" "$cli" db copy "$work/source_$jobs.bjd" "$(through bench_copy_target)"
    tail -n 1 "$work/out" | sed 's/^/  /'
    measure_cli "db copy file -> server again" "copy_in_again,$d" "$cli" db copy "$work/source_$jobs.bjd" "$(through bench_copy_target)"
    tail -n 1 "$work/out" | sed 's/^/  /'
    psql -d bench_copy_target -Atc 'SELECT count(*) || '"' jobs in the target'"' FROM brennock."Jobs"' | sed 's/^/  /'
  fi
  if has copyjoin; then
      fresh_database bench_copy_target
      "$cli" db init "$(direct bench_copy_target)" > /dev/null
      psql -q -d bench_copy_target -f - <<'SQL'
UPDATE brennock."StoredQueries" SET "Sql" = replace(replace(replace("Sql",
$old$coalesce((l.task->>'TaskID')::integer,
         (SELECT a."ID" FROM added AS a WHERE a.task->>'Key' = l.task->>'Key'))
  FROM link AS l ORDER BY$old$,
$new$coalesce((l.task->>'TaskID')::integer, a."ID")
  FROM link AS l LEFT JOIN added AS a ON a.key = l.key ORDER BY$new$),
$old$t.value AS task
$old$, $new$t.value AS task, t.value->>'Key' AS key
$new$),
$old$SELECT (task->>'Key')::integer AS "Key"$old$, $new$SELECT key::integer AS "Key"$new$)
WHERE "Name" = 'qryCopyJobs';
SQL
      psql -d bench_copy_target -Atc "SELECT CASE WHEN \"Sql\" LIKE '%a.key = l.key%' THEN '  qryCopyJobs joined' ELSE '  qryCopyJobs NOT changed' END FROM brennock.\"StoredQueries\" WHERE \"Name\" = 'qryCopyJobs'"
      measure_cli "db copy file -> server, qryCopyJobs joined" "copy_in_join,$d" "$cli" db copy "$work/source_$jobs.bjd" "$(through bench_copy_target)"
      tail -n 1 "$work/out" | sed 's/^/  /'
      measure_cli "db copy file -> server again, joined" "copy_in_join_again,$d" "$cli" db copy "$work/source_$jobs.bjd" "$(through bench_copy_target)"
      tail -n 1 "$work/out" | sed 's/^/  /'
      psql -d bench_copy_target -Atc 'SELECT count(*) || '"' jobs in the target'"' FROM brennock."Jobs"' | sed 's/^/  /'
  fi
  [ -n "$proxy_pid" ] && stop_proxy
done

echo
echo "== summary: $jobs jobs x 5 tasks unless said (RT: round trips, MB: peak memory of the"
echo "   command, +MB: what the window grew by)"
header="| operation |"
rule="|---|"
for d in $delays; do
  [ "$d" = 0 ] && header+=" local |" || header+=" +$d ms |"
  rule+="---|"
done
echo "$header"
echo "$rule"
row() {
  local name=$1 key=$2 line="| $1 |" any=""
  for d in $delays; do
    line+=" ${table[$key,$d]:-} |"
    any+=${table[$key,$d]:-}
  done
  [ -n "$any" ] && echo "$line"
  return 0
}
row "All Jobs, first screen (server)" all_jobs_first
row "All Jobs, read again (server)" all_jobs
row "All Jobs, next page scrolling (server)" next_page
row "All Jobs, first screen, $big jobs (server)" big_all_jobs_first
row "All Jobs, read again, $big jobs (server)" big_all_jobs
row "All Jobs, first screen (file)" file_all_jobs_first
row "All Jobs, first screen, $big jobs (file)" bigfile_all_jobs_first
row "find box, one keystroke, found nowhere (server)" find_keystroke
row "find box, typing \"Job 4711\" (server)" find_typing
row "find box, one keystroke, $big jobs (server)" big_find_keystroke
row "find box, typing, $big jobs (server)" big_find_typing
row "find box, one keystroke (file)" file_find_keystroke
row "find box, one keystroke, $big jobs (file)" bigfile_find_keystroke
row "find box, typing, $big jobs (file)" bigfile_find_typing
row "heading clicked (server)" sort_by_column
row "heading clicked, $big jobs (server)" big_sort_by_column
row "heading clicked, $big jobs (file)" bigfile_sort_by_column
row "open one 24-task job" open_24_tasks
row "save one 24-task job" save_24_tasks
row "db export plain" export
row "db check" check
row "db copy server -> file" copy_out
row "db copy server -> file, again (skips)" copy_out_again
row "db copy file -> server" copy_in
row "db copy file -> server, again (skips)" copy_in_again
row "db copy file -> server, qryCopyJobs joined" copy_in_join
row "db copy file -> server, joined, again (skips)" copy_in_join_again
if [ -n "$plans_table" ]; then
  echo
  echo "| query (EXPLAIN ANALYZE) | database | execution | the seventh run |"
  echo "|---|---|---|---|"
  printf '%s' "$plans_table"
  echo
  echo "== plans"
  cat "$work/plans.txt"
fi
