#!/usr/bin/env bash
# Measures exec to the window's first picture under Xvfb: the median of several starts of the
# act (default build/show/kiv1.dat), with the times its window was made and mapped, and, for
# the first start, the time each line of its boot text arrived. Goal: under 50 ms.
# Usage: bench/platform/first_picture_under_xvfb.sh [build dir] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
runs="${2:-9}"
tool="$build/bench/platform/first_picture"
program="$build/show/kiv1.dat"
for f in "$tool" "$program"; do
  [ -x "$f" ] || { echo "missing $f: build the show and first_picture (libxdamage-dev) first" >&2; exit 1; }
done
cd "$build/show"
exec xvfb-run -a -s "-screen 0 1280x1024x24" env KIV_VIDEO=sdl "$tool" --runs "$runs" --lines "$program"
