#!/usr/bin/env bash
# Tries the steps of docs/team-database.md on a throw-away cluster of its own
# (pg_createcluster under a temporary folder, dropped at the end), as root,
# with the programs of a build: bash scripts/try-team-database-guide.sh [BUILD_DIR]
# Everything stays on this machine (127.0.0.1 and 127.0.0.2).
# Substitutions: /etc/postgresql/15/main -> $CONF, cluster 15/main -> 15/teamguide,
# office network 192.168.1.0/24 -> 127.0.0.2/32 (the server listens on it too),
# dbserver.example.lan is reached at 127.0.0.2 through hostaddr=,
# ~ of the analysts -> $T/<name>, /root/.pgpass -> $T/root-pgpass,
# /var/backups/brennock -> $T/backups.
set -euo pipefail
T=$(mktemp -d /tmp/team-guide.XXXXXX)
BIN=$(cd "${1:-build-dev}" && pwd)/bin
export PG_CLUSTER_CONF_ROOT=$T/etc
export PGPORT=${TRY_PORT:-5497}
CONF=$PG_CLUSTER_CONF_ROOT/15/teamguide
step() { echo; echo "=== $*"; }
cleanup() {
  pg_ctlcluster 15 teamguide stop -m fast 2>/dev/null || true
  pg_dropcluster 15 teamguide 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT
chmod 755 $T
step "1. PostgreSQL (pg_createcluster in place of the package's 15/main)"
pg_createcluster 15 teamguide -d $T/data -l $T/postgresql.log -p $PGPORT --start >/dev/null
pg_lsclusters | grep teamguide
grep -n "include_dir" $CONF/postgresql.conf
ls $CONF/conf.d
grep -v '^#' $CONF/pg_hba.conf | grep -v '^$'

step "2. Roles and the database"
runuser -u postgres -- psql -v ON_ERROR_STOP=1 -q <<SQL
CREATE ROLE brennock_schema NOLOGIN;
CREATE ROLE brennock_owner LOGIN;
ALTER ROLE brennock_owner PASSWORD 'owner-pw';
CREATE ROLE brennock_analysts NOLOGIN;
CREATE DATABASE jobs OWNER brennock_owner;
REVOKE ALL ON DATABASE jobs FROM PUBLIC;
SQL
echo "(\\password brennock_owner was typed as ALTER ROLE ... PASSWORD: no terminal here)"

step "3. TLS"
install -d -m 700 $T/team-ca && cd $T/team-ca
openssl req -new -x509 -days 3650 -nodes -newkey rsa:3072 -subj "/CN=Example Ltd team database CA" -keyout ca.key -out ca.crt 2>/dev/null
openssl req -new -nodes -newkey rsa:3072 -subj "/CN=dbserver.example.lan" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=DNS:dbserver.example.lan,DNS:dbserver\n' > server.ext
openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 825 -extfile server.ext -out server.crt 2>&1 | tail -1
install -o postgres -g postgres -m 644 server.crt $CONF/server.crt
install -o postgres -g postgres -m 600 server.key $CONF/server.key
cd /
cat > $CONF/conf.d/brennock.conf <<CNF
listen_addresses = 'localhost,127.0.0.2'
ssl = on
ssl_cert_file = '$CONF/server.crt'
ssl_key_file = '$CONF/server.key'
ssl_min_protocol_version = 'TLSv1.2'
password_encryption = scram-sha-256
CNF
# A client on this machine always comes from 127.0.0.1, whatever address of
# the loopback it connects to: the office lines stand for 127.0.0.1 here, so
# they go above Debian's own line for it (on the server they go below it).
python3 - "$CONF/pg_hba.conf" <<'PY'
import sys
p = sys.argv[1]
lines = open(p).read().splitlines(keepends=True)
at = next(i for i, l in enumerate(lines) if l.startswith("host "))
office = """# Brennock II: the owner and the analysts, from the office network, over TLS only.
hostssl    jobs  brennock_owner,+brennock_analysts  127.0.0.1/32    scram-sha-256
hostnossl  jobs  all                                0.0.0.0/0       reject
hostnossl  jobs  all                                ::/0            reject
"""
lines.insert(at, office)
open(p, "w").write("".join(lines))
PY
grep -v '^#' $CONF/pg_hba.conf | grep -v '^$' | head -5
pg_ctlcluster 15 teamguide restart
runuser -u postgres -- psql -Atc "SELECT line_number, error FROM pg_hba_file_rules WHERE error IS NOT NULL"
runuser -u postgres -- psql -Atc "SHOW ssl"

step "4. The job database"
mkdir -p $T/owner && install -D -m 644 $T/team-ca/ca.crt $T/owner/.postgresql/root.crt
OWNER_URI="postgresql://brennock_owner@dbserver.example.lan:$PGPORT/jobs?hostaddr=127.0.0.2&sslmode=verify-full"
HOME=$T/owner PGPASSWORD=owner-pw $BIN/brennock-cli db init "$OWNER_URI"
runuser -u postgres -- psql -d jobs -v ON_ERROR_STOP=1 -q <<SQL
REASSIGN OWNED BY brennock_owner TO brennock_schema;
GRANT CONNECT ON DATABASE jobs TO brennock_owner, brennock_analysts;
GRANT USAGE ON SCHEMA brennock TO brennock_owner, brennock_analysts;
GRANT SELECT, INSERT, UPDATE, DELETE ON brennock."StoredQueries" TO brennock_owner;
GRANT SELECT, INSERT, DELETE ON brennock."Jobs", brennock."Tasks", brennock."JobTasks",
    brennock."JobFindings", brennock."TaskNotes", brennock."TaskPhotos", brennock."JobRevisions" TO brennock_owner;
GRANT SELECT ON brennock."StoredQueries" TO brennock_analysts;
GRANT SELECT, INSERT ON brennock."Jobs", brennock."Tasks", brennock."JobTasks",
    brennock."JobFindings", brennock."TaskNotes", brennock."TaskPhotos", brennock."JobRevisions" TO brennock_analysts;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA brennock TO brennock_owner, brennock_analysts;
\dn+ brennock
SQL
HOME=$T/owner PGPASSWORD=owner-pw $BIN/brennock-cli db check "$OWNER_URI" | tail -1
echo "-- the owner cannot drop a table:"
HOME=$T/owner PGPASSWORD=owner-pw psql "$OWNER_URI" -c 'DROP TABLE brennock."Jobs" CASCADE' 2>&1 | tail -1 || true
echo "-- a connection without TLS from the office network is refused:"
PGPASSWORD=owner-pw psql "postgresql://brennock_owner@127.0.0.2:$PGPORT/jobs?sslmode=disable" -c "SELECT 1" 2>&1 | head -3 || true
echo "-- but to another database, Debian's own line lets it in as before:"
PGPASSWORD=owner-pw psql "postgresql://brennock_owner@127.0.0.2:$PGPORT/postgres?sslmode=disable" -Atc "SELECT 'in'" 2>&1 | head -3 || true
echo "-- verify-full with another CA is refused:"
mkdir -p $T/other && (cd $T/other && openssl req -new -x509 -days 30 -nodes -newkey rsa:2048 -subj "/CN=Someone else" -keyout k -out c 2>/dev/null)
HOME=$T/owner PGPASSWORD=owner-pw $BIN/brennock-cli db check "$OWNER_URI&sslrootcert=$T/other/c" 2>&1 | tail -1 || true
echo "-- verify-full with a name the certificate does not bear is refused:"
HOME=$T/owner PGPASSWORD=owner-pw $BIN/brennock-cli db check "postgresql://brennock_owner@127.0.0.2:$PGPORT/jobs?sslmode=verify-full" 2>&1 | tail -1 || true

step "6. Adding an analyst (createuser --pwprompt, answered through a terminal)"
python3 - <<PY
import os, pty, sys, time
pid, fd = pty.fork()
if pid == 0:
    os.execvp("runuser", ["runuser", "-u", "postgres", "--", "createuser", "--login", "--pwprompt", "--role=brennock_analysts", "ann"])
out = b""
for answer in (b"ann-pw\n", b"ann-pw\n"):
    while b":" not in out[-40:]:
        out += os.read(fd, 1024)
    os.write(fd, answer)
    out = b""
    time.sleep(0.2)
try:
    while True:
        os.read(fd, 1024)
except OSError:
    pass
_, status = os.waitpid(pid, 0)
print("createuser exit", os.waitstatus_to_exitcode(status))
PY
runuser -u postgres -- psql -Atc "SELECT rolname, rolcanlogin, pg_has_role('ann', 'brennock_analysts', 'MEMBER') FROM pg_roles WHERE rolname = 'ann'"

step "5. The analyst's computer: root.crt, ~/.pgpass, a service file"
install -D -m 644 $T/team-ca/ca.crt $T/ann/.postgresql/root.crt
printf 'dbserver.example.lan:%s:jobs:ann:%s\n' $PGPORT 'ann-pw' > $T/ann/.pgpass && chmod 600 $T/ann/.pgpass
cat > $T/ann/.pg_service.conf <<SVC
[team]
host=dbserver.example.lan
hostaddr=127.0.0.2
port=$PGPORT
dbname=jobs
user=ann
sslmode=verify-full
SVC
printf 'Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,Freq,Duration,Coupling,DestControl\nLift,51,30,20,10,12,30,50,0,0,2,1,Good,0\n' > $T/ann/lift.csv
HOME=$T/ann $BIN/brennock-cli db import "postgresql://?service=team" $T/ann/lift.csv --title "Saved by Ann"
HOME=$T/ann $BIN/brennock-cli db export "postgresql://?service=team" | head -2
HOME=$T/ann psql "service=team" -Atc "SELECT ssl, version FROM pg_stat_ssl WHERE pid = pg_backend_pid()"
echo "-- Ann cannot delete:"
HOME=$T/ann psql "service=team" -c 'DELETE FROM brennock."Jobs"' 2>&1 | tail -1 || true

step "9. Backups as the owner, and a tried restore"
install -d -m 700 $T/backups
install -m 600 /dev/null $T/root-pgpass
echo "localhost:$PGPORT:jobs:brennock_owner:owner-pw" >> $T/root-pgpass
PGPASSFILE=$T/root-pgpass pg_dump --format=custom --file=$T/backups/jobs-$(date +%a).dump "postgresql://brennock_owner@localhost:$PGPORT/jobs?sslmode=require"
echo "(sslmode=require here only: the office lines stand above Debian's line for 127.0.0.1 in this try)"
ls -l $T/backups/
echo "(the dump stays root's: pg_restore reads it from standard input)"
D=$T/backups/jobs-$(date +%a).dump
runuser -u postgres -- createdb jobs_restore_test
runuser -u postgres -- pg_restore --exit-on-error --dbname=jobs_restore_test < $D
runuser -u postgres -- psql -d jobs_restore_test -Atc 'SELECT count(*) AS jobs FROM brennock."Jobs"'
runuser -u postgres -- psql -d jobs -Atc 'SELECT count(*) AS jobs FROM brennock."Jobs"'
runuser -u postgres -- psql -Atc "GRANT CONNECT ON DATABASE jobs_restore_test TO brennock_owner"
HOME=$T/owner PGPASSWORD=owner-pw $BIN/brennock-cli db check "postgresql://brennock_owner@dbserver.example.lan:$PGPORT/jobs_restore_test?hostaddr=127.0.0.2&sslmode=verify-full" 2>&1 | tail -1 || true
runuser -u postgres -- dropdb jobs_restore_test
echo "-- the real thing:"
runuser -u postgres -- dropdb --if-exists jobs
runuser -u postgres -- createdb --owner=brennock_schema jobs
runuser -u postgres -- psql -Atc "REVOKE ALL ON DATABASE jobs FROM PUBLIC"
runuser -u postgres -- pg_restore --exit-on-error --dbname=jobs < $D
runuser -u postgres -- psql -Atc "GRANT CONNECT ON DATABASE jobs TO brennock_owner, brennock_analysts"
HOME=$T/ann $BIN/brennock-cli db export "postgresql://?service=team" | head -1
HOME=$T/owner PGPASSWORD=owner-pw $BIN/brennock-cli db check "$OWNER_URI" | tail -1

step "6. Removing the analyst"
runuser -u postgres -- psql -Atc "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'ann'"
runuser -u postgres -- dropuser ann
HOME=$T/ann $BIN/brennock-cli db export "postgresql://?service=team" 2>&1 | tail -1 || true
echo "-- Ann's job is still there:"
runuser -u postgres -- psql -d jobs -Atc 'SELECT "JobTitle" FROM brennock."Jobs"'

step "cron line (not run: no cron here); its command was run above"
echo '30 1 * * *  root  pg_dump --format=custom --file=/var/backups/brennock/jobs-$(date +\%a).dump "postgresql://brennock_owner@localhost/jobs"'
echo done
