#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when everything is present.
# Run as root (CI) or through sudo.
#   install-deps.sh          everything: the build, the tests, the fuzzers and the benchmarks
#   install-deps.sh --play   only what building and playing the show needs
set -euo pipefail
play_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libmikmod-dev
)
packages=(
  "${play_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev libfuzzer-14-dev
  xvfb xauth xdotool ffmpeg sox ncompress python3 imagemagick libxdamage-dev openbox
)
case "${1:-}" in
  "") ;;
  --play) packages=("${play_packages[@]}") ;;
  --help)
    echo "usage: install-deps.sh [--play]"
    echo "  installs every package the build, tests, fuzzers and benchmarks need;"
    echo "  --play only those the build of the show and playing it need"
    exit 0 ;;
  *) echo "install-deps.sh: unknown option $1 (install-deps.sh --help says how)" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
