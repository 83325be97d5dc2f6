#!/usr/bin/env bash
# Builds and runs every test: the native suite, the optimised build with every benchmark run
# once, the same suite under the address and undefined-behaviour sanitizers, and the web build
# booted in headless Chromium. Every build treats a compiler warning as an error.
# Installs what is missing first (scripts/deps.sh). Exits non-zero if any stage failed.
#
#   bash scripts/test.sh                 all of it
#   bash scripts/test.sh native asan     only the named stages (native, release, asan, web)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=(native release asan web)
if [[ $# -gt 0 ]]; then
  for s in "$@"; do
    case "$s" in
      native | release | asan | web) ;;
      *) echo "test.sh: unknown stage: $s (stages: native release asan web)" >&2; exit 2 ;;
    esac
  done
  stages=("$@")
fi
wants() { [[ " ${stages[*]} " == *" $1 "* ]]; }

jobs=$(nproc)
start=$SECONDS
step() { printf '\n==== %s (%ds)\n' "$*" $((SECONDS - start)); }

step "dependencies"
if wants web; then bash scripts/deps.sh; else bash scripts/deps.sh --native; fi

# emcc runs on Node.js and needs Debian's node-acorn; harmless for the native builds.
export NODE_PATH=/usr/share/nodejs

# A warning in any build fails it: release-only and web-only warnings included.
werror=(-DSLIPANGLE_WERROR=ON)

native() {
  step "layers: what each folder and engine service may include"
  bash scripts/check_layers.sh
  step "native-debug: configure and build"
  cmake --preset native-debug "${werror[@]}" >/dev/null
  cmake --build --preset native-debug -j "$jobs"
  step "native-debug: tests"
  ctest --preset native-debug -j "$jobs"
  # The same suite as one process in a random order: no test may lean on what another left behind.
  step "native-debug: the whole suite in one process, shuffled"
  ./build/native-debug/tests/slipangle_tests --gtest_shuffle --gtest_brief=1
}

# The optimised build, and every benchmark once for a moment: a benchmark that reports an error
# (or crashes) fails the stage. The figures themselves are for reading, not for passing.
release() {
  step "native-release: configure and build"
  cmake --preset native-release "${werror[@]}" >/dev/null
  cmake --build --preset native-release -j "$jobs"
  step "native-release: benchmarks, once each"
  run_bench build/native-release/bench/slipangle_bench
  if [[ -x build/native-release/bench/slipangle_gl_bench ]] && command -v xvfb-run >/dev/null; then
    run_bench xvfb-run -a -s "-screen 0 1280x720x24" build/native-release/bench/slipangle_gl_bench
  fi
}
run_bench() {
  local out
  out=$(mktemp)
  local rc=0
  "$@" --benchmark_min_time=0.01 --benchmark_color=false 2>&1 | tee "$out" || rc=$?
  if [[ $rc -ne 0 ]] || grep -q "ERROR OCCURRED" "$out"; then
    rm -f "$out"
    echo "test.sh: a benchmark failed ($*)" >&2
    return 1
  fi
  rm -f "$out"
}

asan() {
  step "asan: configure and build"
  cmake --preset asan "${werror[@]}" >/dev/null
  cmake --build --preset asan -j "$jobs"
  step "asan: tests"
  ctest --preset asan -j "$jobs"
}

web() {
  step "web: configure and build"
  cmake --preset web "${werror[@]}" >/dev/null
  cmake --build --preset web -j "$jobs"
  step "web: the golden runs under Node.js give the native bits"
  node build/web/tests/web/slipangle_golden.js
  step "web: boot in headless Chromium"
  (cd tests/browser && SLIPANGLE_WEB_DIR="$PWD/../../build/web/site" node --test --test-concurrency=1 .)
}

# Every stage runs even when an earlier one failed, so one run shows every kind of breakage.
failed=()
# (Not "if ! stage": a tested command runs with errexit off, and a failed build would pass.)
for s in "${stages[@]}"; do
  set +e
  (set -e; "$s")
  rc=$?
  set -e
  [[ $rc -eq 0 ]] || failed+=("$s")
done

if [[ ${#failed[@]} -gt 0 ]]; then
  step "FAILED: ${failed[*]}"
  exit 1
fi
step "all passed: ${stages[*]}"
