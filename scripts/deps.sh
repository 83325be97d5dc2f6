#!/usr/bin/env bash
# Installs what building, playing and testing need on Debian 12, and only what is missing:
# Debian packages through apt-get, and the browser tests' npm packages into
# tests/browser/node_modules. Safe to run again and again; it does nothing once all is there.
#
#   bash scripts/deps.sh            everything (build, tests, web build and browser tests)
#   bash scripts/deps.sh --native   only what the native build and the native tests need
#   bash scripts/deps.sh --native --fuzz   that, and clang for the fuzz harnesses
set -euo pipefail
cd "$(dirname "$0")/.."

native_only=0
fuzz=0
for arg in "$@"; do
  case "$arg" in
    --native) native_only=1 ;;
    --fuzz) fuzz=1 ;;
    *) echo "deps.sh: unknown argument: $arg" >&2; exit 2 ;;
  esac
done

# Build tools and libraries (all header-only libraries, GoogleTest and Google Benchmark included).
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libglfw3-dev libglm-dev nlohmann-json3-dev libstb-dev libopenal-dev
  libgles-dev libegl-dev libgl1-mesa-dri
  fonts-dejavu-core
  xvfb xauth
)
if [[ $native_only -eq 0 ]]; then
  # The web build (emcc runs on Node.js) and the browser boot test.
  # node-terser minifies the page and the Emscripten runtime (web/tools/minify.mjs).
  packages+=(emscripten node-terser chromium ca-certificates)
fi
if [[ $native_only -eq 0 || $fuzz -eq 1 ]]; then
  # The fuzz harnesses: clang with libFuzzer and the sanitizer runtimes.
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
# Node.js and npm may come from Debian or from another Node.js distribution (whose nodejs package
# carries npm itself and conflicts with Debian's npm): look for the commands, not the packages.
if [[ $native_only -eq 0 ]]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "deps.sh: installing Debian packages: ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "deps.sh: missing packages (${missing[*]}) and neither root nor sudo to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [[ $native_only -eq 0 ]]; then
  node_major=$(node -p 'process.versions.node.split(".")[0]')
  if [[ $node_major -lt 18 ]]; then
    echo "deps.sh: warning: Node.js $(node --version) found; the browser tests need Node.js 18 or later" >&2
  fi
  # npm ci only when the installed tree is not the locked one. The browser comes from Debian:
  # never let a package download one of its own.
  if ! cmp -s tests/browser/package-lock.json tests/browser/node_modules/.slipangle-lock; then
    echo "deps.sh: installing npm packages for tests/browser"
    (
      cd tests/browser
      PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
      cp package-lock.json node_modules/.slipangle-lock
    )
  fi
fi
