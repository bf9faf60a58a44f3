#!/usr/bin/env bash
# Brings the show up to date and plays it: in a window when a display can be opened, otherwise
# headless on the virtual clock, recorded into the folder it names (default: recording/; with
# ffmpeg installed, scripts/record.sh makes recording/show.mp4 of both acts).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -gt 0 ]; then
  case "$1" in
    --help|-h)
      cat <<'HELP'
usage: scripts/play.sh

Builds what the show needs (only what changed since the last run) into build/ (or
KIV_BUILD_DIR) and starts its show/launcher, which asks its six questions (with no terminal every answer is yes) and
runs act one and act two. With a display it opens a window; without one it plays headless and
records into recording/: with ffmpeg installed scripts/record.sh makes show.mp4 of both acts
(their frames.log and audio.wav in act1/ and act2/), otherwise frames.log and audio.wav.
The first run installs the packages playing needs (scripts/install-deps.sh --play).

Keys in the window:
  Esc             end the running effect
  F11             quit at once
  Ctrl-Alt-Del    emergency exit
  Alt+Enter       fullscreen on and off
  F12, PrintScreen  screenshot into KIV_SCREENSHOTS (default: the current folder)
  F9              skip ten seconds ahead
  closing the window quits (act one then stops the show)

Settings (environment):
  KIV_VIDEO=sdl|headless     window or virtual clock; default sdl when a display opens
  KIV_SCALE=N                window size factor (default: the largest that fits the desktop)
  KIV_INTEGER_SCALE=0|1      scale by whole factors only
  KIV_FULLSCREEN=0|1         start fullscreen
  KIV_SCREENSHOTS=DIR        where F12 and PrintScreen write shot-NNNN.png
  KIV_AUDIO_DEVICE=NAME      the audio output device; KIV_AUDIO_DEVICE=list prints them
  KIV_RECORD=DIR             record frames.log and audio.wav into DIR (default here: recording/)
  KIV_SNAPSHOTS=T1,T2,...    with KIV_RECORD: DIR/snap_T.png of the frame shown at T ms
  KIV_VIDEO_PIPE=CMD         with KIV_RECORD: every frame as raw RGB24 320x200 to CMD
  KIV_VIDEO_PIPE_FORMAT=mkv  the pipe carries a Matroska stream: changed frames with their times, and the sound
  KIV_RECORD_AUDIO=hq        while recording: mix the sound at 44100 Hz 16-bit
  KIV_KEYS=T:KEY,...         headless key script: press KEY at T ms
  KIV_START=SECONDS          start each act at that moment of it (e.g. 100 or 16.5)
  KIV_MAX_SECONDS=N          headless: stop after N seconds of virtual time (default 1800)
  KIV_SDL_STATS=0|1          window: print frame and CPU statistics at exit
HELP
      exit 0 ;;
    *)
      echo "play.sh: unknown argument $1 (scripts/play.sh --help says how)" >&2
      exit 2 ;;
  esac
fi

# Only what the show needs; an incremental build, so nothing is done when nothing changed.
build="${KIV_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$root/scripts/install-deps.sh" --play
  tests=ON
  dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed" || tests=OFF
  bench=ON
  dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed" || bench=OFF
  cmake -S "$root" -B "$build" -DKIV_TESTS="$tests" -DKIV_BENCH="$bench" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" \
  --target launcher kiv1 kiv2 kiv_act_one_data kiv_act_two_data songs
cd "$build/show"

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
  echo "No display: playing headless, recording into $KIV_RECORD"
  # With ffmpeg, both acts go into one video with sound (each act's frames.log and audio.wav
  # in act1/ and act2/); a video pipe of the viewer's own leaves it to the launcher.
  if command -v ffmpeg >/dev/null && [ -z "${KIV_VIDEO_PIPE:-}" ]; then
    KIV_SHOW_DIR="$build/show" exec "$root/scripts/record.sh" --act both "$KIV_RECORD/show.mp4"
  fi
fi

# The launcher asks its six questions; without a terminal to answer them, every answer is yes.
status=0
if [ -t 0 ]; then
  ./launcher || status=$?
else
  printf yyyyyy | ./launcher || status=$?
fi

exit "$status"
