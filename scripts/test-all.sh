#!/usr/bin/env bash
# Runs every test: native unit tests and conformance, the same unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded suites under ThreadSanitizer,
# the Windows build with its unit tests and whole-program tests under Wine, and every fuzz
# target for a few seconds.
#   scripts/test-all.sh            (from anywhere; builds under build/)
# Environment: FUZZ_SECONDS (default 5) per fuzz target.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
fuzz_seconds=${FUZZ_SECONDS:-5}
jobs=$(nproc)
declare -a stage_names=() stage_times=()

stage() {
  local name=$1
  shift
  echo
  echo "=== $name"
  local start=$SECONDS
  "$@"
  stage_names+=("$name")
  stage_times+=($((SECONDS - start)))
}

native() {
  cmake --preset native > /dev/null
  cmake --build build/native -j"$jobs"
  ctest --test-dir build/native --output-on-failure
}

asan() {
  cmake --preset asan > /dev/null
  cmake --build build/asan -j"$jobs" --target vorn_unit_tests
  ./build/asan/tests/vorn_unit_tests --gtest_brief=1
}

# Only the suites that run threads, in their own small program (a full ThreadSanitizer
# build of every suite would take longer than it is worth).
tsan() {
  cmake --preset tsan > /dev/null
  cmake --build build/tsan -j"$jobs" --target vorn_threaded_tests
  ./build/tsan/tests/vorn_threaded_tests --gtest_brief=1 --gtest_filter='Mixer*:Dialogue*:HostDialogue*'
}

windows() {
  cmake --preset windows > /dev/null
  cmake --build build/windows -j"$jobs"
  bash tests/e2e/wine_run.sh build/windows bash tests/e2e/windows_tests.sh build/windows \
    build/native/tools/vorn_tool/vorn_tool
}

fuzz() {
  cmake --preset fuzz > /dev/null
  cmake --build build/fuzz -j"$jobs"
  local target name corpus
  for target in build/fuzz/fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    corpus=$(mktemp -d)
    cp -r fuzz/corpus/"$name"/. "$corpus"/ 2>/dev/null || true
    echo "--- $name"
    "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      "$corpus" 2>&1 | tail -n 2
    rm -rf "$corpus"
  done
}

total_start=$SECONDS
bash scripts/install-deps.sh
stage "native build, unit tests, conformance" native
stage "asan unit tests" asan
stage "tsan threaded tests" tsan
stage "windows build, unit tests and e2e under Wine" windows
stage "fuzz targets (${fuzz_seconds}s each)" fuzz

echo
echo "=== stage times"
for i in "${!stage_names[@]}"; do printf '%5ss  %s\n' "${stage_times[$i]}" "${stage_names[$i]}"; done
printf '%5ss  total\n' $((SECONDS - total_start))
echo "all tests passed"
