#!/usr/bin/env bash
# Whole-program start-up tests of vorn_game.exe under Wine (run through wine_run.sh):
# exit codes, start-up error boxes and the log.
#   startup_e2e.sh WINDOWS_BUILD_DIR NATIVE_VORN_TOOL
set -uo pipefail
build=$(cd "$1" && pwd)
tool=$2
game_exe=$build/vorn_game.exe
driver=$build/tests/e2e/dialog_driver.exe
# A folder of this run's own, so that runs side by side do not share files.
work=$(mktemp -d "$build/e2e-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# expect NAME EXPECTED_OUTPUT ARGS...: runs vorn_game through the dialog driver; with
# send=STEPS set, the driver sends those steps to the game window once it shows.
send=
expect() {
  local name=$1 expected=$2
  shift 2
  local actual
  actual=$(wine "$driver" ${send:+--send "$send"} "$game_exe" "$@" 2>/dev/null | tr -d '\r')
  if [[ "$actual" == "$expected" ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/     /'
    failures=$((failures + 1))
  fi
}

# expect_box NAME TEXT_START TEXT_END ARGS...: one start-up error box whose text starts and
# ends as given (the middle is the platform's own wording), then exit code 1.
expect_box() {
  local name=$1 start=$2 end=$3
  shift 3
  local actual
  actual=$(wine "$driver" "$game_exe" "$@" 2>/dev/null | tr -d '\r')
  if [[ "$actual" == "box caption=Vorn text=$start"*"$end"$'\nexit=1' ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    echo "     expected: box caption=Vorn text=$start...$end / exit=1"
    echo "$actual" | sed 's/^/     actual:   /'
    failures=$((failures + 1))
  fi
}

# expect_file NAME FILE FIRST_LINE: the log starts with that line.
expect_file() {
  local name=$1 file=$2 expected=$3
  if [[ -f "$file" && "$(head -n 1 "$file")" == "$expected" ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: $file holds '$(cat "$file" 2>/dev/null)'"
    failures=$((failures + 1))
  fi
}

# A game folder whose boot container holds a boot script in record 1, under a name that
# needs wide paths.
game="$work/Spiel é ü 日本"
mkdir -p "$game/DATA" "$game/MOVIES" "$work/empty"
# The game's cursors: the sample game's own "mb.exe", which the native build made.
cp "$(dirname "$tool")/../../sample-game/mb.exe" "$game/mb.exe"
printf '# nothing\n' > "$work/record0.vs" && printf 'handler boot()\nendhandler\n' > "$work/boot.vs"
"$tool" assemble "$game/DATA/BOOTFILE" "$work/record0.vs" "$work/boot.vs" > /dev/null

utf16() { printf '\xff\xfe'; printf '%s\r\n' "$@" | iconv -f UTF-8 -t UTF-16LE; }
utf16 '[Display]' 'SmoothScaling=1' 'IntegerScaling=7' '[Audio]' 'Volume=33' '[Game]' 'Captions=1' > "$work/settings.ini"

expect "no game folder exits 2 without a box" "exit=2"

log="$work/logs/new folder/game.log"
expect "settings file and a new log folder" "exit=0" \
  "$(winpath "$game")" "$(winpath "$log")" --smoke --settings "$(winpath "$work/settings.ini")"
expect_file "settings line in the log" "$log" \
  "launcher settings integer=1 smoothGPU=1 restoration=1 restorationAlgorithm=multiscale-temporal-v4 deblock=40 chroma=45 detail=15 multiscale=1 temporal=0 temporalStrength=35 volume=33 captions=1 skipIntro=0"

# The normal game runs until its window closes.
(cd "$work" && send=close expect "default log in the working folder" "exit=0" "$(winpath "$game")")
expect_file "default settings line" "$work/game-window.log" \
  "launcher settings integer=0 smoothGPU=0 restoration=0 restorationAlgorithm=multiscale-temporal-v4 deblock=40 chroma=45 detail=15 multiscale=1 temporal=0 temporalStrength=35 volume=100 captions=0 skipIntro=0"

expect "missing boot file" $'box caption=Vorn text=missing game resource: bootfile\nexit=1' \
  "$(winpath "$work/empty")" "$(winpath "$work/other.log")"
expect "--settings as the last argument" $'box caption=Vorn text=--settings requires a file\nexit=1' \
  "$(winpath "$game")" "$(winpath "$work/other.log")" --smoke --settings
expect "fistfight needs win or loss" \
  $'box caption=Vorn text=--fistfight-smoke requires checkpoint and win|loss\nexit=1' \
  "$(winpath "$game")" "$(winpath "$work/other.log")" --fistfight-smoke save.vornsave draw

printf 'not a container' > "$work/broken"
mkdir -p "$work/broken-game/alt31" "$work/broken-game/DATA"
cp "$game/DATA/BOOTFILE" "$work/broken-game/DATA/bootfile"
cp "$work/broken" "$work/broken-game/alt31/BootFile"
expect "the alt31 copy wins and is checked" $'box caption=Vorn text=short container header\nexit=1' \
  "$(winpath "$work/broken-game")" "$(winpath "$work/other.log")"

# The boot script is compiled at start-up: a boot record that is no script stops it.
mkdir -p "$work/no-script/DATA"
printf 'x' > "$work/record0" && printf 'boot' > "$work/record1"
"$tool" pack "$work/no-script/DATA/BOOTFILE" "$work/record0" "$work/record1" > /dev/null
expect "a boot record that is no script" $'box caption=Vorn text=byte range outside resource\nexit=1' \
  "$(winpath "$work/no-script")" "$(winpath "$work/other.log")"

# A settings file that cannot be read (a folder in its place) leaves the defaults.
mkdir -p "$work/folder-settings.ini/inside"
send=close expect "unreadable settings start with the defaults" "exit=0" \
  "$(winpath "$game")" "$(winpath "$work/unreadable.log")" --settings "$(winpath "$work/folder-settings.ini")"
expect_file "defaults from unreadable settings" "$work/unreadable.log" \
  "launcher settings integer=0 smoothGPU=0 restoration=0 restorationAlgorithm=multiscale-temporal-v4 deblock=40 chroma=45 detail=15 multiscale=1 temporal=0 temporalStrength=35 volume=100 captions=0 skipIntro=0"

# Paths in error boxes read as the real folder name; what code page 1252 lacks shows as '?'.
printf 'x' > "$game/blocker"
expect_box "log folder blocked by a file" "filesystem error: create_directories: " \
  "[$(winpath "$work")\\Spiel é ü ??\\blocker\\logs]" \
  "$(winpath "$game")" "$(winpath "$game/blocker/logs/game.log")"
expect_box "missing game folder" "filesystem error: recursive_directory_iterator: " \
  "[$(winpath "$work")\\Fehlt é]" \
  "$(winpath "$work/Fehlt é")" "$(winpath "$work/other.log")"
mkdir -p "$work/taken.log"
expect "log path taken by a folder" $'box caption=Vorn text=cannot create game report\nexit=1' \
  "$(winpath "$game")" "$(winpath "$work/taken.log")"

# The bundled sample game in its window, playing on its own in the smoke mode with smooth GPU
# scaling on: it passes, leaves its picture beside the log and closes by itself.
sample="$(dirname "$tool")/../../sample-game"
mkdir -p "$work/sample"
expect "the sample game plays on its own" "exit=0" \
  "$(winpath "$sample")" "$(winpath "$work/sample/smoke.log")" --smoke --settings "$(winpath "$work/settings.ini")"
if grep -q '^PASS fullscreen/windowed/restore toggle$' "$work/sample/smoke.log" &&
  grep -q '^PASS smoke frames=[1-9]' "$work/sample/smoke.log" && grep -q '^cursor resource watch hotspot=' "$work/sample/smoke.log" &&
  [[ -s "$work/sample/smoke.png" ]]; then
  echo "ok   sample game smoke log and capture"
else
  echo "FAIL sample game smoke log and capture"
  sed 's/^/     /' "$work/sample/smoke.log" | head -40
  failures=$((failures + 1))
fi

# The same in a replay run: a click at the right edge of the view turns the player; the
# picture after it is captured by the step file's render step.
printf '# turn right as a click would\nmousedown 450 100\ntick 30\nrender turned.png\n' > "$work/sample/turn.steps"
expect "the sample game replays a click" "exit=0" \
  "$(winpath "$sample")" "$(winpath "$work/sample/replay.log")" --replay-smoke "$(winpath "$work/sample/turn.steps")"
if grep -q '^PASS replay-smoke .* steps=3 captures=2$' "$work/sample/replay.log" &&
  grep -q '^media 7 right$' "$work/sample/replay.log" && [[ -s "$work/sample/turned.png" ]]; then
  echo "ok   sample game replay log and captures"
else
  echo "FAIL sample game replay log and captures"
  sed 's/^/     /' "$work/sample/replay.log" | grep -v '^     event returned' | head -40
  failures=$((failures + 1))
fi

echo "startup e2e: $failures failed"
[[ $failures == 0 ]]
