#!/usr/bin/env bash
# Builds and runs the game. Installs what is missing first (scripts/deps.sh).
#
#   bash scripts/play.sh          optimised native build; a window if there is a display, else a
#                                 headless run in which the driving bot plays the first career
#                                 level in India (on a throw-away store, never the player's)
#   bash scripts/play.sh --web    the browser build, served on port 8080 of every interface, so a
#                                 phone on the same network can open it (PORT=N to change the port)
# Other arguments go to the game (native builds only).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs

if [[ ${1:-} == "--web" ]]; then
  bash scripts/deps.sh
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs"
  # Only build/web/site is served: the game's .js and .wasm and the HTML shell, read-only.
  exec node scripts/serve.mjs build/web/site --host 0.0.0.0 --port "${PORT:-8080}"
fi

bash scripts/deps.sh --native
cmake --preset native-release >/dev/null
cmake --build --preset native-release -j "$jobs" --target slipangle
game=build/native-release/src/app/slipangle

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$game" "$@"
fi
echo "play.sh: no display found; the driving bot plays career level 1 in India, headless"
exec bash scripts/demo.sh "$game" "$@"
