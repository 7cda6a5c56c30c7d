#!/usr/bin/env bash
# Fails when the program given loads Qt Widgets (or Qt PrintSupport, which is built on it).
set -euo pipefail
libraries=$(ldd "$1")
if grep -E 'libQt6(Widgets|PrintSupport)' <<<"$libraries"; then
  echo "$1 loads Qt Widgets" >&2
  exit 1
fi
grep -q 'libQt6Core' <<<"$libraries"
