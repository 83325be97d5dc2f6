#!/usr/bin/env bash
# Holds every source file to the layers it lives in, by its #include lines:
#   src/engine   includes nothing from game/, content/ or app/;
#   src/game     includes nothing from content/ or app/;
#   src/content  includes nothing from app/;
#   an engine service includes only itself and the services it USES in src/engine/CMakeLists.txt
#   (the libraries it links), so the include graph is the link graph.
# Prints every offending line and exits 1 if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

bad=0
offend() {
  echo "check_layers: $1" >&2
  bad=1
}

# file:line:include-path for every quoted include under a folder.
includes() {
  grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$1" --include='*.cpp' --include='*.hpp' --include='*.h' |
    sed -E 's/#[[:space:]]*include[[:space:]]+"([^"]+)"/\1/; s/:[[:space:]]+/:/'
}

check_prefixes() {  # folder, forbidden prefixes...
  local dir=$1
  shift
  local line path
  while IFS= read -r line; do
    path=${line##*:}
    for p in "$@"; do
      if [[ $path == "$p"/* ]]; then offend "$line: $dir must not include $p/"; fi
    done
  done < <(includes "$dir")
}

check_prefixes src/engine game content app
check_prefixes src/game content app
check_prefixes src/content app

# The services and what each uses, from the engine's CMake file.
declare -A uses
while IFS= read -r decl; do
  name=$(sed -E 's/^slipangle_service\(([a-z_]+).*/\1/' <<<"$decl")
  deps=$(sed -nE 's/.*USES ([^)]*)\).*/\1/p' <<<"$decl")
  uses[$name]=" $name $deps "
done < <(grep -E '^slipangle_service\(' src/engine/CMakeLists.txt)

for dir in src/engine/*/; do
  service=$(basename "$dir")
  [[ $service == backend ]] && continue
  if [[ -z ${uses[$service]+x} ]]; then
    offend "src/engine/$service is not declared in src/engine/CMakeLists.txt"
    continue
  fi
  while IFS= read -r line; do
    path=${line##*:}
    [[ $path == engine/* ]] || continue
    if [[ $path == engine/backend/* ]]; then
      offend "$line: a service must not include a backend"
      continue
    fi
    used=$(cut -d/ -f2 <<<"$path")
    if [[ ${uses[$service]} != *" $used "* ]]; then
      offend "$line: $service does not use $used (add it to USES, or move the code)"
    fi
  done < <(includes "$dir")
done

if [[ $bad -ne 0 ]]; then
  echo "check_layers: FAILED" >&2
  exit 1
fi
echo "check_layers: engine, game, content and app layers and the service graph hold"
