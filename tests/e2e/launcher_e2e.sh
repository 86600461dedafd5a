#!/usr/bin/env bash
# Whole-program tests of vorn_launcher.exe under Wine (run through wine_run.sh): its
# verification runs, Play in a normal run driven through the dialog driver, the settings file
# it writes (read back with vorn_tool settings), the game's log and the exact command line the
# game program receives.
#   launcher_e2e.sh WINDOWS_BUILD_DIR NATIVE_VORN_TOOL
set -uo pipefail
build=$(cd "$1" && pwd)
tool=$2
launcher_exe=$build/vorn_launcher.exe
game_exe=$build/vorn_game.exe
driver=$build/tests/e2e/dialog_driver.exe
echo_exe=$build/tests/e2e/command_line_echo.exe
work=$(mktemp -d "$build/e2e-launcher.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
pass() { echo "ok   $1"; }
fail() {
  echo "FAIL $1"
  [[ $# -gt 1 ]] && diff <(echo "$2") <(echo "$3") | sed 's/^/     /'
  failures=$((failures + 1))
}
check() { if [[ "$2" == "$3" ]]; then pass "$1"; else fail "$1" "$2" "$3"; fi; }
drive() { wine "$driver" "$@" 2>/dev/null | tr -d '\r'; }
utf16() { printf '\xff\xfe'; printf '%s\r\n' "$@" | iconv -f UTF-8 -t UTF-16LE; }
# The seventeen settings as vorn_tool prints them, from "Key=value" overrides of the defaults.
settings_lines() {
  local -A v=([Display.Width]=1024 [Display.Height]=768 [Display.Fullscreen]=0 [Display.IntegerScaling]=0
    [Display.SmoothScaling]=0 [Restoration.Enabled]=0 [Restoration.Deblock]=40 [Restoration.Chroma]=45
    [Restoration.Detail]=15 [Restoration.Multiscale]=1 [Restoration.Temporal]=0
    [Restoration.TemporalStrength]=35 [Restoration.CacheMiB]=128 [Audio.Volume]=100 [Game.Captions]=0
    [Game.SkipIntro]=0 [Game.Root]=)
  local pair
  for pair in "$@"; do v[${pair%%=*}]=${pair#*=}; done
  local key
  for key in Display.Width Display.Height Display.Fullscreen Display.IntegerScaling Display.SmoothScaling \
    Restoration.Enabled Restoration.Deblock Restoration.Chroma Restoration.Detail Restoration.Multiscale \
    Restoration.Temporal Restoration.TemporalStrength Restoration.CacheMiB Audio.Volume Game.Captions \
    Game.SkipIntro Game.Root; do
    echo "$key=${v[$key]}"
  done
}
# Waits up to 30 s for a file the game program writes after the launcher has gone.
wait_for() { local i; for i in $(seq 300); do [[ -s $1 ]] && return 0; sleep 0.1; done; return 1; }
# The first line of the game's log: the settings it started with.
first_line() { head -n 1 "$1" 2>/dev/null; }
# A game started normally plays until its window closes, and holds the driver's output open
# meanwhile: started in the background before Play, this closes it once its log shows the window.
close_game_when_shown() {
  (
    local i
    for i in $(seq 600); do grep -q '^game viewport=' "$1" 2>/dev/null && break; sleep 0.1; done
    wine taskkill /f /im vorn_game.exe > /dev/null 2>&1 || true
  ) &
}

# A minimal game folder (a boot script in DATA, an empty MOVIES) under a name that needs wide
# paths, and one that lacks DATA.
game="$work/Spiel é 日本"
mkdir -p "$game/DATA" "$game/MOVIES" "$work/no-data/MOVIES"
printf '# nothing\n' > "$work/record0.vs" && printf 'handler boot()\nendhandler\n' > "$work/boot.vs"
"$tool" assemble "$game/DATA/BOOTFILE" "$work/record0.vs" "$work/boot.vs" > /dev/null
# The game's cursors: the sample game's own "mb.exe", which the native build made.
cp "$(dirname "$tool")/../../sample-game/mb.exe" "$game/mb.exe"
# The game folder as the player might type it, with a trailing backslash.
game_arg="$(winpath "$game")\\"

prepared=(
  '[Display]' 'Width=1000' 'Height=700' 'Fullscreen=0' 'IntegerScaling=1' 'SmoothScaling=0'
  '[Restoration]' 'Enabled=1' 'Deblock=40' 'Chroma=45' 'Detail=16' 'Multiscale=0' 'Temporal=1'
  'TemporalStrength=20' 'CacheMiB=64' '[Audio]' 'Volume=55' '[Game]' 'Captions=0' 'SkipIntro=0'
  'Root=C:\Elsewhere' '[Other]' 'Kept=yes')

echo "--- verification run (Fit): settings, game log, preview"
dir="$work/fit settings é"
mkdir -p "$dir" && utf16 "${prepared[@]}" > "$dir/settings.ini"
check "fit run exits with the game's code" "exit=0" \
  "$(drive "$launcher_exe" --smoke-fit-test "$(winpath "$dir/settings.ini")" "$game_arg")"
check "fit run settings file" \
  "$(settings_lines Display.Width=3840 Display.Height=2160 Display.Fullscreen=1 Restoration.Detail=16 \
     Restoration.Multiscale=0 Restoration.Temporal=1 Restoration.TemporalStrength=20 Restoration.CacheMiB=64 \
     Audio.Volume=37 Game.Captions=1 Game.SkipIntro=1 "Game.Root=$(winpath "$game")\\")" \
  "$("$tool" settings "$dir/settings.ini")"
if iconv -f UTF-16LE -t UTF-8 "$dir/settings.ini" | tr -d '\r' | grep -qx 'Kept=yes'; then
  pass "other sections of the settings file kept"
else
  fail "other sections of the settings file kept"
fi
wait_for "$dir/game-window.log"
check "the game ran with the saved settings" \
  "launcher settings integer=0 smoothGPU=0 restoration=0 restorationAlgorithm=multiscale-temporal-v4 deblock=40 chroma=45 detail=16 multiscale=0 temporal=1 temporalStrength=20 volume=37 captions=1 skipIntro=1" \
  "$(first_line "$dir/game-window.log")"
check "preview capture of the 600 x 724 client area" "$((600 * 724 * 4 + 54))" \
  "$(stat -c %s "$dir/launcher-preview.bmp" 2>/dev/null)"
[[ ! -e "$dir/launcher-error.log" ]] && pass "no error log" || fail "no error log: $(cat "$dir/launcher-error.log")"

echo "--- verification run (GPU) with a stand-in game: the exact command line"
mkdir -p "$work/stand-in" "$work/gpu"
cp "$launcher_exe" "$work/stand-in/vorn_launcher.exe" && cp "$echo_exe" "$work/stand-in/vorn_game.exe"
check "gpu run exits with the stand-in's code" "exit=0" \
  "$(drive "$work/stand-in/vorn_launcher.exe" --smoke-gpu-test "$(winpath "$work/gpu/settings.ini")" "$game_arg")"
check "game command line" \
  "\"$(winpath "$work/stand-in")\\vorn_game.exe\" \"$(winpath "$game")\\\\\" \"$(winpath "$work/gpu")\\game-window.log\" --smoke --settings \"$(winpath "$work/gpu")\\settings.ini\"" \
  "$(cat "$work/stand-in/command-line.txt" 2>/dev/null)"
check "gpu run settings file (a new one)" \
  "$(settings_lines Display.Width=3840 Display.Height=2160 Display.Fullscreen=1 Display.SmoothScaling=1 \
     Restoration.Enabled=1 Audio.Volume=37 Game.Captions=1 Game.SkipIntro=1 "Game.Root=$(winpath "$game")\\")" \
  "$("$tool" settings "$work/gpu/settings.ini")"
check "a new settings file starts with FF FE" "fffe" "$(head -c 2 "$work/gpu/settings.ini" | od -An -tx1 | tr -d ' ')"

echo "--- verification runs that fail"
mkdir -p "$work/bad"
utf16 "${prepared[@]}" > "$work/bad/settings.ini" && cp "$work/bad/settings.ini" "$work/prepared.ini"
check "bad folder exits 1" "exit=1" \
  "$(drive "$launcher_exe" --smoke-test "$(winpath "$work/bad/settings.ini")" "$(winpath "$work/no-data")")"
check "bad folder error log" "Choose the original game installation folder containing MOVIES and DATA." \
  "$(cat "$work/bad/launcher-error.log" 2>/dev/null)"
cmp -s "$work/bad/settings.ini" "$work/prepared.ini" && pass "bad folder saves nothing" || fail "bad folder saves nothing"
[[ ! -e "$work/bad/game-window.log" ]] && pass "bad folder starts nothing" || fail "bad folder starts nothing"

mkdir -p "$work/alone" "$work/alone-settings"
cp "$launcher_exe" "$work/alone/vorn_launcher.exe"
check "no game program exits 1" "exit=1" \
  "$(drive "$work/alone/vorn_launcher.exe" --smoke-test "$(winpath "$work/alone-settings/settings.ini")" "$game_arg")"
check "no game program error log" "Cannot start vorn_game.exe. Build the Release executables first." \
  "$(cat "$work/alone-settings/launcher-error.log" 2>/dev/null)"
check "settings saved before the start failed" "Display.Width=3840" \
  "$("$tool" settings "$work/alone-settings/settings.ini" | head -1)"

echo "--- normal runs: the default settings file, Play through the window"
local_app=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
ostrevan="$(winepath -u "$local_app" 2>/dev/null)/Ostrevan"
rm -rf "$ostrevan" && mkdir -p "$ostrevan"
utf16 "${prepared[@]}" > "$ostrevan/settings.ini" && cp "$ostrevan/settings.ini" "$work/prepared.ini"

check "Play with a folder lacking DATA: the box, the window stays until Close" \
  $'box caption=Vorn launcher text=Choose the original game installation folder containing MOVIES and DATA.\nexit=0' \
  "$(drive --send 109,2 "$launcher_exe" "$(winpath "$work/no-data")")"
cmp -s "$ostrevan/settings.ini" "$work/prepared.ini" && pass "the refused Play saved nothing" || fail "the refused Play saved nothing"
[[ ! -e "$ostrevan/game-window.log" ]] && pass "the refused Play started nothing" || fail "the refused Play started nothing"

# Play without touching anything saves what the window showed of the prepared file: the
# unlisted size as 1024 x 768, the strengths as "Custom (INI)" kept, restoration from
# SmoothScaling, the folder of the command line.
close_game_when_shown "$ostrevan/game-window.log"
check "Play as shown exits 0 at once" "exit=0" "$(drive --send 109 "$launcher_exe" "$game_arg")"
check "the settings shown are those of the file" \
  "$(settings_lines Display.IntegerScaling=1 Restoration.Detail=16 Restoration.Multiscale=0 Restoration.Temporal=1 \
     Restoration.TemporalStrength=20 Restoration.CacheMiB=64 Audio.Volume=55 "Game.Root=$(winpath "$game")\\")" \
  "$("$tool" settings "$ostrevan/settings.ini")"
wait_for "$ostrevan/game-window.log"
check "normal run: the game's log" \
  "launcher settings integer=1 smoothGPU=0 restoration=0 restorationAlgorithm=multiscale-temporal-v4 deblock=40 chroma=45 detail=16 multiscale=0 temporal=1 temporalStrength=20 volume=55 captions=0 skipIntro=0" \
  "$(first_line "$ostrevan/game-window.log")"
wait

# Defaults empties the folder box, so the folder is typed in again before Play.
rm -f "$ostrevan/game-window.log"
close_game_when_shown "$ostrevan/game-window.log"
check "Defaults, then Play" "exit=0" \
  "$(drive --send "108,text:106=$(winpath "$game"),109" "$launcher_exe" "$(winpath "$work/no-data")")"
check "Defaults reset every setting" "$(settings_lines "Game.Root=$(winpath "$game")")" \
  "$("$tool" settings "$ostrevan/settings.ini")"
wait_for "$ostrevan/game-window.log"
check "the game ran with the defaults" \
  "launcher settings integer=0 smoothGPU=0 restoration=0 restorationAlgorithm=multiscale-temporal-v4 deblock=40 chroma=45 detail=15 multiscale=1 temporal=0 temporalStrength=35 volume=100 captions=0 skipIntro=0" \
  "$(first_line "$ostrevan/game-window.log")"
wait
rm -rf "$ostrevan"

echo "launcher e2e: $failures failed"
[[ $failures == 0 ]]
