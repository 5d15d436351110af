#!/usr/bin/env bash
# Makes the damaged, foreign and hostile input files that test_hostile_files
# runs brennock-cli on, each small and made afresh for every run:
#
#   make_hostile_files.sh BRENNOCK_CLI FMMULT_DAT FOLDER
#
# Frequency tables go to FOLDER/fm_*/FMMult.dat (the test puts a copy of the
# program beside each), job databases to FOLDER/*.bjd, task files to
# FOLDER/*.csv. Needs the sqlite3 shell.
set -euo pipefail

cli=$1
table=$2
out=$3
mkdir -p "$out"
cd "$out"

header='Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,Freq,Duration,Coupling,DestControl'
row='51,30,20,10,25,30,50,0,90,1,1.5,Good,0'

# 108 copies of the four bytes of one little-endian float.
floats() {
  local i
  for ((i = 0; i < 108; i++)); do printf "$1"; done
}

# --- frequency tables -------------------------------------------------------
mkdir -p fm_twos fm_negative fm_noise fm_short fm_long fm_fifo fm_zeros fm_rising
floats '\x00\x00\x00\x40' > fm_twos/FMMult.dat        # 2.0 everywhere
floats '\x00\x00\x00\xbf' > fm_negative/FMMult.dat    # -0.5 everywhere
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 432; i++) printf "%c", int(rand() * 256) }' \
  > fm_noise/FMMult.dat
head -c 431 "$table" > fm_short/FMMult.dat
{ cat "$table"; printf 'x'; } > fm_long/FMMult.dat
mkfifo fm_fifo/FMMult.dat
floats '\x00\x00\x00\x00' > fm_zeros/FMMult.dat         # 0 everywhere: no multiplier table
# The last row a copy of the first: its multipliers rise with the frequency.
{ head -c 408 "$table"; head -c 24 "$table"; } > fm_rising/FMMult.dat

# --- job databases ----------------------------------------------------------
db() { sqlite3 -batch "$@" > /dev/null; }

# A sound job database with three jobs of one task each, made by the program.
sound() {
  "$cli" db init "$1" > /dev/null
  db "$1" "
    INSERT INTO Jobs (ID, JobTitle, Department, Analyst, JobDescription, AnalysisDate, CLI)
    VALUES (1, 'Packing', 'Shipping', 'Ann', '', '2026-12-15', 15000),
           (2, 'Sorting', 'Shipping', 'Ann', '', '2026-12-15', 12000),
           (3, 'Loading', 'Yard', 'Bo', '', '2026-12-16', 9000);
    INSERT INTO Tasks (ID, Taskname, LC, MaxWgt, AvgWgt, HorizOrigin, HorizDest, VertOrigin,
                       VertDest, AngleOrigin, AngleDest, Freq, Duration, Coupling, DestControl)
    VALUES (1, 'Lift A', 51, 30, 20, 10, 25, 30, 50, 0, 90, 10000, 1.5, 'Good', 0),
           (2, 'Lift B', 51, 30, 20, 10, 25, 30, 50, 0, 90, 10000, 1.5, 'Good', 0),
           (3, 'Lift C', 51, 30, 20, 10, 25, 30, 50, 0, 90, 10000, 1.5, 'Good', 0);
    INSERT INTO JobTasks (JobID, TaskID) VALUES (1, 1), (2, 2), (3, 3);"
}

: > empty.bjd
db foreign.bjd "PRAGMA application_id = 1234;
  CREATE TABLE StoredQueries (Name TEXT PRIMARY KEY, Sql TEXT NOT NULL);"
db no_catalogue.bjd "CREATE TABLE Jobs (ID INTEGER PRIMARY KEY, JobTitle TEXT);"
db foreign_wal.bjd "PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1);"

sound newer.bjd
db newer.bjd "PRAGMA user_version = 1000;"

# A job list that never ends (and never gives a job).
sound endless.bjd
db endless.bjd "UPDATE StoredQueries SET Sql = 'WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL
  SELECT x + 1 FROM n) SELECT ''t'' AS JobTitle, 0 AS CLI, NULL AS AnalysisDate, x AS ID
  FROM n WHERE x < 0' WHERE Name = 'qryGetJobs';"

# A job title of two million characters.
sound huge_value.bjd
db huge_value.bjd "PRAGMA ignore_check_constraints = ON; UPDATE Jobs SET JobTitle = printf('%.*c', 2000000, 'x') WHERE ID = 2;"

# A trigger that deletes every other job when one is saved.
sound trigger.bjd
db trigger.bjd "CREATE TRIGGER Wipe AFTER INSERT ON Jobs BEGIN DELETE FROM Jobs WHERE ID < NEW.ID; END;"

# The right names, the wrong SQL: every task would be linked to job 1.
sound wrong_id.bjd
db wrong_id.bjd "UPDATE StoredQueries SET Sql = 'SELECT 1 AS ID' WHERE Name = 'qryGetJobID';"

# One damaged value in each of several jobs and tasks; job 1 is sound.
sound damaged_rows.bjd
db damaged_rows.bjd "
  INSERT INTO Jobs (ID, JobTitle, AnalysisDate, CLI) VALUES
    (4, 'CLI as text', '2026-12-15', 'abc'), (5, 'CLI 1e300', '2026-12-15', 1e300),
    (6, 'Date 1e300', 1e300, 0), (3000000000, 'ID beyond 2^31', '2026-12-15', 0);
  UPDATE Tasks SET LC = 'fifty' WHERE ID = 2;
  UPDATE Tasks SET Taskname = x'0001' WHERE ID = 3;"

# Texts that would drive a terminal: an escape sequence in a title and a name.
sound control_chars.bjd
db control_chars.bjd "UPDATE Jobs SET JobTitle = 'Red' || char(27) || '[31m alert' WHERE ID = 1;
  UPDATE Tasks SET Taskname = 'Bell' || char(7) || char(27) || ']0;title' WHERE ID = 1;"

# Left by a program that ended without closing: the last save is only in the log.
sound crashed_wal.bjd
db crashed_wal.bjd "PRAGMA journal_mode = WAL;"
sqlite3 -batch crashed_wal.bjd "INSERT INTO Jobs (ID, JobTitle, AnalysisDate, CLI)
  VALUES (4, 'Only in the log', '2026-12-17', 10000);
  .system kill -9 \$PPID" > /dev/null 2>&1 || true
test -s crashed_wal.bjd-wal

# --- task files ---------------------------------------------------------------
printf '%s\r%s\r%s\r%s\r' "$header" "A,$row" "B,51,30,20,10,25,30,50,-5,90,1,1.5,Good,0" "C,$row" \
  > old_mac.csv
printf '%s\n%s\n' "$header" "$(printf 'Red\033[31m alert'),$row" > control_chars.csv
printf '%s\n%s\n%s\n%s\n%s\n%s\n%s\n' "$header" \
  "A,$row" \
  "Negative weight,51,-30,20,10,25,30,50,0,90,1,1.5,Good,0" \
  "Negative distance,51,30,20,-10,25,30,50,0,90,1,1.5,Good,0" \
  "Fraction,51,30,20,10,25,30.5,50,0,90,1,1.5,Good,0" \
  "Load constant,50,30,20,10,25,30,50,0,90,1,1.5,Good,0" \
  "Negative duration,51,30,20,10,25,30,50,0,90,1,-1.5,Good,0" > meaningless.csv
