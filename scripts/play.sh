#!/usr/bin/env bash
# Builds the show on first use and plays it: in a window when a display can be opened,
# otherwise headless, recorded into the folder it names (default: recording/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$root/build/show/launcher" ] || [ ! -x "$root/build/show/kiv1.dat" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j"$(nproc)"
fi
cd "$root/build/show"
if [ -z "${KIV_VIDEO:-}" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export KIV_VIDEO=headless
  export KIV_RECORD="${KIV_RECORD:-$root/recording}"
  mkdir -p "$KIV_RECORD"
  echo "No display: recording headless into $KIV_RECORD"
fi
# The launcher asks its questions; answer them yourself, or pipe "yyyyyy" in.
exec ./launcher
