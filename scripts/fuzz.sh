#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for SECONDS (default 60), one corpus folder per target under
# build-fuzz/corpus/. Fails when a target finds a crash, a leak or a time-out.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
jobs=${FUZZ_JOBS:-3}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKIV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" --target "${targets[@]}" kivpack kivdata kiv_meshes_tool -j"$jobs"

# Seed archives made by our own tool from a few small files.
seed_dir=$build/seed-files
mkdir -p "$seed_dir/KIV1"
printf 'ABABABA' > "$seed_dir/KIV1/A.TXT"
head -c 600 /dev/zero | tr '\0' 'x' > "$seed_dir/KIV1/B.RAW"
seq 1 200 > "$seed_dir/NUMS.TXT"
# Seed meshes and animations made by our own generators.
"$build/tools/kivdata/kivdata" "$build/seed-data" >/dev/null
mkdir -p "$build/seed-data/meshes"
"$build/show/kivmeshes" "$build/seed-data/meshes" >/dev/null
# Copies the generated files ending in SUFFIX, up to 16 KB each, into corpus folder DIR.
seed_from_data() {
  find "$build/seed-data" -iname "*$2" -size -16k -exec cp {} "$1" \;
}

failed=()
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  if [ -z "$(ls -A "$corpus")" ]; then
    case $t in
      fuzz_fib2) for c in NONE HUFF LZW1; do
                   "$build/tools/kivpack/kivpack" create --fib2 --codec $c -C "$seed_dir" "$corpus/seed_$c" KIV1 NUMS.TXT
                 done ;;
      fuzz_igl1) "$build/tools/kivpack/kivpack" create --igl1 -C "$seed_dir/KIV1" "$corpus/seed" A.TXT B.RAW ;;
      # The first byte asks for the target's own small song (1) or sample (3), unchanged.
      fuzz_sound) printf '\x01' > "$corpus/seed_song"; printf '\x03' > "$corpus/seed_sample" ;;
      *) cp "$seed_dir/NUMS.TXT" "$corpus/seed" ;;
    esac
  fi
  case $t in
    fuzz_zob|fuzz_bin|fuzz_asc|fuzz_zan) seed_from_data "$corpus" ".${t#fuzz_}" ;;
  esac
  echo "== $t: $seconds s"
  if ! (cd "$build" && "$build/fuzz/$t" "$corpus" -max_total_time="$seconds" -timeout=10 \
          -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/$t-" 2>"$build/$t.log"); then
    tail -40 "$build/$t.log"
    failed+=("$t")
  else
    grep -E 'stat::number_of_executed_units|Done' "$build/$t.log" | tail -2 || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]} (artifacts in $build)"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean for $seconds s each"
