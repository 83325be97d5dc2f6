#!/usr/bin/env bash
# Screenshots of the game's art at 1280x720, for people to look at (nothing here is checked):
#
#   build/gallery/cars/side-NN.png, three-quarter-NN.png   every car (NN 00..22) alone on the
#                                                          showroom stage, no screens over it
#   build/gallery/locations/QUALITY/NAME-start.png         every location at the start line and
#   build/gallery/locations/QUALITY/NAME-drift.png         mid-drift (the bot driving), at each
#                                                          quality level (low, medium, high);
#                                                          the high ones also as locations/NAME-*.png
#
#   bash scripts/gallery_art.sh            builds the optimised game first
#   GAME=path/to/slipangle bash scripts/gallery_art.sh   uses that binary as it is
# Runs under a virtual display (xvfb-run) when there is none. Each shot runs on a throw-away store.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z ${GAME:-} ]]; then
  cmake --preset native-release >/dev/null
  cmake --build --preset native-release -j "${JOBS:-8}" --target slipangle
  GAME=build/native-release/src/app/slipangle
fi
out=build/gallery
work=$(mktemp -d "${TMPDIR:-/tmp}/slipangle-gallery.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/cars" "$out/locations"/{low,medium,high}

run() {  # run NAME ARGS...: one shot on its own store
  local name=$1
  shift
  local cmd=("$GAME" --prefs "$work/$name.json" "$@")
  [[ -n ${DISPLAY:-} ]] || cmd=(xvfb-run -a -s "-screen 0 1280x720x24" "${cmd[@]}")
  if ! "${cmd[@]}" >"$work/$name.log" 2>&1; then
    echo "gallery: $name failed:"
    tail -n 5 "$work/$name.log"
  fi
}

car_shot() {  # car_shot NN OP FILE
  local n=$((10#$1)) script="$work/car-$1-$2.jsonl"
  {
    echo '{"wait_frames": 5}'
    for ((i = 0; i < n; ++i)); do echo '{"call": "Main", "op": "NextCar"}'; done
    echo "{\"call\": \"Stage\", \"op\": \"$2\"}"
  } >"$script"
  run "car-$1-$2" --scene MainMenu --script "$script" --frames 24 --screenshot "$3"
}

parallel=${PARALLEL:-4}
pending=0
wait_some() {
  pending=$((pending + 1))
  if ((pending >= parallel)); then
    wait
    pending=0
  fi
}

for n in $(seq -w 0 22); do
  car_shot "$n" PhotoSide "$out/cars/side-$n.png" &
  wait_some
  car_shot "$n" PhotoThreeQuarter "$out/cars/three-quarter-$n.png" &
  wait_some
done

quality_of() { case $1 in low) echo 0 ;; medium) echo 1 ;; high) echo 2 ;; esac; }
for q in low medium high; do
  k=0
  for place in India Rome Usa London Japan Dubai France Ship; do
    # A different car in each place, the same one at every quality level.
    set_q=(--set "Quality=$(quality_of $q)" --set "SelCar=$(((k * 3 + 1) % 23))" --set freestyle=1)
    k=$((k + 1))
    run "$place-$q-start" "${set_q[@]}" --scene "$place" --frames 30 --screenshot "$out/locations/$q/$place-start.png" &
    wait_some
    run "$place-$q-drift" "${set_q[@]}" --scene "$place" --bot --seconds 16 --screenshot "$out/locations/$q/$place-drift.png" &
    wait_some
  done
done
wait
cp "$out"/locations/high/*.png "$out/locations/"
echo "gallery: $(ls "$out"/cars | wc -l) car shots, $(find "$out"/locations -name '*.png' | wc -l) location shots in $out"
