#!/usr/bin/env bash
# Time from process start to the end of the first initialisation against the
# in-process simulator (no line pacing), and the program's peak memory.
# Usage: bench/startup.sh [runs] (default 10); needs a build in build/ or
# $TORQLYN_BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TORQLYN_BUILD_DIR:-$root/build}
runs=${1:-10}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
results=$(mktemp)
for ((i = 0; i < runs; i++)); do
  /usr/bin/time -f "%e %M" -a -o "$results" "$build/bin/torqlyn" --simulate --fast --exit-after-init >/dev/null
done
sort -n "$results" | awk -v runs="$runs" '
  { t[NR] = $1; m = ($2 > m ? $2 : m) }
  END {
    printf "runs: %d\nwall time to first initialisation: median %.2f s, min %.2f s, max %.2f s\n", runs, t[int((NR + 1) / 2)], t[1], t[NR]
    printf "peak memory (max RSS): %.1f MiB\n", m / 1024
  }'
rm -f "$results"
