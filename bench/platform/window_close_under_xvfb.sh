#!/usr/bin/env bash
# Checks the window's close button under Xvfb: the act ends the way F11 ends it, saying
# "Window closed." instead of the quick-exit report, with exit status 130, and the launcher then
# starts nothing more.
# Usage: bench/platform/window_close_under_xvfb.sh [show directory] [build directory]
#        defaults: build/show and build (where bench/platform/x_close_request is built).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
show="$(realpath "${1:-$root/build/show}")"
build="$(realpath "${2:-$root/build}")"
closer="$build/bench/platform/x_close_request"
for f in "$show/launcher" "$show/kiv1.dat" "$closer"; do
  [ -x "$f" ] || { echo "missing $f: build the show and x_close_request first" >&2; exit 1; }
done
work="$(mktemp -d /tmp/kiv_close_XXXXXX)"
trap 'rm -rf "$work"' EXIT
for f in "$show"/*; do ln -s "$f" "$work/$(basename "$f")"; done
rm -f "$work/kiv2.dat"
# A second act that only leaves a mark, so a start of it shows.
printf '#!/bin/sh\ntouch "%s/kiv2.started"\n' "$work" > "$work/kiv2.dat"
chmod +x "$work/kiv2.dat"
cd "$work"
exec xvfb-run -a -s "-screen 0 1280x1024x24" env KIV_VIDEO=sdl CLOSER="$closer" bash -s <<'SH'
set -u
# Start `$@`, wait until its window shows and runs a while, ask it to close, give its status.
close_after_start() {
  "$@" > run.log 2>&1 &
  local pid=$!
  for _ in $(seq 100); do xdotool search --name '^Prismatic$' > /dev/null 2>&1 && break; sleep 0.1; done
  sleep 2
  "$CLOSER" Prismatic || echo "no window named Prismatic to close"
  local status=0
  wait "$pid" || status=$?
  echo "$status"
}
failed=0
status=$(close_after_start ./kiv1.dat | tail -1)
echo "act one closed: exit status $status (want 130)"
grep -q "^Window closed.$" run.log && echo "act one took the quick exit and said \"Window closed.\"" || { echo "no \"Window closed.\" line:"; tail -5 run.log; failed=1; }
[ "$status" = 130 ] || failed=1
status=$(close_after_start sh -c 'printf yyyyyy | ./launcher' | tail -1)
echo "launcher with act one closed: exit status $status (want 130)"
[ "$status" = 130 ] || failed=1
if [ -e kiv2.started ]; then echo "the launcher started the second act"; failed=1; else echo "the second act was not started"; fi
[ $failed = 0 ] && echo "window close: ok" || echo "window close: FAILED"
exit $failed
SH
