#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them all, or only those whose names are given
# (act_one files kernel platform render sound ...). Speed goals are read off their output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$root"/build-bench/bench/*/bench_*; do names+=("$(basename "$f" | sed 's/^bench_//')"); done
fi
for n in "${names[@]}"; do
  exe=$(ls "$root"/build-bench/bench/*/bench_"$n" 2>/dev/null | head -1)
  [ -x "$exe" ] || { echo "no benchmark named $n"; exit 1; }
  echo "== $n"
  (cd "$root/build-bench/show" && "$exe")
done
