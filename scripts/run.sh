#!/usr/bin/env bash
# Starts the program from a build folder.
# Without KORVANE_API_BASE_URL, it first starts the demonstration web service on a free
# loopback port, points the program at it, and stops the service when the program ends.
set -euo pipefail
BUILD_DIR="${1:-build}"

client=""
for candidate in "$BUILD_DIR/runner/korvane" "$BUILD_DIR/app/korvane-dev"; do
  if [ -x "$candidate" ]; then
    client="$candidate"
    break
  fi
done
if [ -z "$client" ]; then
  echo "make run: the korvane program is not built yet (make build)." >&2
  exit 1
fi

if [ -n "${KORVANE_API_BASE_URL:-}" ]; then
  exec "$client"
fi

service="$BUILD_DIR/tools/demo-service/korvane-demo-service"
if [ ! -x "$service" ]; then
  echo "make run: $service is not built; build it, or set KORVANE_API_BASE_URL." >&2
  exit 1
fi

# The service prints its address alone on its first line once it listens.
coproc DEMO_SERVICE { exec "$service"; }
service_pid=$DEMO_SERVICE_PID
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT
address=""
if ! read -r -t 30 address <&"${DEMO_SERVICE[0]}" || [[ ! "$address" =~ ^http://127\.0\.0\.1:[0-9]+/$ ]]; then
  echo "make run: the demonstration web service did not start." >&2
  exit 1
fi
echo "make run: demonstration web service at $address (accounts in README.md)." >&2

export KORVANE_API_BASE_URL="$address"
# The program runs in the background so that a signal to this script reaches it too; the
# service then stops on the way out.
# The trap is in place before the program starts, so a signal that arrives meanwhile still
# reaches it.
client_pid=""
stopping=""
trap 'stopping=1; [ -z "$client_pid" ] || kill -TERM "$client_pid" 2>/dev/null || true' INT TERM HUP
"$client" &
client_pid=$!
[ -z "$stopping" ] || kill -TERM "$client_pid" 2>/dev/null || true
status=0
while true; do
  wait "$client_pid" && status=0 || status=$?
  kill -0 "$client_pid" 2>/dev/null || break
done
exit "$status"
