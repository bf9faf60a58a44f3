#!/bin/sh
# Writes the renderer's golden frames (every shading type of both engine builds) as PNG
# pictures for a person to look at: scripts/golden-png.sh [OUTPUT_DIR] [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/build/golden-png"}
build=${2:-"$here/build"}
cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" --target test_render -j3
mkdir -p "$out"
out=$(cd "$out" && pwd)
KIV_GOLDEN_PNG="$out" KIV_VIDEO=headless "$build/tests/render/test_render" \
  --gtest_filter='GoldenTest.EveryShadingTypeOfBothBuildsDrawsItsKnownFrame'
echo "Golden frames written to $out:"
ls "$out"
