#!/usr/bin/env bash
# Builds the libFuzzer harnesses (CMake preset "fuzz": clang, -fsanitize=fuzzer,address,undefined)
# and runs them, each on a corpus seeded from the real files (the data tables, the test scripts,
# a few store files) with the JSON dictionary fuzz/json.dict.
#
#   bash scripts/fuzz.sh                      every harness, a short fixed run (what CI does)
#   bash scripts/fuzz.sh --runs 10000000      every harness, that many executions each
#   bash scripts/fuzz.sh --time 3600 script   one harness (or several) for an hour each
#
# Corpora grow in build/fuzz/corpus/<harness>/ and are kept between runs; an input that crashes
# a harness lands in build/fuzz/findings/<harness>/ and the run fails. Harnesses: prefs_file
# store_copy script missions garage track cars settings replay.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(prefs_file store_copy script missions garage track cars settings replay)
runs=20000
seconds=""
names=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --time) seconds="$2"; shift 2 ;;
    -*) echo "fuzz.sh: unknown option: $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
[[ ${#names[@]} -gt 0 ]] || names=("${all[@]}")
for n in "${names[@]}"; do
  [[ " ${all[*]} " == *" $n "* ]] || { echo "fuzz.sh: no harness named '$n' (harnesses: ${all[*]})" >&2; exit 2; }
done

jobs=$(nproc)
[[ $jobs -le 8 ]] || jobs=8
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

seed() {
  local name="$1" dir="$2"
  mkdir -p "$dir"
  case "$name" in
    prefs_file | store_copy | replay) cp -n fuzz/seeds/"$name"/* "$dir"/ ;;
    script) cp -n tests/game/menu/scripts/*.jsonl "$dir"/ ;;
    missions | garage | cars | settings) cp -n data/"$name".json "$dir"/ ;;
    track) cp -n data/tracks/*.json "$dir"/ ;;
  esac
}

failed=()
for n in "${names[@]}"; do
  corpus=build/fuzz/corpus/$n
  findings=build/fuzz/findings/$n
  seed "$n" "$corpus"
  mkdir -p "$findings" build/fuzz/logs
  limit=(-runs="$runs")
  [[ -z "$seconds" ]] || limit=(-max_total_time="$seconds")
  echo "==== fuzz_$n ${limit[*]}"
  set +e
  build/fuzz/fuzz/fuzz_"$n" "${limit[@]}" -dict=fuzz/json.dict -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings"/ -print_final_stats=1 "$corpus" >"build/fuzz/logs/$n.log" 2>&1
  rc=$?
  set -e
  # The figures, and what went wrong when something did.
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY|fuzz check|.*runtime error)" \
    "build/fuzz/logs/$n.log" || true
  [[ $rc -eq 0 ]] || failed+=("$n")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz.sh: harnesses that found something: ${failed[*]} (inputs in build/fuzz/findings/)" >&2
  exit 1
fi
echo "fuzz.sh: all passed: ${names[*]}"
