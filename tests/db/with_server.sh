#!/usr/bin/env bash
# Runs a server test program inside a throw-away PostgreSQL cluster, made by
# pg_virtualenv (Debian's postgresql-common) and dropped when the program ends.
# Inside a cluster made already (PG_CLUSTER_CONF_ROOT set), the program runs
# in that one.
set -euo pipefail
if [ -n "${PG_CLUSTER_CONF_ROOT:-}" ] && [ -n "${PGHOST:-}" ]; then
  exec "$@"
fi
if ! command -v pg_virtualenv >/dev/null; then
  echo "pg_virtualenv is missing: install postgresql and postgresql-common (scripts/install-deps.sh)" >&2
  exit 1
fi
# The clusters are thrown away: nothing needs to survive a crash of the machine.
exec pg_virtualenv -t -o fsync=off "$@"
