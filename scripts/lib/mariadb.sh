# Private, throw-away MariaDB server for one run of scripts/test or scripts/bench.
# Sourced, not run. Usage:
#     source scripts/lib/mariadb.sh
#     trap mariadb_private_stop EXIT
#     mariadb_private_start morvane_test          # databases to create
#     url=$(mariadb_private_url morvane_test)     # mysql://root@/morvane_test?socket=...
#
# The server lives in a fresh temporary folder, listens on a unix socket only (no TCP port;
# see _mariadb_network_args for one on 127.0.0.1, with TLS), and lets root@localhost in with
# no password. mariadb_private_stop shuts it down and removes
# the folder; it is safe to call more than once, and when nothing was started.

# Kept when sourced again (galera.sh sources it for mariadb_install_db).
MARIADB_PRIVATE_DIR=${MARIADB_PRIVATE_DIR:-}
MARIADB_PRIVATE_SOCKET=${MARIADB_PRIVATE_SOCKET:-}
MARIADB_PRIVATE_PID=${MARIADB_PRIVATE_PID:-}

_mariadb_log() { echo "==> $*"; }

_mariadb_client() {
  mariadb --no-defaults --socket="$MARIADB_PRIVATE_SOCKET" --user=root "$@"
}

_mariadb_show_log() {
  if [[ -n $MARIADB_PRIVATE_DIR && -f $MARIADB_PRIVATE_DIR/mysqld.err ]]; then
    echo "---- last lines of the MariaDB error log ----" >&2
    tail -n 30 "$MARIADB_PRIVATE_DIR/mysqld.err" >&2 || true
    echo "---------------------------------------------" >&2
  fi
}

# The server's data folder: MARIADB_PRIVATE_KEEP_DATA when set (the benchmarks keep their
# generated databases there; it is made on first use and never removed), else one inside
# MARIADB_PRIVATE_DIR.
_mariadb_datadir() { echo "${MARIADB_PRIVATE_KEEP_DATA:-$MARIADB_PRIVATE_DIR/data}"; }

# How the server listens besides its socket: nothing, unless MARIADB_PRIVATE_PORT names a TCP
# port, which is opened on 127.0.0.1 only (and on ::1 too with MARIADB_PRIVATE_IPV6=1).
# MARIADB_PRIVATE_TLS_DIR, a folder holding ca.pem,
# server-cert.pem and server-key.pem, turns TLS on and makes the server refuse TCP without it.
# The arguments go into the array _mariadb_network.
_mariadb_network_args() {
  if [[ -z ${MARIADB_PRIVATE_PORT:-} ]]; then
    _mariadb_network=(--skip-networking)
    return
  fi
  local bind=127.0.0.1
  [[ ${MARIADB_PRIVATE_IPV6:-} == 1 ]] && bind=127.0.0.1,::1
  _mariadb_network=(--port="$MARIADB_PRIVATE_PORT" --bind-address="$bind" --skip-name-resolve)
  if [[ -n ${MARIADB_PRIVATE_TLS_DIR:-} ]]; then
    _mariadb_network+=(--ssl-ca="$MARIADB_PRIVATE_TLS_DIR/ca.pem"
      --ssl-cert="$MARIADB_PRIVATE_TLS_DIR/server-cert.pem"
      --ssl-key="$MARIADB_PRIVATE_TLS_DIR/server-key.pem"
      --require-secure-transport=ON)
  fi
}

# Starts mariadbd on the data folder and waits until it answers.
_mariadb_launch() {
  local mariadbd_bin user _mariadb_network
  mariadbd_bin=$(command -v mariadbd || echo /usr/sbin/mariadbd)
  user=$(id -un)
  _mariadb_network_args
  _mariadb_log "Starting the private MariaDB server (socket $MARIADB_PRIVATE_SOCKET${MARIADB_PRIVATE_PORT:+, port $MARIADB_PRIVATE_PORT on loopback}${MARIADB_PRIVATE_TLS_DIR:+ with TLS only})"
  "$mariadbd_bin" --no-defaults \
    --user="$user" \
    --datadir="$(_mariadb_datadir)" \
    --tmpdir="$MARIADB_PRIVATE_DIR/tmp" \
    --socket="$MARIADB_PRIVATE_SOCKET" \
    --pid-file="$MARIADB_PRIVATE_DIR/mysqld.pid" \
    --log-error="$MARIADB_PRIVATE_DIR/mysqld.err" \
    "${_mariadb_network[@]}" \
    --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_unicode_ci \
    --innodb-buffer-pool-size="${MARIADB_PRIVATE_BUFFER_POOL:-64M}" \
    --innodb-log-file-size=32M \
    --innodb-flush-log-at-trx-commit=2 \
    --innodb-doublewrite=0 \
    --max-connections=300 \
    </dev/null >"$MARIADB_PRIVATE_DIR/mysqld.out" 2>&1 &
  MARIADB_PRIVATE_PID=$!

  local i
  for ((i = 0; i < 300; i++)); do # 300 x 0.1 s = 30 s
    if ! kill -0 "$MARIADB_PRIVATE_PID" 2>/dev/null; then
      echo "error: the private MariaDB server exited while starting" >&2
      MARIADB_PRIVATE_PID=""
      _mariadb_show_log
      return 1
    fi
    if mariadb-admin --no-defaults --socket="$MARIADB_PRIVATE_SOCKET" --user=root \
        --connect-timeout=1 ping >/dev/null 2>&1; then
      break
    fi
    sleep 0.1
  done
  if ((i >= 300)); then
    echo "error: the private MariaDB server did not answer within 30 s" >&2
    _mariadb_show_log
    return 1
  fi
}

# Creates the system tables of a new server in its data folder, unless they are there.
_mariadb_install() {
  local datadir
  datadir=$(_mariadb_datadir)
  mkdir -p "$datadir" "$MARIADB_PRIVATE_DIR/tmp"
  if [[ -d $datadir/mysql ]]; then
    _mariadb_log "Reusing the MariaDB data in $datadir"
    return 0
  fi
  _mariadb_log "Creating a private MariaDB server in $datadir"
  mariadb_install_db "$datadir" "$(id -un)" "$MARIADB_PRIVATE_DIR/install.log"
}

# mariadb_install_db DATADIR USER LOG  Creates a new server's system tables in DATADIR, owned
# by USER, the tool's output in LOG. A failed try is shown (the server's own lines, not the
# tool's advice after them) and made once more on an emptied folder: among the many servers a
# test run starts at once, a bootstrap has failed once with no cause left behind.
mariadb_install_db() {
  local datadir=$1 user=$2 log=$3 try
  for try in 1 2; do
    if mariadb-install-db --no-defaults --auth-root-authentication-method=normal --skip-test-db \
        --user="$user" --datadir="$datadir" >"$log" 2>&1; then
      ((try == 1)) || _mariadb_log "mariadb-install-db succeeded on its second try"
      return 0
    fi
    echo "error: mariadb-install-db failed (try $try of 2) in $datadir:" >&2
    sed '/^Installation of system tables failed/,$d' "$log" | tail -n 40 >&2 || true
    df -h "$datadir" >&2 || true
    if ((try == 1)); then
      rm -rf -- "$datadir" && mkdir -p "$datadir" && chown "$user" "$datadir" || return 1
      sleep 1
    fi
  done
  return 1
}

# mariadb_private_start DB...  Starts the server and creates each database (utf8mb4).
# MARIADB_PRIVATE_BUFFER_POOL sets the InnoDB buffer pool (default 64M, enough for tests).
# MARIADB_PRIVATE_KEEP_DATA: see _mariadb_datadir.
mariadb_private_start() {
  local tool
  for tool in mariadb-install-db mariadbd mariadb-admin mariadb; do
    if ! command -v "$tool" >/dev/null 2>&1 && [[ ! -x /usr/sbin/$tool ]]; then
      echo "error: $tool not found (scripts/install-deps test installs mariadb-server and mariadb-client)" >&2
      return 1
    fi
  done
  # A unix socket path must stay short (about 100 bytes); fall back to /tmp for a long TMPDIR.
  local base=${TMPDIR:-/tmp}
  ((${#base} > 60)) && base=/tmp
  MARIADB_PRIVATE_DIR=$(mktemp -d "$base/morvane-mariadb.XXXXXX")
  MARIADB_PRIVATE_SOCKET=$MARIADB_PRIVATE_DIR/mysqld.sock
  _mariadb_install || return 1
  _mariadb_launch || return 1

  local db
  for db in "$@"; do
    _mariadb_client -e "CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci" || {
      echo "error: cannot create database $db" >&2
      return 1
    }
  done
  local version
  version=$(_mariadb_client -N -B -e "SELECT VERSION()")
  _mariadb_log "MariaDB $version is up (pid $MARIADB_PRIVATE_PID)${1:+, database(s): $*}"
}

# mariadb_private_url DB  Prints the URL of DB on the private server, as root with no password.
mariadb_private_url() {
  echo "mysql://root@/$1?socket=$MARIADB_PRIVATE_SOCKET"
}

# _mariadb_shutdown PID  Asks the server on MARIADB_PRIVATE_SOCKET to stop and waits for
# process PID to end; after 30 s it is killed.
_mariadb_shutdown() {
  local pid=$1 i
  mariadb-admin --no-defaults --socket="$MARIADB_PRIVATE_SOCKET" --user=root \
    --connect-timeout=2 shutdown >/dev/null 2>&1 || kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "warning: the private MariaDB server did not stop; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

# Stops the server started by mariadb_private_start and removes its folder.
mariadb_private_stop() {
  if [[ -n $MARIADB_PRIVATE_PID ]] && kill -0 "$MARIADB_PRIVATE_PID" 2>/dev/null; then
    _mariadb_log "Stopping the private MariaDB server (pid $MARIADB_PRIVATE_PID)"
    _mariadb_shutdown "$MARIADB_PRIVATE_PID"
  fi
  MARIADB_PRIVATE_PID=""
  if [[ -n $MARIADB_PRIVATE_DIR && -d $MARIADB_PRIVATE_DIR ]]; then
    rm -rf -- "$MARIADB_PRIVATE_DIR"
  fi
  MARIADB_PRIVATE_DIR=""
  MARIADB_PRIVATE_SOCKET=""
}
