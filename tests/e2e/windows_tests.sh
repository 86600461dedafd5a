#!/usr/bin/env bash
# The Windows test layer, run inside one Wine session (see wine_run.sh):
# the unit tests as a Windows program, the start-up tests of vorn_game.exe, the game window
# playing the sample game, the movie window playing its films, the launcher, and the
# conformance vectors through vorn_tool.exe.
#   windows_tests.sh WINDOWS_BUILD_DIR NATIVE_VORN_TOOL
set -uo pipefail
build=$1 tool=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vectors=${VORN_CONFORMANCE:-$here/../../../shared/conformance}
# The original cursor tests open the cursor executable of the native build's sample game.
export VORN_SAMPLE_GAME=${VORN_SAMPLE_GAME:-$(cd "$(dirname "$tool")/../.." 2>/dev/null && pwd)/sample-game}
failed=0

echo "--- unit tests (Windows)"
wine "$build/tests/vorn_unit_tests.exe" --gtest_brief=1 || failed=1

echo "--- vorn_game start-up"
bash "$here/startup_e2e.sh" "$build" "$tool" || failed=1

echo "--- vorn_game window"
bash "$here/game_window_e2e.sh" "$build" "$tool" || failed=1

echo "--- movie window"
bash "$here/movie_window_e2e.sh" "$build" "$tool" || failed=1

echo "--- vorn_launcher"
bash "$here/launcher_e2e.sh" "$build" "$tool" || failed=1

echo "--- conformance through vorn_tool.exe"
for category in container sprite frames sound checkers settings call restore movie-play scale; do
  bash "$here/../conformance/run_conformance.sh" "$build/tools/vorn_tool/vorn_tool.exe" "$vectors" \
    "$category" wine
  status=$?
  [[ $status == 0 || $status == 77 ]] || failed=1
done
exit $failed
