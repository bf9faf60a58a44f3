#!/usr/bin/env bash
# Renders the show headless into one MP4 with its sound, in one ffmpeg pass: each act streams the
# frames that changed and its sound (KIV_VIDEO_PIPE_FORMAT=mkv) through a fifo, and ffmpeg turns
# them into a constant 70.086 frames a second, one video frame per retrace of the frame log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  cat <<'HELP'
usage: scripts/record.sh [--act 1|2|both] [--size 1600x1200|960x720|native] [OUT.mp4]

Plays the act (default 1) headless on the virtual clock and encodes it with its sound into
OUT.mp4 (default: show.mp4 in the current folder): H.264 at 70.086 frames a second, one frame
per retrace, AAC sound. --act both plays act one, then act two, into the one file.
--size: 1600x1200 (default; every pixel a 5x6 block, the 4:3 shape), 960x720, or native
(320x200, shown at 4:3). Needs ffmpeg (scripts/install-deps.sh).

Settings (environment):
  KIV_SHOW_DIR=DIR          the show directory to play (default: build it into build/show)
  KIV_BUILD_DIR=DIR         where to build it (default build/)
  KIV_RECORD=DIR            keep each act's frames.log and audio.wav in DIR/act1, DIR/act2
  KIV_RECORD_AUDIO=hq       mix at 44100 Hz 16-bit (--act both always does, so that both acts
                            have one sound format)
  KIV_MAX_SECONDS=N         record only the first N seconds of each act
HELP
}

act=1
size=1600x1200
out=show.mp4
outs=0
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --act) act="${2:-}"; shift 2 || true ;;
    --act=*) act="${1#--act=}"; shift ;;
    --size) size="${2:-}"; shift 2 || true ;;
    --size=*) size="${1#--size=}"; shift ;;
    -*) echo "record.sh: unknown option $1 (scripts/record.sh --help says how)" >&2; exit 2 ;;
    *) out="$1"; outs=$((outs + 1)); shift ;;
  esac
done
case "$act" in
  1) acts=(1) ;;
  2) acts=(2) ;;
  both) acts=(1 2); export KIV_RECORD_AUDIO=hq ;;
  *) echo "record.sh: --act wants 1, 2 or both, not \"$act\"" >&2; exit 2 ;;
esac
case "$size" in
  1600x1200) picture="scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p,setsar=1" ;;
  960x720) picture="scale=960:720:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p,setsar=1" ;;
  native) picture="scale=out_color_matrix=bt709:out_range=tv,format=yuv420p,setsar=5/6" ;;
  *) echo "record.sh: --size wants 1600x1200, 960x720 or native, not \"$size\"" >&2; exit 2 ;;
esac
[ "$outs" -le 1 ] || { echo "record.sh: one output file only" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "record.sh: needs ffmpeg (scripts/install-deps.sh installs it)" >&2; exit 1; }
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
mkdir -p "$(dirname "$out")"

if [ -n "${KIV_SHOW_DIR:-}" ]; then
  show="$(cd "$KIV_SHOW_DIR" && pwd)"
else
  build="${KIV_BUILD_DIR:-$root/build}"
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kiv1 kiv2 kiv_act_one_data kiv_act_two_data songs >/dev/null
  show="$build/show"
fi
keep=""
if [ -n "${KIV_RECORD:-}" ]; then
  mkdir -p "$KIV_RECORD"
  keep="$(cd "$KIV_RECORD" && pwd)"
fi

tmp="$(mktemp -d)"
encoder=""
watcher=""
done=0
# Whatever happens, no temporary file stays, and a video cut short is not left to look whole.
cleanup() {
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  [ -z "$encoder" ] || kill "$encoder" 2>/dev/null || true
  [ "$done" = 1 ] || rm -f "$out"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

program() { [ "$1" = 1 ] && echo kiv1.dat || echo kiv2.dat; }
record_dir() { if [ -n "$keep" ]; then echo "$keep/act$1"; else echo "$tmp/rec$1"; fi; }

# play ACT [PIPE]: the act headless from the show directory; with PIPE its stream goes there.
# A run cut short by KIV_MAX_SECONDS (status 2 with its message) counts as done.
play() {
  local dir status=0
  dir="$(record_dir "$1")"
  mkdir -p "$dir"
  if [ -n "${2:-}" ]; then
    (cd "$show" && KIV_VIDEO=headless KIV_RECORD="$dir" KIV_VIDEO_PIPE_FORMAT=mkv KIV_VIDEO_PIPE="cat > '$2'" \
      "./$(program "$1")" </dev/null >"$tmp/act$1.out" 2>"$tmp/act$1.err") || status=$?
  else
    (cd "$show" && KIV_VIDEO=headless KIV_RECORD="$dir" \
      "./$(program "$1")" </dev/null >"$tmp/act$1.out" 2>"$tmp/act$1.err") || status=$?
  fi
  if [ "$status" = 2 ] && grep -q "passed KIV_MAX_SECONDS" "$tmp/act$1.err"; then status=0; fi
  if [ "$status" != 0 ]; then
    echo "record.sh: act $1 ended with status $status:" >&2
    tail -n 5 "$tmp/act$1.err" >&2
    return 1
  fi
}

# The length of an act's video: from its frame log's first retrace to the end of its last.
length() { awk 'NR == 1 { first = $1 } END { printf "%.3f", ($1 + 14268 - first) / 1e6 }' "$(record_dir "$1")/frames.log"; }

# The whole recording's length, from the acts' frame logs.
show_length() {
  total=0
  for a in "${acts[@]}"; do
    total=$(awk -v t="$total" -v l="$(length "$a")" 'BEGIN { printf "%.3f", t + l }')
  done
}

# On a terminal a first run of each act without pictures, which is quick, gives the length the
# progress line counts towards.
if [ -t 2 ]; then
  for a in "${acts[@]}"; do play "$a"; done
  show_length
fi

list="$tmp/acts.txt"
echo "ffconcat version 1.0" >"$list"
for a in "${acts[@]}"; do
  mkfifo "$tmp/act$a.mkv"
  echo "file '$tmp/act$a.mkv'" >>"$list"
done

progress=()
if [ -t 2 ]; then
  mkfifo "$tmp/progress"
  progress=(-progress "$tmp/progress")
  start=$(date +%s.%N)
  # ffmpeg's progress blocks: how much of the show is encoded, and how fast against the clock.
  while IFS='=' read -r key value; do
    if [ "$key" = out_time_us ] && [ "$value" != N/A ]; then
      awk -v done="$value" -v total="$total" -v start="$start" -v now="$(date +%s.%N)" 'BEGIN {
        s = done / 1e6; w = now - start
        printf("\rrecording: %.1f of %.1f s, %.1fx real time ", s, total, (w > 0 ? s / w : 0)) > "/dev/stderr" }'
    fi
  done <"$tmp/progress" &
  watcher=$!
fi

# One video frame per retrace: the fps filter repeats each picture until the next one came.
ffmpeg -nostdin -hide_banner -loglevel error -y "${progress[@]}" \
  -f concat -safe 0 -i "$list" \
  -map 0:v:0 -map 0:a:0? \
  -vf "$picture,fps=125875/1796" -c:v libx264 -preset ultrafast -crf 20 \
  -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
  -c:a aac -b:a 192k -movflags +faststart "$out" &
encoder=$!

for a in "${acts[@]}"; do
  play "$a" "$tmp/act$a.mkv" || exit 1
done
status=0
wait "$encoder" || status=$?
encoder=""
if [ -n "$watcher" ]; then
  wait "$watcher" 2>/dev/null || true
  watcher=""
  echo >&2
fi
if [ "$status" != 0 ]; then
  echo "record.sh: ffmpeg ended with status $status" >&2
  exit 1
fi
done=1
frames=0
for a in "${acts[@]}"; do frames=$((frames + $(wc -l <"$(record_dir "$a")/frames.log"))); done
show_length
echo "Recorded $out: $frames frames, $total s"
