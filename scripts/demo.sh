#!/usr/bin/env bash
# The headless demo: the driving bot plays the first career level in India on a store of its own
# (created fresh in a temporary folder, never the player's), then a short summary of the run.
#
#   bash scripts/demo.sh GAME [game arguments...]
set -euo pipefail
game=${1:?usage: demo.sh GAME [arguments...]}
shift

work=$(mktemp -d -t slipangle-demo-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A path that does not exist yet: the game starts a new store there, as on a first start.
store=$work/store.json
script=$work/demo.jsonl
# The level ends well inside 95 s of game time; the results panel has rolled its numbers by then.
cat >"$script" <<'JSONL'
{"wait_seconds": 95}
{"read": "HUD/Results/Completed"}
{"read": "HUD/Driving/Mission/MissionText"}
{"read": "HUD/Results/Coins4"}
{"read": "HUD/Driving/Mission/BonusText"}
{"read": "HUD/Results/Coins5"}
{"read": "HUD/Results/Total"}
{"read": "HUD/Results/Silver"}
{"read": "HUD/Results/Gold"}
JSONL

"$game" --headless --bot --prefs "$store" --scene India --set DriftCheck=1 --set SelLevel=0 \
  --script "$script" "$@" >"$work/out"

# What the player would read on the screen, one line per read, in the order asked.
texts=()
while IFS= read -r line; do
  [[ $line == *'"path":'* ]] || continue
  text=$(sed -n 's/.*"text":"\([^"]*\)".*/\1/p' <<<"$line")
  if [[ $line == *'"active":false'* && $line == *'/Results/'* ]]; then text=""; fi
  texts+=("$text")
done <"$work/out"
if [[ ${#texts[@]} -ne 8 ]]; then
  echo "demo.sh: the run did not report its results" >&2
  cat "$work/out" >&2
  exit 1
fi

outcome=${texts[0]:-LEVEL FAILED}
met() { [[ -n $1 && $1 != '$0' ]] && echo "met, $1" || echo "missed"; }
printf 'Career level 1 (India): %s\n' "$outcome"
printf '  Mission: %s (%s)\n' "${texts[1]}" "$(met "${texts[2]}")"
printf '  Bonus:   %s (%s)\n' "${texts[3]}" "$(met "${texts[4]}")"
printf '  Points:  %s\n' "${texts[5]}"
printf '  Coins earned: $%s silver, %s gold\n' "${texts[6]}" "${texts[7]}"
