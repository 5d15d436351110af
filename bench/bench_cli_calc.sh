#!/usr/bin/env bash
# brennock-cli calc on 100,000 and on 1,000,000 task rows: wall time and peak
# resident memory of each (GNU time), against the targets: at most 64 MB for
# the million rows, and at most 12 times the time of the hundred thousand.
#
#   bash bench/bench_cli_calc.sh [BRENNOCK_CLI]     (default build-bench/bin/brennock-cli)
#
# Exits 1 when a target is missed. The task files are generated afresh in a
# temporary folder (about 6 and 60 MB) and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

cli=${1:-build-bench/bin/brennock-cli}
[ -x "$cli" ] || { echo "no brennock-cli at $cli (build build-bench first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rows that vary in every column the calculation reads, so that every branch
# of the multipliers and every record of the frequency table is met.
tasks() {
  awk -v n="$1" 'BEGIN {
    print "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,Freq,Duration,Coupling,DestControl"
    split("Good Fair Poor", coupling, " ")
    for (i = 0; i < n; i++)
      printf "Task %d,%d,%d,%.1f,%d,%d,%d,%d,%d,%d,%.1f,%.1f,%s,%d\n", i, (i % 3 ? 51 : 23),
        30 + i % 20, 20 + (i % 100) / 10, 5 + i % 25, 10 + i % 20, i % 75, 20 + i % 60,
        i % 140, (i * 7) % 140, 0.1 + (i % 160) / 10, 0.5 + (i % 9), coupling[1 + i % 3], -(i % 2)
  }'
}

measure() {  # file -> "seconds kilobytes"
  /usr/bin/time -f '%e %M' -o "$work/time" "$cli" calc "$1" > "$work/out"
  local lines
  lines=$(wc -l < "$work/out")
  [ "$lines" -eq "$(wc -l < "$1")" ] || { echo "calc wrote $lines lines for $1" >&2; exit 2; }
  cat "$work/time"
}

tasks 100000 > "$work/100k.csv"
tasks 1000000 > "$work/1m.csv"
read -r t1 m1 < <(measure "$work/100k.csv")
read -r t2 m2 < <(measure "$work/1m.csv")

ratio=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')
mb1=$(awk -v k="$m1" 'BEGIN { printf "%.1f", k / 1024 }')
mb2=$(awk -v k="$m2" 'BEGIN { printf "%.1f", k / 1024 }')
echo "brennock-cli calc, 100,000 rows:   ${t1} s, peak ${mb1} MB"
echo "brennock-cli calc, 1,000,000 rows: ${t2} s, peak ${mb2} MB (${ratio} times the time of 100,000)"

status=0
if awk -v m="$m2" 'BEGIN { exit !(m > 64 * 1024) }'; then
  echo "MISSED: more than 64 MB for 1,000,000 rows" >&2
  status=1
fi
if awk -v r="$ratio" 'BEGIN { exit !(r > 12) }'; then
  echo "MISSED: more than 12 times the time of 100,000 rows" >&2
  status=1
fi
exit $status
