#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them all, or only those whose names are given
# (act_one files kernel platform render sound ...). Each figure is shown with its goal beside
# it: the goals below come from the benchmarks' sources, and a benchmark that prints its own
# "goal:" keeps it. The measurements under Xvfb (bench/platform/*_under_xvfb.sh) run by hand;
# their names are listed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)"

# The goals of one benchmark program: lines of "pattern<TAB>goal", the first pattern that
# matches a result line (an awk regular expression) giving its goal.
goals() {
  local t=$'\t'
  case "$1" in
    act1_3d) printf '%s\n' "^BM_HeaviestFrame${t}under 1 ms on one core" \
                           "^BM_WholeActHeadless${t}at least 100 times faster than real time" ;;
    act_one) printf '%s\n' "^BM_${t}under 0.2 ms a frame on one core" ;;
    act_two) printf '%s\n' "^BM_WholeActTwoHeadless${t}at least 200 times faster than real time" \
                           "^BM_${t}under 1 ms a frame" ;;
    files) printf '%s\n' "^BM_UncompressCompared${t}ours_over_theirs at most 1.0" ;;
    kfedit) printf '%s\n' "^BM_EditorFrame${t}under 1 ms on one core" ;;
    platform) printf '%s\n' "^BM_RecordedFrames${t}at least 20,000 recorded frames a second" \
                            "^BM_StartToFirstFrame${t}under 50 ms" \
                            "^BM_PaintWindow${t}well under 1 ms a picture" ;;
    record) printf '%s\n' "^BM_GuardsAndChecksShareOfAnActRun${t}guards_pct and checks_pct each under 1" ;;
    render) printf '%s\n' "^GouraudMesh20000Faces${t}at least 500 frames a second (under 2000 us)" \
                          "^TexturedScene5000Faces${t}at least 1,000 frames a second (under 1000 us)" ;;
    sound) printf '%s\n' "^mixSong${t}cpu_share at most 0.01" ;;
    video) printf '%s\n' "^BM_DecodePcxPicture${t}under 0.2 ms" ;;
  esac
}

# Copies a benchmark's output, with the goal appended to each result line that has one and
# does not say its own.
beside_goals() {
  awk -v table="$1" '
    BEGIN {
      n = split(table, rows, "\n")
      for (i = 1; i <= n; i++) { split(rows[i], f, "\t"); pattern[i] = f[1]; goal[i] = f[2] }
    }
    {
      line = $0
      if (line !~ /goal:/)
        for (i = 1; i <= n; i++)
          if (pattern[i] != "" && line ~ pattern[i]) { line = line "   goal: " goal[i]; break }
      print line
      fflush()
    }'
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$root"/build-bench/bench/*/bench_*; do names+=("$(basename "$f" | sed 's/^bench_//')"); done
fi
for n in "${names[@]}"; do
  exe=$(ls "$root"/build-bench/bench/*/bench_"$n" 2>/dev/null | head -1 || true)
  [ -x "$exe" ] || { echo "no benchmark named $n"; exit 1; }
  echo "== $n"
  (cd "$root/build-bench/show" && "$exe" 2>&1) | beside_goals "$(goals "$n")"
done
if [ $# -eq 0 ]; then
  echo "== by hand, under Xvfb:"
  for f in "$root"/bench/platform/*_under_xvfb.sh; do
    goal=$(grep -m1 -o 'Goal: [^.]*' "$f" | sed 's/^Goal: /   goal: /' || true)
    echo "   ${f#"$root"/}$goal"
  done
fi
