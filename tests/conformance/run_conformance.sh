#!/usr/bin/env bash
# Runs every conformance vector of one category through vorn_tool.
#   run_conformance.sh TOOL VECTOR_DIR CATEGORY [RUNNER...]
# RUNNER (for example "wine") is put in front of the tool. Exit 0 when all pass, 1 when any
# fails, 77 (skipped) when the tool has no command for the category yet.
set -uo pipefail
tool=$1 vectors=$2 category=$3
shift 3
runner=("$@")

if ! "${runner[@]}" "$tool" commands | tr -d '\r' | grep -qx "$category"; then
  echo "SKIPPED: vorn_tool has no '$category' command yet"
  exit 77
fi

if ! compgen -G "$vectors/$category-*/args" > /dev/null; then
  echo "no $category vectors under $vectors"
  exit 1
fi

passed=0 failed=0
for dir in "$vectors"/"$category"-*/; do
  dir=${dir%/}
  mapfile -t args < "$dir/args"
  for i in "${!args[@]}"; do args[$i]=${args[$i]//\{dir\}/$dir}; done
  actual=$("${runner[@]}" "$tool" "${args[@]}" 2>/dev/null | tr -d '\r'; exit "${PIPESTATUS[0]}")
  status=$?
  # Under Wine a program very rarely starts without its console and prints nothing at all,
  # or, on a loaded machine, ends with Wine's own status 127 after printing its answer; every
  # vector prints at least one line and vorn_tool never exits with 127, so such a run is
  # repeated once, and said so.
  if [[ ${#runner[@]} -gt 0 && $status != 0 && ( -z "$actual" || $status == 127 ) ]]; then
    echo "retrying $(basename "$dir"): exit $status, $([[ -z "$actual" ]] && echo "no output at all" || echo "after its output")"
    actual=$("${runner[@]}" "$tool" "${args[@]}" 2>/dev/null | tr -d '\r'; exit "${PIPESTATUS[0]}")
    status=$?
  fi
  expected=$(cat "$dir/expected")
  want_status=0
  [[ "$(tail -n 1 "$dir/expected")" == "error: "* ]] && want_status=1
  if [[ "$actual" == "$expected" && $status == "$want_status" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $(basename "$dir"): $(cat "$dir/note" 2>/dev/null)"
    echo "  exit $status (want $want_status)"
    diff <(echo "$expected") <(echo "$actual") | head -n 10 | sed 's/^/  /'
  fi
done
echo "$category: $passed passed, $failed failed"
[[ $failed == 0 ]]
