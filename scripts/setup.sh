#!/usr/bin/env bash
# Installs the Debian 12 packages Velmora needs to build, run and test, when they are missing.
# Quick when everything is there already: it only asks dpkg.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libegl-dev libgl1-mesa-dri
  zlib1g-dev libassimp-dev
  fonts-liberation2  # Liberation Sans: narrow enough for the dialog-unit layouts (DejaVu Sans is not)
)
if [ "${1:-}" = "--test" ]; then
  PACKAGES+=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool
    assimp-testmodels
    clang libclang-rt-14-dev  # the sanitizer tree and the fuzz targets in it
    lld                       # links the test binaries several times faster than ld
    ccache                    # makes the second run of scripts/test.sh quick
    libtinyobjloader-dev      # a reference the OBJ benchmark measures against (bench/ only)
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
