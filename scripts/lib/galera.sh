#!/usr/bin/env bash
# A private 3-node MariaDB Galera cluster on 127.0.0.1, for the tests and the benchmarks.
# Sourced (functions) or run (commands):
#     source scripts/lib/galera.sh
#     trap galera_stop EXIT
#     galera_start morvane_test            # databases to create; sets GALERA_DIR
#     url=$(galera_url morvane_test)       # mysql://root@127.0.0.1:p1,127.0.0.1:p2,127.0.0.1:p3/morvane_test
#
#     scripts/lib/galera.sh start DIR DB...   starts a cluster with its folders in DIR
#     scripts/lib/galera.sh list DIR          one line per node: number, pid or "down", port, socket
#     scripts/lib/galera.sh url DIR DB        the cluster URL listing every node
#     scripts/lib/galera.sh kill DIR N        kills node N (SIGKILL, no shutdown)
#     scripts/lib/galera.sh rejoin DIR N      starts node N again; it joins the others (IST or SST)
#     scripts/lib/galera.sh stop DIR          stops every node and removes DIR
#
# Each node has its own data folder, socket, client port and Galera, IST and SST ports in the
# cluster's folder; every port listens on 127.0.0.1 only. The first node bootstraps a new
# cluster (--wsrep-new-cluster); the others join it by an rsync SST. The servers run as the
# calling user, or as `mysql` when that is root: the joiner's rsync daemon, started as root,
# writes as nobody. root@localhost has no password.

source "$(dirname "${BASH_SOURCE[0]}")/mariadb.sh" # mariadb_install_db

GALERA_DIR=${GALERA_DIR:-}
GALERA_NODES=${GALERA_NODES:-3}

_galera_log() { echo "==> $*"; }

_galera_user() {
  if ((EUID == 0)) && id mysql >/dev/null 2>&1; then echo mysql; else id -un; fi
}

_galera_provider() {
  local p
  for p in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so /usr/lib/galera-4/libgalera_smm.so; do
    [[ -f $p ]] && { echo "$p"; return 0; }
  done
  echo "error: libgalera_smm.so not found (scripts/install-deps test installs galera-4)" >&2
  return 1
}

# A base port with the 4 x nodes ports after it all free on 127.0.0.1, below the kernel's
# ephemeral range: a port there may be taken by any outgoing connection after it was checked.
_galera_free_base() {
  local base p taken low=32768 slots
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  slots=$(((low - 20000) / 100 - 1))
  ((slots > 0)) || slots=100 # a range starting low: then only the check below
  for ((try = 0; try < 50; try++)); do
    base=$((20000 + (RANDOM % slots) * 100))
    taken=0
    for ((p = base; p < base + 4 * GALERA_NODES; p++)); do
      if (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then taken=1; break; fi
    done
    ((taken)) || { echo "$base"; return 0; }
  done
  echo "error: no free ports on 127.0.0.1" >&2
  return 1
}

_galera_port() { echo $(($(<"$GALERA_DIR/base") + ($1 - 1) * 4 + $2)); } # node, 0 client 1 galera 2 ist 3 sst
_galera_node_dir() { echo "$GALERA_DIR/node$1"; }
_galera_socket() { echo "$(_galera_node_dir "$1")/mysqld.sock"; }
_galera_pid() { local f; f="$(_galera_node_dir "$1")/mysqld.pid"; [[ -f $f ]] && cat "$f"; }

_galera_client() {
  local node=$1
  shift
  mariadb --no-defaults --socket="$(_galera_socket "$node")" --user=root "$@"
}

_galera_write_cnf() {
  local n=$1 dir provider members="" i
  dir=$(_galera_node_dir "$n")
  provider=$(_galera_provider) || return 1
  for ((i = 1; i <= GALERA_NODES; i++)); do
    members+="${members:+,}127.0.0.1:$(_galera_port "$i" 1)"
  done
  mkdir -p "$dir/data" "$dir/tmp"
  chown "$(_galera_user)" "$dir" "$dir/data" "$dir/tmp"
  cat >"$dir/my.cnf" <<EOF
[mysqld]
user=$(_galera_user)
datadir=$dir/data
tmpdir=$dir/tmp
socket=$dir/mysqld.sock
pid-file=$dir/mysqld.pid
log-error=$dir/mysqld.err
port=$(_galera_port "$n" 0)
bind-address=127.0.0.1
skip-name-resolve
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
innodb-buffer-pool-size=${GALERA_BUFFER_POOL:-32M}
innodb-log-file-size=16M
innodb-flush-log-at-trx-commit=2
innodb-doublewrite=0
innodb-autoinc-lock-mode=2
binlog-format=ROW
default-storage-engine=InnoDB
max-connections=300
wsrep-on=ON
wsrep-provider=$provider
wsrep-cluster-name=morvane_test
wsrep-cluster-address=gcomm://$members
wsrep-node-name=node$n
wsrep-node-address=127.0.0.1:$(_galera_port "$n" 1)
wsrep-provider-options=gmcast.listen_addr=tcp://127.0.0.1:$(_galera_port "$n" 1);ist.recv_addr=127.0.0.1:$(_galera_port "$n" 2);gcache.size=32M;evs.suspect_timeout=PT3S;evs.inactive_timeout=PT6S;evs.install_timeout=PT5S
wsrep-sst-method=rsync
wsrep-sst-receive-address=127.0.0.1:$(_galera_port "$n" 3)
wsrep-slave-threads=2
EOF
}

_galera_show_log() {
  local f
  f="$(_galera_node_dir "$1")/mysqld.err"
  if [[ -f $f ]]; then
    echo "---- last lines of node $1's error log ----" >&2
    tail -n 30 "$f" >&2 || true
    echo "-------------------------------------------" >&2
  fi
}

# _galera_launch N [ARGS...]  Starts node N and waits until it is synced with the cluster.
_galera_launch() {
  local n=$1 dir i pid state
  shift
  dir=$(_galera_node_dir "$n")
  mariadbd --defaults-file="$dir/my.cnf" "$@" </dev/null >"$dir/mysqld.out" 2>&1 &
  pid=$!
  for ((i = 0; i < 1200; i++)); do # 1200 x 0.1 s = 2 min: an SST copies the data
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "error: Galera node $n exited while starting" >&2
      _galera_show_log "$n"
      return 1
    fi
    state=$(_galera_client "$n" --connect-timeout=1 -N -B \
      -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME='WSREP_LOCAL_STATE_COMMENT'" 2>/dev/null || true)
    [[ $state == Synced ]] && break
    sleep 0.1
  done
  if ((i >= 1200)); then
    echo "error: Galera node $n did not sync within 2 minutes" >&2
    _galera_show_log "$n"
    return 1
  fi
  echo "$pid" >"$dir/launched.pid"
}

# galera_start DB...  Creates and starts the cluster, in GALERA_DIR when it is set, else in a
# new temporary folder; each database is made on it (utf8mb4).
galera_start() {
  local tool base n db
  for tool in mariadb-install-db mariadbd mariadb rsync; do
    command -v "$tool" >/dev/null 2>&1 || [[ -x /usr/sbin/$tool ]] || {
      echo "error: $tool not found (scripts/install-deps test installs it)" >&2
      return 1
    }
  done
  _galera_provider >/dev/null || return 1
  if [[ -z $GALERA_DIR ]]; then
    local tmp=${TMPDIR:-/tmp}
    ((${#tmp} > 60)) && tmp=/tmp # a unix socket path stays short
    GALERA_DIR=$(mktemp -d "$tmp/morvane-galera.XXXXXX")
  fi
  base=$(_galera_free_base) || return 1
  echo "$base" >"$GALERA_DIR/base"
  chmod 755 "$GALERA_DIR" # the servers' user reaches its node's folder
  for ((n = 1; n <= GALERA_NODES; n++)); do
    _galera_write_cnf "$n" || return 1
  done
  _galera_log "Creating a private Galera cluster of $GALERA_NODES nodes in $GALERA_DIR (ports from $base on 127.0.0.1)"
  mariadb_install_db "$(_galera_node_dir 1)/data" "$(_galera_user)" "$GALERA_DIR/install.log" || return 1
  _galera_launch 1 --wsrep-new-cluster || return 1
  for ((n = 2; n <= GALERA_NODES; n++)); do
    _galera_launch "$n" || return 1
  done
  # The desks reach the nodes by TCP; this cluster listens on loopback only and lives for one run.
  _galera_client 1 -e "CREATE USER IF NOT EXISTS 'root'@'127.0.0.1'; GRANT ALL ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION" || return 1
  for db in "$@"; do
    _galera_client 1 -e "CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci" || {
      echo "error: cannot create database $db on the cluster" >&2
      return 1
    }
  done
  local size
  size=$(_galera_client 1 -N -B -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME='WSREP_CLUSTER_SIZE'")
  _galera_log "Galera cluster is up: $size nodes${1:+, database(s): $*}"
}

# galera_url DB  The URL of DB listing every node, as root with no password.
galera_url() {
  local n hosts=""
  for ((n = 1; n <= GALERA_NODES; n++)); do
    hosts+="${hosts:+,}127.0.0.1:$(_galera_port "$n" 0)"
  done
  echo "mysql://root@$hosts/$1"
}

galera_list() {
  local n pid
  for ((n = 1; n <= GALERA_NODES; n++)); do
    pid=$(_galera_pid "$n" || true)
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null || pid=down
    echo "node$n $pid 127.0.0.1:$(_galera_port "$n" 0) $(_galera_socket "$n")"
  done
}

galera_kill() {
  local n=$1 pid i
  pid=$(_galera_pid "$n") || { echo "galera: node $n is not running" >&2; return 1; }
  kill -KILL "$pid" 2>/dev/null || true
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$(_galera_node_dir "$n")/mysqld.pid"
}

galera_rejoin() {
  local n=$1 pid
  pid=$(_galera_pid "$n" || true)
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    return 0
  fi
  _galera_launch "$n"
}

# Stops every node that runs (newest first, the bootstrap node last) and removes the folder.
# Safe to call more than once, and when nothing was started.
galera_stop() {
  [[ -n $GALERA_DIR && -d $GALERA_DIR ]] || { GALERA_DIR=""; return 0; }
  local n pid i
  _galera_log "Stopping the private Galera cluster in $GALERA_DIR"
  for ((n = GALERA_NODES; n >= 1; n--)); do
    pid=$(_galera_pid "$n" || true)
    [[ -n $pid ]] || pid=$(cat "$(_galera_node_dir "$n")/launched.pid" 2>/dev/null || true)
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null || continue
    kill -CONT "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 300; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  done
  # An SST helper (rsync daemon) of a node that died may still be around: only ours.
  for pid in $(cat "$GALERA_DIR"/node*/data/rsync_sst.pid 2>/dev/null); do
    kill -TERM "$pid" 2>/dev/null || true
  done
  rm -rf -- "$GALERA_DIR"
  GALERA_DIR=""
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  usage="usage: galera.sh start|list|url|kill|rejoin|stop DIR [DB...|N]"
  command=${1:?$usage}
  dir=${2:?$usage}
  shift 2
  case $command in
  start)
    mkdir -p "$dir"
    GALERA_DIR=$(cd "$dir" && pwd)
    galera_start "$@" || { galera_stop; exit 1; }
    ;;
  list) GALERA_DIR=$dir; galera_list ;;
  url) GALERA_DIR=$dir; galera_url "${1:?$usage}" ;;
  kill) GALERA_DIR=$dir; galera_kill "${1:?$usage}" ;;
  rejoin) GALERA_DIR=$dir; galera_rejoin "${1:?$usage}" ;;
  stop) GALERA_DIR=$dir; galera_stop ;;
  *) echo "$usage" >&2; exit 64 ;;
  esac
fi
