#!/usr/bin/env bash
# Starts the program from a build folder.
set -euo pipefail
BUILD_DIR="${1:-build}"
if [ -x "$BUILD_DIR/runner/korvane" ]; then
  exec "$BUILD_DIR/runner/korvane"
fi
if [ -x "$BUILD_DIR/app/korvane-dev" ]; then
  exec "$BUILD_DIR/app/korvane-dev"
fi
echo "make run: the korvane program is not built yet (the desktop runner is still to come)." >&2
exit 1
