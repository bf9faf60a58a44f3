#!/usr/bin/env bash
# Builds the show on first use and plays it: in a window when a display can be opened,
# otherwise headless on the virtual clock, recorded into the folder it names
# (default: recording/; with ffmpeg installed also recording/show.mp4).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$root/build/show/launcher" ] || [ ! -x "$root/build/show/kiv1.dat" ] \
   || [ ! -x "$root/build/show/kiv2.dat" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j"$(nproc)"
fi
cd "$root/build/show"

headless=0
if [ "${KIV_VIDEO:-}" = "headless" ]; then
  headless=1
elif [ -z "${KIV_VIDEO:-}" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  export KIV_VIDEO=headless
fi
if [ "$headless" = 1 ]; then
  export KIV_RECORD="${KIV_RECORD:-$root/recording}"
  mkdir -p "$KIV_RECORD"
  if command -v ffmpeg >/dev/null && [ -z "${KIV_VIDEO_PIPE:-}" ]; then
    export KIV_VIDEO_PIPE="ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 320x200 -framerate 125875/1796 -i - -vf scale=960:720:flags=neighbor -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p '$KIV_RECORD/video.mp4'"
  fi
  echo "No display: playing headless, recording into $KIV_RECORD"
fi

# The launcher asks its six questions; without a terminal to answer them, every answer is yes.
status=0
if [ -t 0 ]; then
  ./launcher || status=$?
else
  printf yyyyyy | ./launcher || status=$?
fi

if [ "$headless" = 1 ] && [ -f "$KIV_RECORD/video.mp4" ] && [ -f "$KIV_RECORD/audio.wav" ]; then
  ffmpeg -loglevel error -y -i "$KIV_RECORD/video.mp4" -i "$KIV_RECORD/audio.wav" -c:v copy -c:a aac \
    -shortest "$KIV_RECORD/show.mp4" && echo "Video with sound: $KIV_RECORD/show.mp4"
fi
exit "$status"
