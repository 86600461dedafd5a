#!/usr/bin/env bash
# The game window under Wine (run through wine_run.sh): the sample game played through from
# the quay to the lighthouse clock by its step file, its captures against golden pictures; a
# script error ending in the error box; saving and opening; the runs that start from a
# checkpoint or need the original game.
#   game_window_e2e.sh WINDOWS_BUILD_DIR NATIVE_VORN_TOOL
set -uo pipefail
build=$(cd "$1" && pwd)
tool=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
game_exe=$build/vorn_game.exe
driver=$build/tests/e2e/dialog_driver.exe
native=$(cd "$(dirname "$tool")/../.." && pwd)
sample=$native/sample-game
diff_tool=$native/tests/vorn_picture_diff
work=$(mktemp -d "$build/e2e-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

winpath() { local p=$1; echo "Z:${p//\//\\}"; }
ok() { echo "ok   $1"; }
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# --- The whole evening, clicked through: a walk, the checkers, a conversation, the pebble, the
# lamp room's choice film and the ending; the game quits by itself after the last step.
story="$here/../../samples/tidewater/story.steps"
mkdir -p "$work/story"
# A whole evening takes about 20 s; a loaded machine gets four minutes before the driver gives up.
actual=$(wine "$driver" --timeout 240 "$game_exe" "$(winpath "$sample")" "$(winpath "$work/story/story.log")" --replay-smoke \
  "$(winpath "$story")" 2>/dev/null | tr -d '\r')
log="$work/story/story.log"
if [[ "$actual" == "exit=0" ]] && grep -q '^PASS replay-smoke .* steps=32 captures=6$' "$log" &&
  grep -q '^movie hotspot clicks=1 ' "$log" && grep -q '^media 0 ending.mov$' "$log" && grep -q '^media 18 $' "$log"; then
  ok "the sample game played to its end"
else
  fail "the sample game played to its end"
  echo "$actual" | sed 's/^/     /'
  grep -v '^event returned\|^media 5 update' "$log" | sed 's/^/     /' | tail -40
fi
# The cursors follow the scripts: the watch while the harbour opens, the hand in the tavern.
if grep -q '^cursor selected watch resource=CURS.WATCH$' "$log" && grep -q '^cursor selected hand resource=CURS.HAND$' "$log" &&
  grep -q '^cursor selected arrow resource=CURS.ARROW$' "$log"; then
  ok "the cursor changes as the scripts ask"
else
  fail "the cursor changes as the scripts ask"
  grep '^cursor' "$log" | sed 's/^/     /'
fi
# Every picture as painted against its golden: at most 5 pixels in a thousand may differ by
# more than 8 in a colour channel (text drawn by the platform's fonts may move by a pixel).
for golden in "$here"/goldens/story/*.png; do
  name=$(basename "$golden")
  if result=$("$diff_tool" "$golden" "$work/story/$name" 8 5); then
    ok "capture $name matches its golden"
  else
    fail "capture $name matches its golden"
    echo "     $result"
    mkdir -p "$build/e2e-failures" && cp "$work/story/$name" "$build/e2e-failures/" 2>/dev/null
  fi
done

# --- A script error in the normal game: the error box, owned by the window, then the window's
# caption names the error; the game stays stopped until the player closes it (exit code 1).
broken="$work/broken-game"
mkdir -p "$broken/DATA"
cp "$sample/mb.exe" "$broken/mb.exe"
printf '# nothing\n' > "$work/record0.vs"
printf 'handler boot()\n  @gotoflat("lamp")\nendhandler\n' > "$work/boot.vs"
"$tool" assemble "$broken/DATA/BOOTFILE" "$work/record0.vs" "$work/boot.vs" > /dev/null
message="host opcode 12062: stage is not open"
expected="box caption=Vorn text=$message"$'\n'"window caption=Vorn — $message"$'\n'"exit=1"
actual=$(wine "$driver" --send box,caption,close "$game_exe" "$(winpath "$broken")" "$(winpath "$work/broken.log")" 2>/dev/null |
  tr -d '\r')
if [[ "$actual" == "$expected" ]] && grep -q "^ERROR $message\$" "$work/broken.log"; then
  ok "a script error ends in the error box"
else
  fail "a script error ends in the error box"
  diff <(echo "$expected") <(echo "$actual") | sed 's/^/     /'
fi

# --- Runs that cannot play this folder say why in the log and exit 1, with no box.
expect_refusal() {
  local name=$1 reason=$2
  shift 2
  local out
  out=$(wine "$driver" "$game_exe" "$(winpath "$sample")" "$(winpath "$work/refused.log")" "$@" 2>/dev/null | tr -d '\r')
  if [[ "$out" == "exit=1" ]] && grep -qF "ERROR $reason" "$work/refused.log"; then
    ok "$name"
  else
    fail "$name"
    echo "$out" | sed 's/^/     /'
    grep ERROR "$work/refused.log" | sed 's/^/     /'
  fi
}
expect_refusal "a run of the original game's scenes" \
  "--map-smoke needs the original game's scenes and cannot check this game folder" --map-smoke

# --- Checkpoints: the options' Save button writes the evening (the picker answered by the
# steps), the Open button opens it again; a checkpoint run opens it in place of the boot, plays,
# saves beside its log and opens that, and must find the same game; a damaged file is refused.
mkdir -p "$work/saves"
saved="$work/saves/evening.vornsave"
printf 'tick 30\nkey 79\nanswer save-path s:%s\nmousedown 100 320\nmousedown 100 60\nkey 79\nanswer load-path s:%s\nmousedown 250 320\n' \
  "$(winpath "$saved")" "$(winpath "$saved")" > "$work/saves/buttons.steps"
out=$(wine "$driver" "$game_exe" "$(winpath "$sample")" "$(winpath "$work/saves/buttons.log")" --replay-smoke \
  "$(winpath "$work/saves/buttons.steps")" 2>/dev/null | tr -d '\r')
if [[ "$out" == "exit=0" && -s "$saved" ]] && grep -q '^PASS replay-smoke .* steps=8 ' "$work/saves/buttons.log" &&
  ! grep -q '^media 17 Could not' "$work/saves/buttons.log"; then
  ok "the Save and Open buttons write and open the evening"
else
  fail "the Save and Open buttons write and open the evening"
  echo "$out" | sed 's/^/     /'
  grep -v '^event returned\|^media 5 update' "$work/saves/buttons.log" | tail -20 | sed 's/^/     /'
fi
out=$(wine "$driver" "$game_exe" "$(winpath "$sample")" "$(winpath "$work/saves/checkpoint.log")" --checkpoint-smoke \
  "$(winpath "$saved")" 2>/dev/null | tr -d '\r')
if [[ "$out" == "exit=0" && -s "$work/saves/checkpoint.vornsave" ]] &&
  grep -q '^PASS checkpoint-smoke .* steps=3 captures=1$' "$work/saves/checkpoint.log"; then
  ok "a checkpoint run opens, plays, saves and opens the same game again"
else
  fail "a checkpoint run opens, plays, saves and opens the same game again"
  echo "$out" | sed 's/^/     /'
  grep -v '^event returned\|^media 5 update' "$work/saves/checkpoint.log" | tail -20 | sed 's/^/     /'
fi
head -c 40 "$saved" > "$work/saves/cut.vornsave"
expect_refusal "a checkpoint run refuses a damaged checkpoint" "Could not open: unsupported checkpoint format" \
  --checkpoint-smoke "$(winpath "$work/saves/cut.vornsave")"
expect_refusal "a run of the original game's scenes opens its checkpoint, then says why it stops" \
  "--fistfight-smoke needs the original game's scenes and cannot check this game folder" \
  --fistfight-smoke "$(winpath "$saved")" win

echo "game window e2e: $failures failed"
[[ $failures == 0 ]]
