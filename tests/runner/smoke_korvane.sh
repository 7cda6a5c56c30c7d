#!/usr/bin/env bash
# Runs the real korvane program. Every wait is bounded.
#   window               its window appears under a virtual X server; SIGTERM ends it with 0
#   missing-application  without data/app.so it says so, and ends with 1
set -u
mode="$1"
korvane="$2"
# A home of its own: one program runs per store, and another korvane may hold the user's.
HOME="$(mktemp -d)"
export HOME
trap 'rm -rf "$HOME"' EXIT

case "$mode" in
window)
  export QT_QPA_PLATFORM=xcb
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    korvane="$1"
    "$korvane" 2>/dev/null &
    pid=$!
    if ! timeout 60 xdotool search --sync --onlyvisible --name "^KORVANE\$" >/dev/null; then
      echo "no visible KORVANE window appeared"
      kill -KILL "$pid" 2>/dev/null
      exit 1
    fi
    kill -TERM "$pid"
    timeout 30 tail --pid="$pid" -f /dev/null || { echo "korvane did not end after SIGTERM"; kill -KILL "$pid"; exit 1; }
    wait "$pid"
    rc=$?
    [ "$rc" -eq 0 ] || { echo "korvane ended with $rc after SIGTERM"; exit 1; }
    echo "window found, SIGTERM ended korvane with 0"
  ' smoke "$korvane"
  ;;
missing-application)
  dir="$(mktemp -d)"
  trap 'rm -rf "$dir" "$HOME"' EXIT
  cp "$korvane" "$dir/korvane"
  export QT_QPA_PLATFORM=offscreen
  timeout 60 "$dir/korvane" >"$dir/out" 2>"$dir/err"
  rc=$?
  cat "$dir/err"
  [ "$rc" -eq 1 ] || { echo "expected exit code 1, got $rc"; exit 1; }
  grep -qx "Failed to create view controller." "$dir/err" || { echo "missing failure line"; exit 1; }
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
