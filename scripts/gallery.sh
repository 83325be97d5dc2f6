#!/usr/bin/env bash
# Screenshots of every screen of the game at the sizes players have, for looking at them as a
# player would: build/gallery/<W>x<H>/<screen>.png, and a contact sheet per size,
# build/gallery/sheet_<W>x<H>.png (screens in the order listed in build/gallery/screens.txt).
#
#   bash scripts/gallery.sh                 every screen at every size
#   bash scripts/gallery.sh 844x390         one size
#   SLIPANGLE_BIN=path bash scripts/gallery.sh   a given binary (default: the newest native build)
#
# Needs a display: runs itself under xvfb-run when none is set. If scripts/gallery_art.sh exists
# (car and location shots), it runs too, with the same arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ -z "${DISPLAY:-}" && -z "${GALLERY_UNDER_XVFB:-}" ]]; then
  export GALLERY_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 2600x1300x24" bash "$0" "$@"
fi

bin=${SLIPANGLE_BIN:-}
if [[ -z "$bin" ]]; then
  for b in build/native-release/src/app/slipangle build/native-debug/src/app/slipangle; do
    if [[ -x "$b" ]]; then bin=$b; break; fi
  done
fi
if [[ -z "$bin" || ! -x "$bin" ]]; then
  echo "gallery.sh: no slipangle binary (build native-release or native-debug first)" >&2
  exit 1
fi

sizes=("$@")
[[ ${#sizes[@]} -eq 0 ]] && sizes=(844x390 1024x768 1920x1080 2400x1080 2532x1170)
for s in "${sizes[@]}"; do
  [[ "$s" =~ ^[0-9]+x[0-9]+$ ]] || { echo "gallery.sh: '$s' is not a size WxH" >&2; exit 2; }
done

out=$root/build/gallery
work=$(mktemp -d "${TMPDIR:-/tmp}/slipangle-gallery.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The safe-area insets a notched phone of that size reports (none on a tablet or a desktop).
insets_for() {
  case "$1" in
    844x390) echo 47,0,47,21 ;;
    2400x1080) echo 110,0,110,40 ;;
    2532x1170) echo 141,0,141,63 ;;
    *) echo 0,0,0,0 ;;
  esac
}

close_daily='{"tap": "Canvas/Daily/Back"};;{"wait_frames": 10}'
# name | frames | extra flags | script lines (separated by ';;')
screens=(
  "01_calendar|40||{\"wait_frames\": 30}"
  "02_menu|50||{\"wait_frames\": 20};;$close_daily"
  "03_showroom_locked|60||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Next\"}"
  "04_modify|60||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Modify\"}"
  "05_modify_neon|80||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Modify\"};;{\"tap\": \"Canvas/CarModify/MainList/Neon\"};;{\"tap\": \"Canvas/CarModify/NeonList/Option4\"}"
  "06_modify_lights|80||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Modify\"};;{\"tap\": \"Canvas/CarModify/MainList/Lights\"};;{\"tap\": \"Canvas/CarModify/LightList/Option3\"}"
  "07_modify_wheels|80||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Modify\"};;{\"tap\": \"Canvas/CarModify/MainList/Wheels\"};;{\"tap\": \"Canvas/CarModify/WheelList/Option3\"}"
  "08_outfit|80||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Outfit\"}"
  "09_outfit_helmet|90||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Outfit\"};;{\"tap\": \"Canvas/Outfit/Icons/Helmet\"};;{\"tap\": \"Canvas/Outfit/HelmetBox/Item2\"}"
  "10_outfit_gloves|90||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Outfit\"};;{\"tap\": \"Canvas/Outfit/Icons/Gloves\"}"
  "11_outfit_jersey|90||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Outfit\"};;{\"tap\": \"Canvas/Outfit/Icons/Jersey\"}"
  "12_settings|60||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Settings\"}"
  "13_career|70|--set HighestLevel=7|{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Career\"}"
  "14_quickplay|90||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/QuickPlay\"}"
  "15_quickplay_page2|150||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/QuickPlay\"};;{\"tap\": \"Canvas/QuickPlay/Next\"}"
  "16_rating|150|--set HighestLevel=1|{\"wait_frames\": 20};;$close_daily"
  "17_ad_overlay|300||{\"wait_frames\": 20};;$close_daily;;{\"tap\": \"Canvas/MainMenu/Gift\"}"
  "18_level_countdown|90|--scene India --set DriftCheck=1 --set SelLevel=0|"
  "19_first_run_hint|240|--scene India --set DriftCheck=1 --set SelLevel=0|"
  "19b_level_hud|420|--scene India --set DriftCheck=1 --set SelLevel=0 --set DriftHint=1 --bot|"
  "20_pause|320|--scene India --set DriftCheck=1 --set SelLevel=0|{\"wait_seconds\": 4};;{\"tap\": \"HUD/Driving/Pause\"}"
  "21_timeup_offer|7300|--scene India --set DriftCheck=1 --set SelLevel=0|"
  "22_results_failed|8000|--scene India --set DriftCheck=1 --set SelLevel=0|"
  "23_interstitial|4500|--scene India --set DriftCheck=1 --set SelLevel=0 --bot|"
  "24_results_completed|4900|--scene India --set DriftCheck=1 --set SelLevel=0 --bot|{\"wait_seconds\": 75};;{\"tap\": \"AdService/AdOverlay/Close\"}"
)

: > "$out/screens.txt"
for entry in "${screens[@]}"; do echo "${entry%%|*}" >> "$out/screens.txt"; done

for size in "${sizes[@]}"; do
  dir=$out/$size
  mkdir -p "$dir"
  shots=()
  for entry in "${screens[@]}"; do
    IFS='|' read -r name frames flags lines <<< "$entry"
    prefs=$work/$name-$size.json
    rm -f "$prefs" "$prefs.bak"
    args=(--prefs "$prefs" --frames "$frames" --screen "$size" --safe-area "$(insets_for "$size")"
          --screenshot "$dir/$name.png")
    [[ "$flags" == *--scene* ]] || args+=(--scene MainMenu)
    if [[ -n "$lines" ]]; then
      script=$work/$name.jsonl
      # A screen opened by a tap is up a few frames later.
      printf '%s\n' "${lines//;;/$'\n'}" | sed '/"tap"/a {"wait_frames": 6}' > "$script"
      args+=(--script "$script")
    fi
    # shellcheck disable=SC2086
    if ! "$bin" "${args[@]}" $flags > "$work/$name.log" 2>&1; then
      echo "gallery.sh: $name at $size failed (see below)" >&2
      tail -5 "$work/$name.log" >&2
    fi
    shots+=("$dir/$name.png")
  done
  python3 scripts/contact_sheet.py "$out/sheet_$size.png" 4 480 "${shots[@]}"
  echo "gallery: $size -> $out/sheet_$size.png"
done

if [[ -f scripts/gallery_art.sh ]]; then bash scripts/gallery_art.sh "$@"; fi
