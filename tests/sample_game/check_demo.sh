#!/usr/bin/env bash
# The sample game's walk-through must produce exactly the expected trace.
#   check_demo.sh VORN_TOOL GAME_FOLDER SAMPLE_SOURCES
set -euo pipefail
tool=$1 game=$2 sources=$3
actual=$(mktemp)
pictures=$(mktemp -d)
trap 'rm -rf "$actual" "$pictures"' EXIT
# The walk-through's render steps write their pictures to the current folder.
tool=$(realpath "$tool") game=$(realpath "$game") sources=$(realpath "$sources")
# Requests for movies and sounds carry the game folder's absolute path; the expected trace
# names that folder GAME so it holds on every machine.
(cd "$pictures" && "$tool" run "$game" "$sources/demo.steps") | sed "s#path=$game/#path=GAME/#" > "$actual"
diff -u "$sources/demo.expected" "$actual"
echo "sample game trace as expected ($(wc -l < "$actual") lines)"
