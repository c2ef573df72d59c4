#!/usr/bin/env bash
# wine_prefix.sh PREFIX: makes the Wine prefix that the Windows tests share,
# unless an earlier run made it completely, then starts a persistent Wine
# server for it.
#
# Nothing Wine starts here may hold the test driver's pipes: the server that
# a Wine program starts inherits its standard handles and keeps them open
# for seconds after the program ends. So every Wine program here writes to
# a log file, and the server that the tests use is started first with
# /dev/null for its standard handles.
set -euo pipefail
prefix=$1
ready=$prefix/.mkkonv-prefix-ready
log=$prefix.log

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [[ ! -f $ready ]]; then
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  if ! wineboot -i </dev/null >"$log" 2>&1 || ! wineserver -w </dev/null >>"$log" 2>&1; then
    cat "$log" >&2
    echo "wine_prefix.sh: making $prefix failed" >&2
    exit 1
  fi
  touch "$ready"
fi

# Stays up for ten minutes after its last client; the cleanup test stops it.
wineserver -p600 </dev/null >/dev/null 2>&1 || true
