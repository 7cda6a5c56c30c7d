#!/usr/bin/env bash
# Ends korvane-dev with SIGTERM at a random moment (0 to 3 s) after its student enrolment page
# was asked for, again and again, against the demonstration web service under a virtual X
# server; counts the runs that crashed, left a sanitizer report or did not end by themselves.
#   scripts/sigterm-soak.sh [build folder (build-asan)] [runs (100)]
# Needs Xvfb and xdotool. Each run's sanitizer output stays in <build>/sigterm-soak/ (or $SOAK_OUT).
set -uo pipefail
BUILD_DIR="${1:-build-asan}"
RUNS="${2:-100}"
client="$BUILD_DIR/app/korvane-dev"
service="$BUILD_DIR/tools/demo-service/korvane-demo-service"
out="${SOAK_OUT:-$BUILD_DIR/sigterm-soak}"
rm -rf "$out" && mkdir -p "$out"

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$out/display" ] && break; sleep 0.1; done
display=":$(cat "$out/display")"
coproc DEMO { exec "$service"; }
service_pid=$DEMO_PID
trap 'kill "$service_pid" "$xvfb_pid" 2>/dev/null; wait 2>/dev/null' EXIT
read -r -t 60 address <&"${DEMO[0]}" || { echo "the demonstration service did not start" >&2; exit 1; }
export DISPLAY="$display" KORVANE_API_BASE_URL="$address"
export ASAN_OPTIONS="log_path=$out/asan" UBSAN_OPTIONS="print_stacktrace=1:log_path=$out/ubsan"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/lsan.supp"

window_of() {  # waits for the program's window; prints its id
  for _ in $(seq 1 300); do
    w=$(xdotool search --pid "$1" --onlyvisible --name . 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

crashed=0 hung=0 clean=0
for run in $(seq 1 "$RUNS"); do
  home=$(mktemp -d)
  HOME="$home" "$client" >"$out/run-$run.log" 2>&1 &
  pid=$!
  if window_of "$pid" >/dev/null; then
    # No window manager: the window sits at the screen's origin. Sign in, then open the
    # "Inscriptions" tile of the dashboard.
    sleep 3
    xdotool mousemove 640 341 click 1; xdotool type --delay 5 "directeur@korvane.test"
    xdotool mousemove 640 425 click 1; xdotool type --delay 5 "demo2026"
    xdotool mousemove 640 529 click 1
    sleep 5
    xdotool mousemove 104 563 click 1
  fi
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", (r % 3001) / 1000 }')"
  kill -TERM "$pid" 2>/dev/null
  status=""
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; status=$?; break; }
    sleep 0.1
  done
  if [ -z "$status" ]; then
    hung=$((hung + 1)); kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    echo "run $run: did not end within 30 s"
  elif [ "$status" -ne 0 ]; then
    crashed=$((crashed + 1)); echo "run $run: exit $status"
  else
    clean=$((clean + 1))
  fi
  rm -rf "$home"
done
reports=$(grep -l -E "ERROR: (Address|Leak)Sanitizer|runtime error" "$out"/asan.* "$out"/ubsan.* "$out"/run-*.log 2>/dev/null | wc -l)
echo "runs: $RUNS, ended cleanly: $clean, non-zero exit: $crashed, hung: $hung, files with a sanitizer report: $reports"
