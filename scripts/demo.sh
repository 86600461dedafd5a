#!/usr/bin/env bash
# The main job: set up the machine, build both platforms, build the bundled sample game
# "The Tidewater Clock" and play it through the headless runner, printing the trace of
# everything the game asks of the application; then play it in its game window,
# vorn_game.exe under Wine, clicked through to its end by a step file, capturing the window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/install-deps.sh
cmake --preset native > /dev/null && cmake --build build/native -j"$jobs" --target vorn_tool sample_game
cmake --preset windows > /dev/null && cmake --build build/windows -j"$jobs" --target vorn_game vorn_launcher dialog_driver
tool=build/native/tools/vorn_tool/vorn_tool
game=build/native/sample-game
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo
echo "=== The Tidewater Clock: the installation folder"
(cd "$game" && find . -type f | sort | sed 's/^\.\//  /')

echo
echo "=== The Tidewater Clock through the headless runner (samples/tidewater/demo.steps)"
echo "    each 'media' line is a request to the application: 5 wait, 12 cursor, 17 message box;"
echo "    each 'result' line is what a called handler answered; 'render' writes a picture"
pictures=build/native/sample-pictures
rm -rf "$pictures" && mkdir -p "$pictures"
(cd "$pictures" && "$root/$tool" run "$root/$game" "$root/samples/tidewater/demo.steps")
echo
echo "=== Pictures of the sample game, composed as the game window shows them:"
(cd "$pictures" && ls *.png | sed "s|^|  $pictures/|")

echo
echo "=== vorn_game.exe under Wine: the sample game in its window, clicked through from the quay"
echo "    to the lighthouse clock by samples/tidewater/story.steps (--replay-smoke)"
bash tests/e2e/wine_run.sh build/windows wine build/windows/tests/e2e/dialog_driver.exe \
  build/windows/vorn_game.exe "Z:${root//\//\\}\\${game//\//\\}" "Z:${work//\//\\}\\logs\\game-window.log" \
  --replay-smoke "Z:${root//\//\\}\\samples\\tidewater\\story.steps"
echo "log (without the idle steps' lines):"
grep -v '^event returned\|^media 5 update' "$work/logs/game-window.log" | sed 's/^/  /'
for capture in "$work"/logs/*.png; do cp "$capture" "$pictures/window-$(basename "$capture")"; done
echo "the game window's pictures, as painted:"
(cd "$pictures" && ls window-*.png | sed "s|^|  $pictures/|")
