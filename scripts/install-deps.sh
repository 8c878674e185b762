#!/usr/bin/env bash
# Installs every Debian package the game needs to build, run and be tested. Safe to run again:
# it asks apt only for what is missing, so a ready machine pays a few dpkg queries and nothing else.
set -euo pipefail

packages=(
  # toolchain and build tools (a minimal Debian has none of them)
  g++ make cmake ninja-build pkg-config git ca-certificates
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # engine libraries
  libbullet-dev libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core
  # sound: OpenAL Soft (its loopback device renders headless runs and tests on the frame clock)
  libopenal-dev
  # software OpenGL and a virtual display for window and screenshot tests
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  # the fuzz harnesses (scripts/fuzz.sh): clang and libFuzzer's runtime, which Debian ships apart
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
