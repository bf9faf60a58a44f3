#!/usr/bin/env bash
# Renders the show headless into one MP4 with its sound. The show runs on a virtual clock, so
# any stretch of it can be played on its own (KIV_START) with exactly the frames of a whole run:
# the acts' timelines are cut into segments, each segment's act streams the frames that changed
# (KIV_VIDEO_PIPE_FORMAT=mkv) into an ffmpeg of its own, all of them at once, and the encoded
# segments are joined without encoding them again (--jobs 1: the acts stream into one ffmpeg
# instead). ffmpeg turns the changed frames into a constant 70.086 frames a second, one video
# frame per retrace of the frame log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  cat <<'HELP'
usage: scripts/record.sh [--act 1|2|both] [--size 1600x1200|960x720|native] [--jobs N] [OUT.mp4]

Plays the act (default 1) headless on the virtual clock and encodes it with its sound into
OUT.mp4 (default: show.mp4 in the current folder): H.264 at 70.086 frames a second, one frame
per retrace, AAC sound. --act both plays act one, then act two, into the one file.
--size: 1600x1200 (default; every pixel a 5x6 block, the 4:3 shape), 960x720, or native
(320x200, shown at 4:3). Needs ffmpeg (scripts/install-deps.sh).
--jobs N: cut the show into N segments and play and encode them all at once (default: one for
each processor, up to 16); --jobs 1 plays and encodes the show in one pass, act and ffmpeg side
by side.

Settings (environment):
  KIV_SHOW_DIR=DIR          the show directory to play (default: build it into build/show)
  KIV_BUILD_DIR=DIR         where to build it (default build/)
  KIV_RECORD=DIR            keep each act's frames.log and audio.wav in DIR/act1, DIR/act2
  KIV_RECORD_AUDIO=hq       mix at 44100 Hz 16-bit (--act both always does, so that both acts
                            have one sound format)
  KIV_MAX_SECONDS=N         record only the first N seconds of each act
  KIV_RECORD_LOSSLESS=1     lossless H.264 (-qp 0): the decoded frames are the pictures exactly,
                            for comparing two recordings frame by frame
HELP
}

act=1
size=1600x1200
jobs=$(( $(nproc) < 16 ? $(nproc) : 16 ))
out=show.mp4
outs=0
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --act) act="${2:-}"; shift 2 || true ;;
    --act=*) act="${1#--act=}"; shift ;;
    --size) size="${2:-}"; shift 2 || true ;;
    --size=*) size="${1#--size=}"; shift ;;
    --jobs) jobs="${2:-}"; shift 2 || true ;;
    --jobs=*) jobs="${1#--jobs=}"; shift ;;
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
case "$jobs" in
  [1-9]|[1-5][0-9]|6[0-4]) ;;
  *) echo "record.sh: --jobs wants a whole number from 1 to 64, not \"$jobs\"" >&2; exit 2 ;;
esac
quality=(-crf 20)
[ "${KIV_RECORD_LOSSLESS:-}" != 1 ] || quality=(-qp 0)
[ "$outs" -le 1 ] || { echo "record.sh: one output file only" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "record.sh: needs ffmpeg (scripts/install-deps.sh installs it)" >&2; exit 1; }
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
mkdir -p "$(dirname "$out")"

if [ -n "${KIV_SHOW_DIR:-}" ]; then
  show="$(cd "$KIV_SHOW_DIR" && pwd)"
else
  build="${KIV_BUILD_DIR:-$root/build}"
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
  # Only what the acts played need: each target's up-to-date check costs a good part of a second.
  targets=(songs)
  for a in "${acts[@]}"; do
    if [ "$a" = 1 ]; then targets+=(kiv1 kiv_act_one_data); else targets+=(kiv2 kiv_act_two_data); fi
  done
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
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
running=()
done=0
# Whatever happens, no temporary file stays, and a video cut short is not left to look whole.
# A stopped act closes its pipe and waits for its ffmpeg, so waiting for the acts leaves no
# writer in the temporary folder.
cleanup() {
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  [ -z "$encoder" ] || { kill "$encoder" 2>/dev/null; wait "$encoder" 2>/dev/null; } || true
  local pid
  for pid in "${running[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${running[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ "$done" = 1 ] || rm -f "$out"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

program() { [ "$1" = 1 ] && echo kiv1.dat || echo kiv2.dat; }
record_dir() { if [ -n "$keep" ]; then echo "$keep/act$1"; else echo "$tmp/rec$1"; fi; }

# ended ACT STATUS ERR: whether the act's run ended well; if not, says so with the end of its
# error output. A run cut short by KIV_MAX_SECONDS (status 2 with its message) counts as done.
ended() {
  if [ "$2" = 2 ] && grep -q "passed KIV_MAX_SECONDS" "$3"; then return 0; fi
  [ "$2" != 0 ] || return 0
  echo "record.sh: act $1 ended with status $2:" >&2
  tail -n 5 "$3" >&2
  return 1
}

# play ACT [PIPE]: the act headless from the show directory; with PIPE its stream goes there.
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
  ended "$1" "$status" "$tmp/act$1.err"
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

# progress_line DONE_SECONDS START: how much of the show is encoded, and how fast against the clock.
progress_line() {
  awk -v s="$1" -v total="$total" -v start="$2" -v now="$(date +%s.%N)" 'BEGIN {
    w = now - start
    printf("\rrecording: %.1f of %.1f s, %.1fx real time ", s, total, (w > 0 ? s / w : 0)) > "/dev/stderr" }'
}

frames=0
count_frames() {
  frames=0
  for a in "${acts[@]}"; do frames=$((frames + $(wc -l <"$(record_dir "$a")/frames.log"))); done
}

# --- one pass: the acts stream into one ffmpeg through fifos ---
one_pass() {
  # On a terminal a first run of each act without pictures, which is quick, gives the length
  # the progress line counts towards.
  if [ -t 2 ]; then
    for a in "${acts[@]}"; do play "$a"; done
    show_length
  fi

  local list="$tmp/acts.txt"
  echo "ffconcat version 1.0" >"$list"
  for a in "${acts[@]}"; do
    mkfifo "$tmp/act$a.mkv"
    echo "file '$tmp/act$a.mkv'" >>"$list"
  done

  local progress=()
  if [ -t 2 ]; then
    mkfifo "$tmp/progress"
    progress=(-progress "$tmp/progress")
    local start
    start=$(date +%s.%N)
    # ffmpeg's progress blocks.
    while IFS='=' read -r key value; do
      if [ "$key" = out_time_us ] && [ "$value" != N/A ]; then progress_line "$(awk -v t="$value" 'BEGIN { print t / 1e6 }')" "$start"; fi
    done <"$tmp/progress" &
    watcher=$!
  fi

  # One video frame per retrace: the fps filter repeats each picture until the next one came.
  ffmpeg -nostdin -hide_banner -loglevel error -y "${progress[@]}" \
    -f concat -safe 0 -i "$list" \
    -map 0:v:0 -map 0:a:0? \
    -vf "$picture,fps=125875/1796" -c:v libx264 -preset ultrafast "${quality[@]}" \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
    -c:a aac -b:a 192k -movflags +faststart "$out" &
  encoder=$!

  for a in "${acts[@]}"; do
    play "$a" "$tmp/act$a.mkv" || exit 1
  done
  local status=0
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
}

# --- in segments: acts and ffmpegs side by side, joined at the end ---

# The segments, one line each: "ACT FIRST COUNT START_US LAST_US", FIRST the 1-based line of
# the act's frame log the segment starts at, COUNT its frames, START_US and LAST_US the times
# of its first and last. `jobs` segments in all, of about equal encoding work: a frame whose
# picture changed costs the encoder about CHANGED_COST times a repeat, so the acts get their
# shares of the segments (at least one each) and the cuts fall by that work, not by frame counts.
CHANGED_COST=3
# work ACT: the encoding work of the act's frames, in repeats.
work() {
  awk -v w="$CHANGED_COST" '{ s += (NR == 1 || $2 != p) ? w : 1; p = $2 } END { print s + 0 }' "$(record_dir "$1")/frames.log"
}
plan_segments() {
  local lines=() a
  for a in "${acts[@]}"; do
    lines+=("$(wc -l <"$(record_dir "$a")/frames.log")")
    [ "${lines[-1]}" -gt 0 ] || { echo "record.sh: act $a's frame log is empty" >&2; exit 1; }
  done
  local parts=("$jobs")
  if [ "${#acts[@]}" = 2 ]; then
    local first all
    first=$(work "${acts[0]}")
    all=$((first + $(work "${acts[1]}")))
    parts[0]=$(((2 * jobs * first + all) / (2 * all)))
    [ "${parts[0]}" -ge 1 ] || parts[0]=1
    [ "${parts[0]}" -lt "$jobs" ] || parts[0]=$((jobs - 1))
    parts[1]=$((jobs - parts[0]))
  fi
  local i
  for i in "${!acts[@]}"; do
    awk -v act="${acts[$i]}" -v n="${lines[$i]}" -v k="${parts[$i]}" -v w="$CHANGED_COST" '
      { t[NR] = $1; sum[NR] = sum[NR - 1] + ((NR == 1 || $2 != p) ? w : 1); p = $2 }
      END {
        if (k > n) k = n
        from = 1
        for (i = 0; i < k; i++) {
          # The segment ends where the work so far reaches its share, leaving a frame at least
          # for each segment after it; the last one ends with the act.
          to = from
          if (i == k - 1) to = n
          else {
            goal = sum[n] * (i + 1) / k
            while (to < n - (k - 1 - i) && sum[to] < goal) to++
          }
          print act, from, to - from + 1, t[from], t[to]
          from = to + 1
        }
      }' "$(record_dir "${acts[$i]}")/frames.log"
  done
}

# Microseconds as KIV_START's seconds.
seconds() { printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)); }

# The command each segment's act pipes its stream to (the act hands it REC_SEGMENT, the path
# its files start with, and REC_FILTER): ffmpeg keeps the segment's frames, starting the video at
# 0 with a key frame. The act runs on to the whole second after its last frame; what ffmpeg no
# longer reads is drained so that the act ends cleanly.
segment_pipe='ffmpeg -nostdin -hide_banner -loglevel error -y -progress "$REC_SEGMENT.progress" \
  -f matroska -i pipe:0 -map 0:v:0 -vf "$REC_FILTER" -c:v libx264 -preset ultrafast -threads "$REC_THREADS" \
  $REC_QUALITY -colorspace bt709 -color_primaries bt709 -color_trc bt709 -an "$REC_SEGMENT.mp4"
status=$?; cat > /dev/null; exit $status'

# start_segment I ACT FIRST COUNT START_US LAST_US: the segment's act in the background, its pid
# in `running`.
start_segment() {
  local seg="$tmp/seg$1"
  mkdir -p "$seg"
  (cd "$show" && KIV_VIDEO=headless KIV_RECORD="$seg" KIV_START="$(seconds "$5")" \
    KIV_MAX_SECONDS=$(($6 / 1000000 + 1)) KIV_VIDEO_PIPE_FORMAT=mkv KIV_VIDEO_PIPE="$segment_pipe" \
    REC_SEGMENT="$seg" REC_FILTER="$picture,fps=125875/1796,trim=end_frame=$4,setpts=PTS-STARTPTS" \
    REC_THREADS="$threads" REC_QUALITY="${quality[*]}" \
    exec "./$(program "$2")" </dev/null >"$seg.out" 2>"$seg.err") &
  running[$1]=$!
}

# finish_segment I ACT FIRST COUNT: waits for the segment and checks it: its frames are the
# whole run's from FIRST on (their times and pictures' CRCs), and its video holds COUNT of them.
finish_segment() {
  local seg="$tmp/seg$1" status=0
  wait "${running[$1]}" || status=$?
  unset "running[$1]"
  ended "$2" "$status" "$seg.err" || exit 1
  if ! cmp -s <(head -n "$4" "$seg/frames.log") <(tail -n +"$3" "$(record_dir "$2")/frames.log" | head -n "$4"); then
    echo "record.sh: act $2 from frame $3 did not play as in the whole run" >&2
    exit 1
  fi
  # ffmpeg's last progress block counts the frames it wrote.
  local made
  made=$(awk -F= '$1 == "frame" { n = $2 } END { print n }' "$seg.progress" 2>/dev/null || true)
  if [ "$made" != "$4" ]; then
    echo "record.sh: the video of act $2 from frame $3 has ${made:-no} frames, not $4" >&2
    exit 1
  fi
  # Its length, exact to the microsecond on the whole video's clock: an MP4's own is rounded
  # to the millisecond, and the join places each segment where the one before it ends.
  awk -v from="$joined" -v to=$((joined + $4)) -v seg="$seg.mp4" 'BEGIN {
    us = 1796e6 / 125875
    printf("file '\''%s'\''\nduration %.6f\n", seg, (int(to * us + 0.5) - int(from * us + 0.5)) / 1e6) }' \
    >>"$tmp/segments.txt"
  joined=$((joined + $4))
}

# The sound, encoded once from the acts' WAVs: each act's from its first retrace to the end of
# its last (cut, or filled with silence), as the act's own stream would carry it, one act after
# the other. Runs in the background, as ffmpeg itself, so that a stop reaches it.
encode_sound() {
  local inputs=() graph="" labels="" a n=0 wav rate first last
  for a in "${acts[@]}"; do
    wav="$(record_dir "$a")/audio.wav"
    first=$(head -n 1 "$(record_dir "$a")/frames.log" | cut -d' ' -f1)
    last=$(tail -n 1 "$(record_dir "$a")/frames.log" | cut -d' ' -f1)
    if [ -s "$wav" ]; then
      rate=$(od -An -tu4 -j24 -N4 "$wav" | tr -d ' ')
      inputs+=(-i "$wav")
    else
      rate=44100
      inputs+=(-f lavfi -i "anullsrc=r=$rate:cl=stereo")
    fi
    graph+=$(awk -v n="$n" -v r="$rate" -v f="$first" -v l="$last" 'BEGIN {
      s = int(f * r / 1e6); e = int((l + 14268) * r / 1e6)
      printf("[%d:a]atrim=start_sample=%d:end_sample=%d,asetpts=PTS-STARTPTS,apad=whole_len=%d[a%d];", n, s, e, e - s, n) }')
    labels+="[a$n]"
    n=$((n + 1))
  done
  graph+="${labels}concat=n=$n:v=0:a=1[a]"
  exec ffmpeg -nostdin -hide_banner -loglevel error -y "${inputs[@]}" -filter_complex "$graph" -map '[a]' \
    -c:a aac -b:a 192k "$tmp/sound.m4a"
}

# The segments' encoded seconds, from their ffmpegs' progress, on one line every half second.
watch_segments() {
  local start="$1" s
  while :; do
    s=$(awk -F= '$1 == "out_time_us" && $2 != "N/A" { t[FILENAME] = $2 }
      END { for (f in t) s += t[f]; print s / 1e6 }' "$tmp"/seg*.progress 2>/dev/null || echo 0)
    progress_line "$s" "$start"
    sleep 0.5
  done
}

in_segments() {
  local start a
  start=$(date +%s.%N)
  # A first run of each act without pictures, which is quick, gives the frames to cut at.
  for a in "${acts[@]}"; do play "$a"; done
  show_length

  local plan i=0 status=0
  plan=$(plan_segments)
  encode_sound &
  encoder=$!
  local k
  k=$(wc -l <<<"$plan")
  threads=$(((2 * $(nproc) + k - 1) / k))
  while read -r a first count t0 t1; do
    start_segment "$i" "$a" "$first" "$count" "$t0" "$t1"
    i=$((i + 1))
  done <<<"$plan"
  if [ -t 2 ]; then
    watch_segments "$start" &
    watcher=$!
  fi

  echo "ffconcat version 1.0" >"$tmp/segments.txt"
  joined=0
  i=0
  while read -r a first count t0 t1; do
    finish_segment "$i" "$a" "$first" "$count"
    i=$((i + 1))
  done <<<"$plan"
  wait "$encoder" || status=$?
  encoder=""
  [ "$status" = 0 ] || { echo "record.sh: ffmpeg ended with status $status encoding the sound" >&2; exit 1; }
  if [ -n "$watcher" ]; then
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    watcher=""
    progress_line "$total" "$start"
    echo >&2
  fi

  # The segments one after the other, and the sound: no encoding again.
  ffmpeg -nostdin -hide_banner -loglevel error -y -f concat -safe 0 -i "$tmp/segments.txt" -i "$tmp/sound.m4a" \
    -map 0:v:0 -map 1:a:0 -c copy -movflags +faststart "$out" || {
    echo "record.sh: ffmpeg could not join the segments" >&2
    exit 1
  }
}

if [ "$jobs" = 1 ]; then one_pass; else in_segments; fi
done=1
count_frames
show_length
echo "Recorded $out: $frames frames, $total s"
