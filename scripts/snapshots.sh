#!/usr/bin/env bash
# Snapshots of both acts for a person to look at: one or more PNG pictures inside every picture
# screen, 2D effect and 3D scene, named by what they show (act two's names start with "a2_").
#   scripts/snapshots.sh [OUTPUT_DIR] [BUILD_DIR]     (defaults: build/snapshots, build)
# A first headless run finds where the 3D scenes fall on the act's clock (debug.log); every
# other time follows from those and from the songs' row timelines (tests/sound/golden/*.timeline,
# kept with the songs), since the act waits only on song positions and rows, and its fades and
# slides last a fixed number of display frames. A second run takes the pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/snapshots"}
build=${2:-"$root/build"}
if [ ! -x "$build/show/kiv1.dat" ] || [ ! -f "$build/show/ROOT.FIB" ] || [ ! -f "$build/show/mind.uni" ] ||
   [ ! -x "$build/show/kiv2.dat" ] || [ ! -f "$build/show/DEMO.FB2" ]; then
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" --target kiv1 kiv2 kiv_act_one_data kiv_act_two_data songs -j3
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run DIR [SNAPSHOT_TIMES]: plays the act headless, recording into DIR
  mkdir -p "$1"
  (cd "$build/show" && KIV_VIDEO=headless KIV_RECORD="$1" KIV_SNAPSHOTS="${2:-}" ./kiv1.dat >"$1/console.txt" 2>&1) || {
    echo "kiv1.dat failed; see $1/console.txt" >&2
    exit 1
  }
  cp "$build/show/debug.log" "$1/debug.log"
}

run "$work/first"
scenes=$(grep '^3D scene ' "$work/first/debug.log") || { echo "no 3D scene lines in debug.log" >&2; exit 1; }

# scene FILE start|ended FIELD: the song position, row or act time (ms) of a scene line.
scene() {
  local line
  line=$(grep -F "3D scene \"$1\"" <<<"$scenes" | grep -F "$( [ "$2" = ended ] && echo '" ended:' || echo '":' )" | head -1)
  [ -n "$line" ] || { echo "no \"$2\" line for $1 in debug.log" >&2; exit 1; }
  sed -E 's/.*song position ([0-9]+) row ([0-9]+) at ([0-9]+) ms.*/\1 \2 \3/' <<<"$line" |
    awk -v f="$3" '{ print (f == "pos" ? $1 : f == "row" ? $2 : $3) }'
}

frame_us=14268     # one display frame at 70.086 Hz
fade=$((32 * frame_us / 1000))    # a fade: 32 steps, one a frame (456 ms)
slide=$((161 * frame_us / 1000))  # a slide: 161 steps, one a frame (2297 ms)

# The rows of a song as it plays, one line each: "INDEX POSITION ROW MS" (MS from the song's
# start), from its timeline in tests/sound/golden (one line a tick: tick, sample frame at
# 22050 Hz, position, row), so that positions of any length are counted as they play. An
# INDEX counts rows in the order they play.
rows_of() {
  awk '$3 != lp || $4 != lr { printf "%d %d %d %d\n", n++, $3, $4, int($2 * 1000 / 22050); lp = $3; lr = $4 }' \
    "$root/tests/sound/golden/$1.timeline"
}
wenz_rows=$(rows_of wenz.uni)
mind_rows=$(rows_of mind.uni)
# Look-ups in such a table (its text first): the index of (POS, ROW); the MS of an index; the
# last index that has started at MS; the first index from I on whose row is a beat start (the
# row modulo 16 is 0 or 1), is R or more, or (after I) is 0.
idx_of() { awk -v p="$2" -v r="$3" '$2 == p && $3 == r { print $1; exit }' <<<"$1"; }
ms_of() { awk -v i="$2" '$1 == i { print $4; exit }' <<<"$1"; }
idx_at() { awk -v t="$2" 'NR == 1 || $4 <= t { i = $1 } END { print i }' <<<"$1"; }
beat_from() { awk -v i="$2" '$1 >= i && $3 % 16 <= 1 { print $1; exit }' <<<"$1"; }
row_from() { awk -v i="$2" -v r="$3" '$1 >= i && $3 >= r { print $1; exit }' <<<"$1"; }
next_row0() { awk -v i="$2" '$1 > i && $3 == 0 { print $1; exit }' <<<"$1"; }

# The origin of a song on the act's clock, from a scene that started in it: the scene began
# somewhere inside its row, so the origin is the middle of that row less the song's time to it.
origin() {  # origin ROWS SCENE
  local i a b
  i=$(idx_of "$1" "$(scene "$2" start pos)" "$(scene "$2" start row)")
  a=$(ms_of "$1" "$i"); b=$(ms_of "$1" $((i + 1)))
  echo $(( $(scene "$2" start ms) - (a + b) / 2 ))
}
wenz0=$(origin "$wenz_rows" KIV1/LOGO3.ZAN)
mind0=$(origin "$mind_rows" WHO.ZAN)
at_wenz() { echo $((wenz0 + $(ms_of "$wenz_rows" "$(idx_of "$wenz_rows" "$1" "$2")"))); }  # that row's start
at_mind() { echo $((mind0 + $(ms_of "$mind_rows" "$(idx_of "$mind_rows" "$1" "$2")"))); }
at_mind_i() { echo $((mind0 + $(ms_of "$mind_rows" "$1"))); }       # the start of row index I
mind_idx_at() { idx_at "$mind_rows" $(($1 - mind0)); }              # the row index playing at a time
# The member list's beats: one starts when the row modulo 16 is 0 or 1.
next_beat() { beat_from "$mind_rows" "$(idx_of "$mind_rows" "$1" "$2")"; }  # from (POS, ROW) on
beat_after() {  # the first beat start at or after a time on the act's clock
  local i
  i=$(mind_idx_at "$1")
  [ "$(at_mind_i "$i")" -ge "$1" ] || i=$((i + 1))
  beat_from "$mind_rows" "$i"
}
# A wait for row >= R that starts at row index I ends at once when the row is already R or
# more, else at the first row R or more after it.
at_least_row() { row_from "$mind_rows" "$1" "$2"; }
# A time a share of the way through a scene: during SCENE at PERCENT of its length.
during() {
  local s e
  s=$(scene "$1" start ms); e=$(scene "$1" ended ms)
  echo $((s + (e - s) * $2 / 100))
}

names=()
times=()
shot() { names+=("$1"); times+=("$2"); }

# act.uni: the title fades in at once and stands until position 1 (7.68 s).
shot 01_title_fading_in 230
shot 02_title 4000
# wenz.uni: qzlogo from position 1 to its row 32, then presents to position 2.
shot 03_group_logo "$(at_wenz 1 16)"
shot 04_group_logo_fading_out $(( $(at_wenz 1 32) + fade / 2 ))
shot 05_presents "$(at_wenz 1 52)"
shot 06_logo3_start "$(during KIV1/LOGO3.ZAN 10)"
shot 07_logo3_middle "$(during KIV1/LOGO3.ZAN 50)"
shot 08_logo3_end "$(during KIV1/LOGO3.ZAN 95)"
# The polar feedback runs from after the scene's fade at position 3 to position 4.
shot 09_polar_feedback_early $(( $(at_wenz 3 0) + fade + 1500 ))
shot 10_polar_feedback "$(at_wenz 3 48)"
shot 11_what_start "$(during KIV1/WHAT.ZAN 10)"
shot 12_what_middle "$(during KIV1/WHAT.ZAN 50)"
shot 13_what_end "$(during KIV1/WHAT.ZAN 95)"
# WTF slides in right after the WHAT scene; the black hole turns until position 7.
what_end=$(scene KIV1/WHAT.ZAN ended ms)
shot 14_wtf_sliding_in $((what_end + slide / 2))
shot 15_black_hole "$(at_wenz 5 32)"
shot 16_black_hole_later "$(at_wenz 6 48)"
shot 17_wtf_sliding_out $(( $(at_wenz 7 0) + slide / 2 ))
# The picture-tile effect: a white wipe (200 rows, 10 ms each), a whitening and the picture
# out of white (64 steps of two frames each, one palette step and one retrace wait), then the
# ripple from position 8 (already playing by then) to its row 32.
tiles=$(( $(at_wenz 7 0) + slide ))
steps=$((64 * 2 * frame_us / 1000))
shot 18_white_wipe $((tiles + 1000))
shot 19_girl_out_of_white $((tiles + 2000 + steps + steps / 2))
shot 20_girl_ripple "$(at_wenz 8 20)"
shot 21_girl_ripple_later "$(at_wenz 8 30)"
shot 22_girl_fading_out $(( $(at_wenz 8 32) + fade / 2 ))
# mind.uni: the WHO scene from 0.5 s, KNOW slides in at position 1 and out at its row 52.
shot 23_who_start "$(during WHO.ZAN 10)"
shot 24_who_middle "$(during WHO.ZAN 50)"
shot 25_who_end "$(during WHO.ZAN 95)"
shot 26_know "$(at_mind 1 40)"
shot 27_know_sliding_out $(( $(at_mind 1 52) + slide / 2 ))
# The member list from position 2, or when the slide out ends if that is later: an entry a
# beat, the name from the beat's start, the role from its row 7; after four entries the BEER
# scene, after four more BEER2.
list_start=$(( $(at_mind 1 52) + slide ))
[ "$list_start" -ge "$(at_mind 2 0)" ] || list_start=$(at_mind 2 0)
g1=$(beat_after "$list_start")
shot 28_members1_name "$(at_mind_i $((g1 + 3)))"
shot 29_members1_role "$(at_mind_i $((g1 + 16 + 10)))"
shot 30_members1_last "$(at_mind_i $((g1 + 48 + 10)))"
shot 31_beer_start "$(during BEER.ZAN 10)"
shot 32_beer_middle "$(during BEER.ZAN 50)"
shot 33_beer_end "$(during BEER.ZAN 95)"
g2=$(next_beat "$(scene BEER.ZAN ended pos)" "$(scene BEER.ZAN ended row)")
shot 34_members2_name "$(at_mind_i $((g2 + 3)))"
shot 35_members2_role "$(at_mind_i $((g2 + 32 + 10)))"
shot 36_beer2_start "$(during BEER2.ZAN 10)"
shot 37_beer2_middle "$(during BEER2.ZAN 50)"
shot 38_beer2_end "$(during BEER2.ZAN 95)"
g3=$(next_beat "$(scene BEER2.ZAN ended pos)" "$(scene BEER2.ZAN ended row)")
shot 39_members3_name "$(at_mind_i $((g3 + 3)))"
shot 40_members3_role "$(at_mind_i $((g3 + 48 + 10)))"
shot 41_members3_last "$(at_mind_i $((g3 + 80 + 10)))"
# Six entries end the third group; KOFFADV slides in at once and out at row 56 or later.
koff=$(at_mind_i $((g3 + 96)))
shot 42_koffadv $((koff + slide + 300))
# POSE1 fades in after the slide out and stands until row 61 or later.
koff_out=$(at_least_row "$(mind_idx_at $((koff + slide)))" 56)
pose=$(( $(at_mind_i "$koff_out") + slide ))
shot 43_pose_fading_in $((pose + fade / 2))
shot 44_pose $((pose + fade + 1000))
# The logo-tile effect: qzlog2 fades in when the pose has faded out, stands to row 62, pumps
# from the next row 0 to row 31 and bursts to row 63.
pose_out=$(at_least_row "$(mind_idx_at $((pose + fade)))" 61)
logo_in=$(( $(at_mind_i "$pose_out") + 2 * fade ))  # the pose faded out, the logo faded in
logo_n=$(at_least_row "$(mind_idx_at "$logo_in")" 62)
logo0=$(next_row0 "$mind_rows" "$logo_n")
shot 45_tile_logo $(( (logo_in + $(at_mind_i "$logo0")) / 2 ))
shot 46_tile_logo_pump "$(at_mind_i $((logo0 + 16)))"
shot 47_tile_logo_burst "$(at_mind_i $((logo0 + 44)))"

list=$(IFS=,; echo "${times[*]}")
run "$work/second" "$list"
rm -f "$out"/[0-9][0-9]_*.png
for i in "${!names[@]}"; do
  t=${times[$i]}
  if [ -f "$work/second/snap_$t.png" ]; then
    cp "$work/second/snap_$t.png" "$out/${names[$i]}.png"
  else
    echo "no snapshot at $t ms for ${names[$i]}" >&2
  fi
done

# Act two waits only on its own songs, each started from a fixed order, and its scenes run a fixed
# number of frames on the act's clock, so its times are fixed; the README's timeline lists them.
a2_names=(a2_01_title a2_02_flight a2_03_warp_stars a2_04_briefing a2_05_hyperspace
          a2_06_battle_ring a2_07_battle a2_08_battle_late a2_09_afterimage a2_10_entry
          a2_11_plasma a2_12_landing a2_13_globe a2_14_frenk a2_15_epilogue a2_16_landscape
          a2_17_landscape_credits a2_18_credits_world a2_19_closing_scroll a2_20_closing_end)
a2_times=(3500 8600 13600 17100 22600 31600 41600 57600 60600 64100
          70600 73100 90100 93600 102600 108200 118200 143200 193200 233200)
mkdir -p "$work/act2"
(cd "$build/show" && KIV_VIDEO=headless KIV_RECORD="$work/act2" KIV_SNAPSHOTS="$(IFS=,; echo "${a2_times[*]}")" \
   ./kiv2.dat >"$work/act2/console.txt" 2>&1) || { echo "kiv2.dat failed; see $work/act2/console.txt" >&2; exit 1; }
rm -f "$out"/a2_[0-9][0-9]_*.png
for i in "${!a2_names[@]}"; do
  t=${a2_times[$i]}
  if [ -f "$work/act2/snap_$t.png" ]; then
    cp "$work/act2/snap_$t.png" "$out/${a2_names[$i]}.png"
  else
    echo "no snapshot at $t ms for ${a2_names[$i]}" >&2
  fi
  names+=("${a2_names[$i]}")
  times+=("$t")
done

printf '%s\n' "$scenes" >"$out/scenes.txt"
for i in "${!names[@]}"; do printf '%8d ms  %s\n' "${times[$i]}" "${names[$i]}"; done >"$out/times.txt"
echo "Snapshots written to $out:"
cat "$out/times.txt"
