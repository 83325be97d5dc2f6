#!/usr/bin/env bash
# The speed and size figures of the README's benchmark table, measured on this machine and
# printed as that table (Markdown).
#
#   bash scripts/bench.sh            native figures (optimised build, Google Benchmark, one process)
#   bash scripts/bench.sh --web      also the browser build: download size, frame cost in headless
#                                    Chromium, and a Lighthouse run (installs it into bench/web)
#
# Figures vary with the machine and its load; each benchmark reports its median of several runs.
set -euo pipefail
cd "$(dirname "$0")/.."

web=0
for a in "$@"; do
  case "$a" in
    --web) web=1 ;;
    *) echo "bench.sh: unknown argument: $a (use --web)" >&2; exit 2 ;;
  esac
done

jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --preset native-release >/dev/null
cmake --build --preset native-release -j "$jobs" >/dev/null
bin=build/native-release/src/app/slipangle
bench=build/native-release/bench/slipangle_bench

# Median real time of each benchmark, by name, in the unit Google Benchmark chose.
"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$tmp/bench.json" --benchmark_out_format=json >/dev/null 2>&1 || true

rows=()
row() { rows+=("| $1 | $2 | \`$3\` |"); }

median() {  # benchmark name regex -> "value unit"
  node -e '
    const r = require(process.argv[1]);
    const re = new RegExp(process.argv[2]);
    const b = r.benchmarks.find((x) => re.test(x.run_name || x.name) && x.aggregate_name === "median");
    if (!b) process.exit(1);
    // A frame of the level is given in CPU time (on a busy machine the wall clock also counts
    // the time the process waited), with the share of the physics step in it.
    const cpu = b.physics_step_share !== undefined || b.game_s_per_cpu_s !== undefined;
    let extra = b.game_s_per_cpu_s ? ` CPU (${Math.round(b.game_s_per_cpu_s)}× real time)` : "";
    if (b.physics_step_share !== undefined) {
      const t = b.cpu_time, unit = b.time_unit;
      extra = ` CPU: physics step ${+(t * b.physics_step_share).toPrecision(3)} ${unit}, the rest ${+(t * (1 - b.physics_step_share)).toPrecision(3)} ${unit}`;
    }
    console.log(`${+(cpu ? b.cpu_time : b.real_time).toPrecision(3)} ${b.time_unit}${extra}`);
  ' "$tmp/bench.json" "$1" 2>/dev/null || echo "n/a"
}

filter="--benchmark_filter=NAME"
while IFS='|' read -r label regex; do
  row "$label" "$(median "$regex")" "$bench ${filter/NAME/$regex}"
done <<'EOF'
Three-minute India career level with the bot, scene load included|^BM_LevelRun
Start-up of that level: scene load, the bot, one frame, teardown|^BM_LevelStartUp
A frame of that level, the bot driving|^BM_LevelFrameInIndiaLevel
Frame overhead, 1,000 objects × 3 components|^BM_FrameOverhead
Physics world step inside that level, the bot driving|^BM_PhysicsWorldStepInIndiaLevel
Physics world step, one car in a dressed level|^BM_PhysicsStepCarInDressedLevel
Vehicle step on a 51k-triangle mesh|^BM_CarOnMeshTrackStep
Wheel ray cast against that mesh|^BM_RaycastTrackMesh
The India level's own ray casts (wheel probes, edge line, wrong way), 18k of them|^BM_RaycastsInIndiaLevel
Gameplay frame plan (draw list)|^BM_GameplayFramePlan
Gameplay HUD paint|^BM_GameplayHudPaint
EOF

# The same level as a whole process, start-up and exit included, and the start-up alone (to the
# first frame of the level): five runs of each, interleaved, and their medians.
runs=5
for i in $(seq "$runs"); do
  rm -f "$tmp"/store.json*
  /usr/bin/time -f '%U %S %e' -a -o "$tmp/level.times" "$bin" --headless --scene India --bot --seconds 180 \
    --prefs "$tmp/store.json" >/dev/null 2>&1 || true
  rm -f "$tmp"/start.json*
  /usr/bin/time -f '%U %S %e' -a -o "$tmp/start.times" "$bin" --headless --scene India --frames 1 \
    --prefs "$tmp/start.json" >/dev/null 2>&1 || true
done
medians() {  # file of "user sys wall" lines -> "cpu wall", medians
  node -e '
    const rows = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n")
      .map((l) => l.trim().split(/\s+/).map(Number)).filter((r) => r.length === 3 && r.every(Number.isFinite));
    const med = (v) => { v.sort((a, b) => a - b); return v.length ? v[(v.length - 1) >> 1] : NaN; };
    console.log(`${med(rows.map((r) => r[0] + r[1])).toFixed(3)} ${med(rows.map((r) => r[2])).toFixed(3)}`);
  ' "$1"
}
read -r cpu wall < <(medians "$tmp/level.times")
ratio=$(node -e "console.log(Math.round(180 / Math.max(+process.argv[1], 0.001)))" "$cpu")
row "Same level as a process (/usr/bin/time, median of $runs)" "${cpu} s CPU, ${wall} s wall (${ratio}× real time)" \
  "/usr/bin/time $bin --headless --scene India --bot --seconds 180 --prefs FILE"
read -r start_cpu start_wall < <(medians "$tmp/start.times")
row "Start-up to the first frame of a level, process (median of $runs)" "${start_cpu} s CPU, ${start_wall} s wall" \
  "$bin --headless --scene India --frames 1 --prefs FILE"

if [[ $web -eq 1 ]]; then
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs" >/dev/null
  site=build/web/site
  size=$(node bench/web/first_download.mjs "$site" --json | node -e '
    const m = JSON.parse(require("fs").readFileSync(0, "utf8"));
    console.log(`${(m.gz / 1000).toFixed(1)} KB gzip, ${(m.br / 1000).toFixed(1)} KB brotli (${(m.raw / 1000).toFixed(0)} KB raw)`);
  ')
  row "Web first download: page, game, data, manifest, icons, worker" "$size" "node bench/web/first_download.mjs"
  (cd tests/browser && npm ci --silent >/dev/null 2>&1 || npm install --silent >/dev/null 2>&1)
  cost=$(node bench/web/frame_cost.mjs "$site" 2>/dev/null | tail -1 || echo '{}')
  row "Web frame cost (inside the frame function), garage / level" \
    "$(node -e 'const c = JSON.parse(process.argv[1] || "{}"); console.log(`${c.menu_ms} ms / ${c.level_ms} ms`)' "$cost")" \
    "node bench/web/frame_cost.mjs"
  (cd bench/web && { npm ci --silent >/dev/null 2>&1 || npm install --silent >/dev/null 2>&1; })
  port=$((20000 + RANDOM % 20000))
  node scripts/serve.mjs "$site" --port "$port" >/dev/null 2>&1 &
  server=$!
  sleep 1
  chrome=$(command -v chromium || command -v chromium-browser || true)
  flags="--headless=new --disable-gpu --use-angle=swiftshader --enable-unsafe-swiftshader --no-first-run"
  flags+=" --disable-background-networking --disable-component-update --disable-sync"
  [[ $(id -u) -eq 0 ]] && flags+=" --no-sandbox"
  CHROME_PATH=$chrome bench/web/node_modules/.bin/lighthouse "http://127.0.0.1:$port/" --quiet \
    --only-categories=performance,best-practices --output=json --output-path="$tmp/lh.json" \
    --chrome-flags="$flags" >/dev/null 2>&1 || true
  kill "$server" 2>/dev/null || true
  lh=$(node -e '
    try {
      const r = require(process.argv[1]);
      const a = r.audits;
      console.log(`performance ${r.categories.performance.score}, best practices ${r.categories["best-practices"].score},` +
        ` time to interactive ${a.interactive.displayValue}, first contentful paint ${a["first-contentful-paint"].displayValue},` +
        ` ${a["total-byte-weight"].displayValue.toLowerCase()}`);
    } catch { console.log("n/a"); }
  ' "$tmp/lh.json")
  row "Lighthouse 12, mobile (simulated slow 4G and CPU), as play.sh --web serves it" "$lh" \
    "lighthouse http://HOST:8080/ --only-categories=performance,best-practices (bench/web)"
fi

echo "| measure | figure | command |"
echo "| --- | --- | --- |"
printf '%s\n' "${rows[@]}"
