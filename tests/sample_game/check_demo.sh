#!/usr/bin/env bash
# The sample game's walk-through must produce exactly the expected trace.
#   check_demo.sh VORN_TOOL GAME_FOLDER SAMPLE_SOURCES
set -euo pipefail
tool=$1 game=$2 sources=$3
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$tool" run "$game" "$sources/demo.steps" > "$actual"
diff -u "$sources/demo.expected" "$actual"
echo "sample game trace as expected ($(wc -l < "$actual") lines)"
