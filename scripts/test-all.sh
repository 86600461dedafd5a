#!/usr/bin/env bash
# Runs every test: native unit tests and conformance, the same unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the threaded suites under ThreadSanitizer,
# the Windows build with its unit tests and whole-program tests under Wine, and every fuzz
# target for a few seconds.
#   scripts/test-all.sh            (from anywhere; builds under build/)
# Environment: FUZZ_SECONDS (default 5) per fuzz target.
#
# The five builds run one after another in the background, at a lower priority, while the
# tests of the builds already made run in front: most tests keep only one core busy (and the
# Wine tests mostly wait on game time), so the next build takes up the idle core instead of
# waiting for them. Each stage waits for its own build, shows the build's end (or all of a
# failed build's output) and runs its tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
fuzz_seconds=${FUZZ_SECONDS:-5}
jobs=$(nproc)
builds=(native asan tsan windows fuzz)
logs=build/test-all-logs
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

build_native() {
  cmake --preset native > /dev/null
  cmake --build build/native -j"$jobs"
}
build_asan() {
  cmake --preset asan > /dev/null
  cmake --build build/asan -j"$jobs" --target vorn_unit_tests
}
# Only the suites that run threads, in their own small program (a full ThreadSanitizer
# build of every suite would take longer than it is worth).
build_tsan() {
  cmake --preset tsan > /dev/null
  cmake --build build/tsan -j"$jobs" --target vorn_threaded_tests
}
build_windows() {
  cmake --preset windows > /dev/null
  cmake --build build/windows -j"$jobs"
}
build_fuzz() {
  cmake --preset fuzz > /dev/null
  cmake --build build/fuzz -j"$jobs"
}

# Every build in order, each noting how it ended and how long it took; a failed build stops
# the ones after it.
build_all() {
  local name start
  for name in "${builds[@]}"; do
    start=$SECONDS
    if "build_$name" > "$logs/$name.log" 2>&1; then
      echo "ok $((SECONDS - start))" > "$logs/$name.status"
    else
      echo "failed $((SECONDS - start))" > "$logs/$name.status"
      return 1
    fi
  done
}

# Waits for one build; prints the end of its output, or all of it when it failed.
await_build() {
  local name=$1 status
  while [[ ! -f "$logs/$name.status" ]]; do
    if ! kill -0 "$builder" 2> /dev/null; then
      echo "the build of $name did not run: an earlier build failed"
      return 1
    fi
    sleep 2
  done
  read -r status build_seconds < "$logs/$name.status"
  if [[ $status != ok ]]; then
    cat "$logs/$name.log"
    echo "build of $name failed after ${build_seconds}s"
    return 1
  fi
  tail -n 3 "$logs/$name.log"
  echo "(built in ${build_seconds}s, in the background)"
}

native() {
  await_build native
  ctest --test-dir build/native --output-on-failure
}

asan() {
  await_build asan
  ./build/asan/tests/vorn_unit_tests --gtest_brief=1
}

tsan() {
  await_build tsan
  ./build/tsan/tests/vorn_threaded_tests --gtest_brief=1 --gtest_filter='Mixer*:Dialogue*:HostDialogue*'
}

windows() {
  await_build windows
  bash tests/e2e/wine_run.sh build/windows bash tests/e2e/windows_tests.sh build/windows \
    build/native/tools/vorn_tool/vorn_tool
}

fuzz() {
  await_build fuzz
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
rm -rf "$logs"
mkdir -p "$logs"
setsid nice -n 15 bash -c "$(declare -f build_native build_asan build_tsan build_windows build_fuzz build_all)
  set -uo pipefail; jobs=$jobs; logs=$logs; builds=(${builds[*]}); build_all" &
builder=$!
# A failing stage ends the script; the builds behind it go with it (the builder leads its own
# process group, so its compilers go too).
trap 'kill -- -"$builder" 2> /dev/null || true' EXIT

stage "native build, unit tests, conformance" native
stage "asan unit tests" asan
stage "tsan threaded tests" tsan
stage "windows build, unit tests and e2e under Wine" windows
stage "fuzz targets (${fuzz_seconds}s each)" fuzz
wait "$builder"

echo
echo "=== stage times (waiting for the stage's build included; builds in the background)"
for i in "${!stage_names[@]}"; do printf '%5ss  %s\n' "${stage_times[$i]}" "${stage_names[$i]}"; done
for name in "${builds[@]}"; do
  read -r _ seconds < "$logs/$name.status"
  printf '%5ss  build of %s\n' "$seconds" "$name"
done
printf '%5ss  total\n' $((SECONDS - total_start))
echo "all tests passed"
