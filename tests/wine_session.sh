#!/bin/sh
# Starts or stops the wine session that the tests of dskutilw.exe share. The caller sets
# WINEPREFIX (a folder in the build tree) and the variables that keep wine quiet and headless.
set -eu
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    # A server that stays up between runs of the program: without it every run starts one
    # and waits for it to linger out. Its output goes nowhere, so that it holds no pipe open.
    # It fails when a server of this prefix is up already, which serves as well.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # Makes the prefix the first time (some seconds; it is kept in the build folder) and starts
    # wine's own services now, so that no test's run starts them: they would inherit and hold
    # open the pipes that the test reads to their end. Their output goes to a log for the same
    # reason.
    log="$WINEPREFIX/wineboot.log"
    if ! wineboot -i </dev/null >"$log" 2>&1; then
      cat "$log"
      exit 1
    fi
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
