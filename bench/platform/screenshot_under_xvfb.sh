#!/usr/bin/env bash
# Checks the window as a user meets it, under Xvfb: its title is "Prismatic", it opens at the
# largest whole multiple of 320x240 that fits the screen, and F12 and PrintScreen each write a
# 320x200 screenshot and its 1280x960 copy into KIV_SCREENSHOTS and say so on the console.
# Usage: bench/platform/screenshot_under_xvfb.sh [show directory]   (default: build/show)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
show="$(realpath "${1:-$root/build/show}")"
[ -x "$show/kiv1.dat" ] || { echo "missing $show/kiv1.dat: build the show first" >&2; exit 1; }
work="$(mktemp -d /tmp/kiv_shot_XXXXXX)"
trap 'rm -rf "$work"' EXIT
for f in "$show"/*; do ln -s "$f" "$work/$(basename "$f")"; done
mkdir "$work/shots"
cd "$work"
exec xvfb-run -a -s "-screen 0 1400x1000x24" env KIV_VIDEO=sdl KIV_SCREENSHOTS="$work/shots" bash -s <<'SH'
set -u
./kiv1.dat > run.log 2>&1 &
pid=$!
win=""
for _ in $(seq 100); do win=$(xdotool search --name '^Prismatic$' 2>/dev/null | head -1) && [ -n "$win" ] && break; sleep 0.1; done
failed=0
if [ -z "$win" ]; then echo "no window titled Prismatic"; kill "$pid"; exit 1; fi
echo "window titled Prismatic"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$win")"
# 1400x1000 takes 4 x 320x240 (1280x960), not 5.
echo "window ${WIDTH}x${HEIGHT} (want 1280x960)"
[ "${WIDTH}x${HEIGHT}" = 1280x960 ] || failed=1
xdotool key --window "$win" F12
sleep 1
xdotool key --window "$win" Print
sleep 1
kill -TERM "$pid"; wait "$pid" || true
for n in 0001 0002; do
  for f in "shot-$n.png:320 x 200" "shot-$n-1280x960.png:1280 x 960"; do
    name="${f%%:*}"; size="${f#*:}"
    if file "$KIV_SCREENSHOTS/$name" | grep -q "$size"; then echo "$name: $size"; else echo "$name: missing or not $size"; failed=1; fi
  done
  grep -q "^screenshot: $KIV_SCREENSHOTS/shot-$n.png and $KIV_SCREENSHOTS/shot-$n-1280x960.png$" run.log ||
    { echo "the console did not name shot-$n"; failed=1; }
done
[ $failed = 0 ] && echo "screenshots: ok" || { echo "screenshots: FAILED"; tail -5 run.log; }
exit $failed
SH
