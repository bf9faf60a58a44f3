#!/usr/bin/env bash
# Checks that a key reaches the IRQ 1 handler within one display frame under Xvfb, while the
# main flow waits in delays, idle steps and retrace waits. Usage:
# bench/platform/key_latency_under_xvfb.sh [build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
program="$build/bench/platform/key_latency"
[ -x "$program" ] || { echo "missing $program: build key_latency first" >&2; exit 1; }
exec xvfb-run -a -s "-screen 0 1280x1024x24" env KIV_VIDEO=sdl "$program"
