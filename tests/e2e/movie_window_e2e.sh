#!/usr/bin/env bash
# The movie window under Wine (run through wine_run.sh): the sample game's films played by
# playMovie inside a stand-in game window and in a window of their own, skipped with Escape,
# chosen with a click, ended by a quit message, refused on a busy window, a frame's picture
# against its golden; and the opening as the game itself plays it at boot.
#   movie_window_e2e.sh WINDOWS_BUILD_DIR NATIVE_VORN_TOOL
set -uo pipefail
build=$(cd "$1" && pwd)
tool=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
driver=$build/tests/e2e/movie_window_driver.exe
dialog_driver=$build/tests/e2e/dialog_driver.exe
game_exe=$build/vorn_game.exe
native=$(cd "$(dirname "$tool")/../.." && pwd)
sample=$native/sample-game
diff_tool=$native/tests/vorn_picture_diff
work=$(mktemp -d "$build/e2e-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
# check NAME EXPECTED-LINES MOVIE MODE [ARG...]: the driver's output must hold every expected line.
check() {
  local name=$1 expected=$2 movie=$3
  shift 3
  local actual line missing=0
  actual=$(wine "$driver" "$(winpath "$sample/MOVIES/$movie")" "$@" 2>/dev/null | tr -d '\r')
  while IFS= read -r line; do
    grep -qxF -- "$line" <<< "$actual" || missing=1
  done <<< "$expected"
  if [[ $missing == 0 ]]; then
    echo "ok   $name"
  else
    fail "$name"
    echo "     expected:" && sed 's/^/       /' <<< "$expected"
    echo "     got:" && sed 's/^/       /' <<< "$actual"
  fi
}

# The opening: three frames running on into each other with one frame sound, to its end.
check "the opening plays inside the game window to its end" \
  "result completed=1 skipped=0 closed=0 embedded=1 movies=1 frames=3 hotspots=0 markers=3 sounds=1 beds=0 queued=4410
restored=1
requit=-1" opening.mov attached
check "the opening plays in a window of its own" \
  "result completed=1 skipped=0 closed=0 embedded=0 movies=1 frames=3 hotspots=0 markers=3 sounds=1 beds=0 queued=4410
requit=-1" opening.mov own
check "Escape skips the opening" \
  "result completed=0 skipped=1 closed=0 embedded=1 movies=1 frames=1 hotspots=0 markers=1 sounds=1 beds=0 queued=4410
restored=1" opening.mov escape
# The choice's first frame has no sound of its own and no marker; its bed (1.5 s at 11025 Hz,
# 16537 samples) starts with it. The click's sound adds 0.15 s (1653 samples).
check "F11 reaches the game window, other keys do nothing" \
  "result completed=0 skipped=1 closed=0 embedded=1 movies=1 frames=1 hotspots=0 markers=0 sounds=0 beds=1 queued=16537
restored=1
f11=1
keys=0
escaped=1" choice.mov f11
# The lamp room's choice waits for a click; the left half of the 640 × 480 client area sets the
# pendulum swinging (marker 1, with the click's sound), under a looping bed.
check "a click on the choice's hotspot chooses" \
  "result completed=1 skipped=0 closed=0 embedded=1 movies=1 frames=2 hotspots=1 markers=1 sounds=1 beds=1 queued=18190
restored=1" choice.mov click 100 200
check "a click on the choice's other half ends it without the marker" \
  "result completed=1 skipped=0 closed=0 embedded=1 movies=1 frames=1 hotspots=1 markers=0 sounds=1 beds=1 queued=18190
restored=1" choice.mov click 600 200
check "a quit message ends the movie and is posted again" \
  "result completed=0 skipped=0 closed=1 embedded=1 movies=1 frames=1 hotspots=0 markers=0 sounds=0 beds=1 queued=16537
restored=1
requit=7" choice.mov quit
check "a game window already showing a movie is refused" \
  "error: invalid or busy game movie window
restored=1" opening.mov busy

# The choice's first complete frame as painted into the 640 × 480 game window, against its
# golden: at most 5 pixels in a thousand may differ by more than 8 in a colour channel.
check "the choice is captured and then chosen by the verification click" \
  "result completed=1 skipped=0 closed=0 embedded=1 movies=1 frames=2 hotspots=1 markers=1 sounds=1 beds=1 queued=18190" \
  choice.mov capture "$(winpath "$work/choice.png")"
if result=$("$diff_tool" "$here/goldens/movie/choice.png" "$work/choice.png" 8 5); then
  echo "ok   the painted choice matches its golden"
else
  fail "the painted choice matches its golden"
  echo "     $result"
  mkdir -p "$build/e2e-failures" && cp "$work/choice.png" "$build/e2e-failures/movie-choice.png" 2>/dev/null
fi

# The game itself: the opening plays at boot inside its window and ends on its own.
mkdir -p "$work/smoke"
out=$(wine "$dialog_driver" "$game_exe" "$(winpath "$sample")" "$(winpath "$work/smoke/smoke.log")" --smoke 2>/dev/null |
  tr -d '\r')
if [[ "$out" == "exit=0" ]] && grep -q '^movie frames=1 played=3 skipped=0 embedded=1 paints=[1-9]' "$work/smoke/smoke.log"; then
  echo "ok   the game plays its opening in its window at boot"
else
  fail "the game plays its opening in its window at boot"
  echo "$out" | sed 's/^/     /'
  grep -i 'movie\|ERROR\|PASS' "$work/smoke/smoke.log" | sed 's/^/     /'
fi

echo "movie window e2e: $failures failed"
[[ $failures == 0 ]]
