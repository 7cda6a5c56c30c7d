#!/usr/bin/env bash
# Prints the build's CPU time (when .ci/run timed it), the ten slowest steps of a build folder's
# last build (from Ninja's log) and the folder's size, so that growth shows at every run. It only
# reports; it never fails the run.
BUILD_DIR="${1:-build}"
log="$BUILD_DIR/.ninja_log"
[ -f "$log" ] || { echo "build-report: no $log"; exit 0; }
if [ -f "$BUILD_DIR/.build-time" ]; then
  read -r wall user sys < "$BUILD_DIR/.build-time"
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
    printf "== Build time: %.1f min wall, CPU %.1f min (user %.1f + system %.1f)\n", w / 60, (u + s) / 60, u / 60, s / 60 }'
fi
echo "== Ten slowest build steps (seconds, last build of $BUILD_DIR)"
# One line per output, its latest entry; a ccache hit shows as the short step it was.
awk -F'\t' 'NR > 1 { t[$4] = ($2 - $1) / 1000 } END { for (o in t) printf "%8.1f  %s\n", t[o], o }' "$log" \
  | sort -rn | head -n 10
echo "== Size of $BUILD_DIR: $(du -sh "$BUILD_DIR" 2>/dev/null | cut -f1)"
exit 0
