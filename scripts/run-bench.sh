#!/usr/bin/env bash
# Runs every benchmark program of a Release build folder.
set -euo pipefail
BUILD_DIR="${1:-build-bench}"
found=0
for b in "$BUILD_DIR"/bench/*/bench_* "$BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b"
done
[ "$found" = 1 ] || echo "no benchmark built"
