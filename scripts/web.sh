#!/usr/bin/env bash
# The browser build of the game (WebAssembly + WebGL2, for phones).
#
#   scripts/web.sh [build]                        installs what is missing, builds build/web/
#   scripts/web.sh serve [--port N] [--bind ADDR] serves build/web/ (default 127.0.0.1:8080)
#   scripts/web.sh test                           builds, then runs the browser tests (label web)
#
# build/web/ holds index.html, stillblade.js, stillblade.wasm and stillblade.data (the assets).
# Everything comes from Debian packages (scripts/install-deps.sh web): Emscripten, and Bullet's
# source package, compiled for wasm once per build tree.
set -euo pipefail
cd "$(dirname "$0")/.."

command="${1:-build}"
[ $# -gt 0 ] && shift

build_dir=build/web-cmake
page_dir=build/web

# Emscripten's JavaScript optimiser needs acorn, which Debian keeps in its own node folder; a node
# from elsewhere on PATH does not look there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

build() {
  scripts/install-deps.sh          # the header-only libraries and the font the build embeds
  scripts/install-deps.sh web build/web-deps
  local started=$SECONDS
  cmake --preset web >/dev/null
  cmake --build --preset web -j"${STILLBLADE_JOBS:-8}"
  local wasm js data
  wasm=$(stat -c %s "$page_dir/stillblade.wasm")
  js=$(stat -c %s "$page_dir/stillblade.js")
  data=$(stat -c %s "$page_dir/stillblade.data")
  local gz
  gz=$(cat "$page_dir/stillblade.wasm" "$page_dir/stillblade.js" "$page_dir/stillblade.data" | gzip -9 | wc -c)
  echo "web: $page_dir/ in $((SECONDS - started)) s: wasm $wasm + js $js + data $data = $((wasm + js + data)) bytes ($gz gzipped)"
}

serve() {
  local port=8080 bind=127.0.0.1
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) port="${2:?--port needs a number}"; shift 2 ;;
      --bind) bind="${2:?--bind needs an address}"; shift 2 ;;
      *) echo "web.sh serve: unknown option '$1' (known: --port N, --bind ADDR)" >&2; exit 2 ;;
    esac
  done
  if [ ! -f "$page_dir/index.html" ]; then
    echo "web.sh serve: $page_dir/ has no page yet; run scripts/web.sh first" >&2
    exit 1
  fi
  exec /usr/bin/python3 - "$page_dir" "$bind" "$port" <<'PY'
import functools, http.server, sys
root, bind, port = sys.argv[1], sys.argv[2], int(sys.argv[3])

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # A new build is seen at the next reload, never an old cached half of one.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer((bind, port), functools.partial(Handler, directory=root))
print("Stillblade: http://%s:%d/" % (bind, server.server_address[1]), flush=True)
server.serve_forever()
PY
}

case "$command" in
  build) build ;;
  serve) serve "$@" ;;
  test)
    build
    ctest --test-dir "$build_dir" -L web --output-on-failure
    ;;
  *)
    echo "usage: scripts/web.sh [build | serve [--port N] [--bind ADDR] | test]" >&2
    exit 2
    ;;
esac
