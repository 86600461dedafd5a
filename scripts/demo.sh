#!/usr/bin/env bash
# The main job until the bundled sample game exists: set up the machine, build both
# platforms, show vorn_tool reading real data (the conformance vectors) and start
# vorn_game.exe under Wine on a minimal game folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
vectors=${VORN_CONFORMANCE:-$root/../shared/conformance}
jobs=$(nproc)

bash scripts/install-deps.sh
cmake --preset native > /dev/null && cmake --build build/native -j"$jobs" --target vorn_tool
cmake --preset windows > /dev/null && cmake --build build/windows -j"$jobs" --target vorn_game vorn_tool dialog_driver
tool=build/native/tools/vorn_tool/vorn_tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo
echo "=== vorn_tool reads the conformance vectors"
echo "commands of this build: $($tool commands | tr '\n' ' ')"
for category in $($tool commands); do
  # Two vectors of each category the tool answers.
  for dir in $(ls -d "$vectors/$category"-*/ 2>/dev/null | head -n 2); do
    dir=${dir%/}
    mapfile -t args < "$dir/args"
    for i in "${!args[@]}"; do args[$i]=${args[$i]//\{dir\}/$dir}; done
    echo "--- $(basename "$dir"): $(cat "$dir/note")"
    $tool "${args[@]}" > "$work/out" 2>&1 || true
    head -n 4 "$work/out"
  done
done

echo
echo "=== vorn_game.exe under Wine on a minimal game folder"
printf 'boot' > "$work/record"
mkdir -p "$work/game/DATA"
$tool pack "$work/game/DATA/BOOTFILE" - "$work/record"
bash tests/e2e/wine_run.sh build/windows wine build/windows/tests/e2e/dialog_driver.exe \
  build/windows/vorn_game.exe "Z:${work//\//\\}\\game" "Z:${work//\//\\}\\logs\\game-window.log"
echo "log: $(cat "$work/logs/game-window.log")"
