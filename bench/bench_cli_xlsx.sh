#!/usr/bin/env bash
# brennock-cli db export --xlsx of 10,000 and of 100,000 jobs with 5 tasks each:
# wall time and peak resident memory (GNU time) of each, and whether the
# workbook holds every job and task. Beside each, db export --csv of the same
# job database: what reading the jobs takes (SQLite's page cache grows with
# the file), so that the difference is what the workbook itself takes. The
# workbook is streamed to the file a row at a time, so that share must stay
# flat: the targets are at most 10 MB above the CSV export at either size,
# and at most 5 MB more at 100,000 jobs than at 10,000; at most 100 MB in all
# and 60 s at 100,000 jobs (most of the time goes into compressing the
# workbook and writing its numbers out as text).
#
#   bash bench/bench_cli_xlsx.sh [BUILD_DIR]     (default build-bench)
#
# Exits 1 when a target is missed. The job databases and workbooks are
# generated afresh and thrown away afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
cli=$build/bin/brennock-cli
generate=$build/bin/generate_job_database
for program in "$cli" "$generate"; do
  [ -x "$program" ] || { echo "no $program (build $build first)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "GNU time is needed (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rows of the Jobs and Tasks sheets, headings left out.
rows() {
  python3 - "$1" <<'PY'
import re, sys, zipfile
book = zipfile.ZipFile(sys.argv[1])
for sheet in ("xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"):
    count = 0
    tail = b""
    with book.open(sheet) as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            data = tail + block
            count += data.count(b"<row ")
            tail = data[-4:]
            count -= tail.count(b"<row ")
    print(count - 1, end=" ")
PY
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

status=0
declare -A share
for jobs in 10000 100000; do
  "$generate" "$work/jobs$jobs.bjd" "$jobs" 5
  /usr/bin/time -f '%e %M' -o "$work/time" "$cli" db export "$work/jobs$jobs.bjd" --csv >/dev/null
  read -r csvSeconds csvKb < "$work/time"
  /usr/bin/time -f '%e %M' -o "$work/time" "$cli" db export "$work/jobs$jobs.bjd" --xlsx "$work/jobs$jobs.xlsx" >/dev/null
  read -r seconds kb < "$work/time"
  read -r jobRows taskRows <<< "$(rows "$work/jobs$jobs.xlsx")"
  if [ "$jobRows" -ne "$jobs" ] || [ "$taskRows" -ne $((jobs * 5)) ]; then
    echo "db export --xlsx of $jobs jobs gave $jobRows jobs and $taskRows tasks" >&2
    exit 2
  fi
  size=$(du -m "$work/jobs$jobs.xlsx" | cut -f1)
  share[$jobs]=$((kb - csvKb))
  echo "brennock-cli db export --xlsx, $jobs jobs x 5 tasks: ${seconds} s, peak $(mb "$kb") MB" \
       "(--csv: ${csvSeconds} s, peak $(mb "$csvKb") MB; the workbook's share $(mb "${share[$jobs]}") MB)," \
       "workbook ${size} MB"
  if awk -v k="${share[$jobs]}" 'BEGIN { exit !(k > 10 * 1024) }'; then
    echo "MISSED: the workbook takes more than 10 MB above the CSV export at $jobs jobs" >&2
    status=1
  fi
  rm -f "$work/jobs$jobs.bjd" "$work/jobs$jobs.xlsx"
done

if awk -v a="${share[10000]}" -v b="${share[100000]}" 'BEGIN { exit !(b - a > 5 * 1024) }'; then
  echo "MISSED: the workbook's share grows by more than 5 MB from 10,000 to 100,000 jobs" >&2
  status=1
fi
if awk -v k="$kb" 'BEGIN { exit !(k > 100 * 1024) }'; then
  echo "MISSED: more than 100 MB at 100,000 jobs" >&2
  status=1
fi
if awk -v s="$seconds" 'BEGIN { exit !(s > 60) }'; then
  echo "MISSED: more than 60 s at 100,000 jobs" >&2
  status=1
fi
exit $status
