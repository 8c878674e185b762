#!/usr/bin/env bash
# Installs every Debian package the game needs to build, run and be tested. Safe to run again:
# it asks apt only for what is missing, so a ready machine pays a few dpkg queries and nothing else.
# `install-deps.sh web` installs instead what only the WebAssembly build asks for (scripts/web.sh):
# the compiler, a browser for its tests, and Bullet's Debian source package unpacked in DIR
# (`install-deps.sh web DIR`; default build/web-deps), since Debian ships no wasm build of it.
set -euo pipefail

group="${1:-default}"

packages=(
  # toolchain and build tools (a minimal Debian has none of them)
  g++ make cmake ninja-build pkg-config git ca-certificates
  # tests and benchmarks; valgrind counts the perf gate's instructions (bench/perf_gate.sh)
  googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind
  # engine libraries
  libbullet-dev libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core
  # sound: OpenAL Soft (its loopback device renders headless runs and tests on the frame clock)
  libopenal-dev
  # software OpenGL and a virtual display for window and screenshot tests
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  # the fuzz harnesses (scripts/fuzz.sh): clang and libFuzzer's runtime, which Debian ships apart
  clang libclang-rt-14-dev
)

if [ "$group" = web ]; then
  packages=(
    # C++ to WebAssembly; its JavaScript optimiser needs acorn
    emscripten node-acorn
    # the browser tests: headless Chromium (WebGL2 through SwiftShader), driven over DevTools
    chromium python3-websocket
    # unpacking Bullet's source package
    dpkg-dev
  )
elif [ "$group" != default ]; then
  echo "install-deps: unknown group '$group' (known: web)" >&2
  exit 2
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$group" = web ]; then
  # Bullet's source, from the same Debian release as the desktop's libbullet-dev. apt-get source
  # needs a deb-src entry; one is made from the machine's own deb entries when none exists.
  src_dir="${2:-build/web-deps}"
  if ! compgen -G "$src_dir/bullet-*/CMakeLists.txt" >/dev/null; then
    if ! apt-get source --print-uris bullet >/dev/null 2>&1; then
      list=/etc/apt/sources.list.d/stillblade-deb-src.sources
      echo "install-deps: adding deb-src entries ($list)"
      tmp="$(mktemp)"
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        [ "$f" = "$list" ] && continue
        sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
        echo >>"$tmp"
      done
      if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' >"$tmp.list" || true
        [ -s "$tmp.list" ] && "${sudo_cmd[@]}" cp "$tmp.list" /etc/apt/sources.list.d/stillblade-deb-src.list
        rm -f "$tmp.list"
      fi
      [ -s "$tmp" ] && "${sudo_cmd[@]}" cp "$tmp" "$list"
      rm -f "$tmp"
      "${sudo_cmd[@]}" apt-get update -qq
    fi
    mkdir -p "$src_dir"
    (cd "$src_dir" && apt-get source -qq bullet)
  fi
fi
