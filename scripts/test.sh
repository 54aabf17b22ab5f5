#!/usr/bin/env bash
# Installs what is missing, builds Velmora and runs every test:
#   1. the normal build (g++) and all tests (GUI tests on a virtual X display),
#   2. the same once more built with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. a short smoke run of each fuzz target (libFuzzer), built in the tree of stage 2.
# The tests take one core (one window at a time on their display), so the next build goes beside
# them: stage 2 builds while stage 1's tests run; the fuzz targets run after stage 2's tests.
# Each step says how long it took (wall, user and system CPU seconds).
# Exits non-zero on any failure. Set VELMORA_SKIP_SANITIZE=1 or VELMORA_SKIP_FUZZ=1 to skip a stage
# while working locally; CI runs all three.
#
#   scripts/test.sh --quick          stage 1 only: the normal build and its tests (between commits)
#   scripts/test.sh --quick -L model stage 1, running only the tests of one layer (any ctest options
#                                    after --quick are handed to ctest)
set -euo pipefail
quick=0
ctest_args=()
if [ "${1:-}" = "--quick" ]; then
  quick=1
  shift
  ctest_args=("$@")
elif [ $# -gt 0 ]; then
  echo "usage: scripts/test.sh [--quick [ctest options]]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh --test

jobs=$(nproc)
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export QT_LOGGING_RULES="qt.qpa.*=false"

# The compiler cache, when there is one, makes a second build of unchanged sources quick. The
# precompiled headers are used with it only when it may overlook their defines and time stamps; a
# base directory at the top of the clone lets other clones share what it compiled.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
# Both trees are unity builds: a few files compiled as one share the parsing of Qt's headers.
common=(-G Ninja -DVELMORA_BENCH=OFF -DCMAKE_UNITY_BUILD=ON "${launcher[@]}")

# timed LABEL COMMAND...: runs COMMAND and says how long it took, in wall seconds and in the CPU
# seconds of COMMAND's own processes (it runs in a subshell, so nothing running beside it counts).
timed() {
  local label=$1 start=$SECONDS report
  shift
  report=$(mktemp)
  ("$@"; times > "$report")
  echo "-- $label: $((SECONDS - start)) s wall, $(tail -n 1 "$report" | awk '
    function secs(t) { split(t, p, /[ms]/); return int(p[1] * 60 + p[2] + 0.5) }
    { printf "%d s user, %d s sys", secs($1), secs($2) }')"
  rm -f "$report"
}

# build_tree DIR [cmake --build options]: builds a configured unity tree. Two files of one library
# that define the same file-local name break a unity build and nothing else: then the tree is built
# file by file once, and the clash named so that it can be listed with SKIP_UNITY_BUILD_INCLUSION
# (src/CMakeLists.txt, tests/CMakeLists.txt).
build_tree() {
  local dir=$1
  shift
  mkdir -p "$dir"
  if cmake --build "$dir" -j "$jobs" "$@" 2>&1 | tee "$dir/build-output.log"; then
    return 0
  fi
  grep -qE "redefinition of|conflicting declaration|previous definition|is ambiguous" "$dir/build-output.log" || return 1
  echo "!! the unity build of $dir failed on a name two files define (above); building it file by file"
  cmake -S . -B "$dir" -DCMAKE_UNITY_BUILD=OFF >/dev/null
  cmake --build "$dir" -j "$jobs" "$@"
}

run_tests() {
  local dir=$1
  shift
  # One test at a time: the window tests follow activation and focus, which two windows on one
  # display would take from each other.
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j 1 "$@"
}

# The sanitizer tests. LeakSanitizer's own tracer thread can crash while it stops the world on a
# loaded machine ("LeakSanitizer has encountered a fatal error"): that is a failure of the tool, not
# a leak or a test, so the tests it ended run once more; any other failure stands.
run_sanitizer_tests() {
  local log=build/logs/sanitizer-tests.log
  if run_tests build/sanitize 2>&1 | tee "$log"; [ "${PIPESTATUS[0]}" = 0 ]; then
    return 0
  fi
  if grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
    echo "-- the leak checker itself failed; the tests it ended run once more"
    run_tests build/sanitize --rerun-failed
    return
  fi
  return 1
}

# The sanitizer tree is built by clang (libFuzzer comes with it) at -O1 with line tables only: the
# sanitizers need no more, and the tests run several times faster than at -O0.
build_sanitize() {
  if [ -f build/sanitize/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' build/sanitize/CMakeCache.txt; then
    rm -rf build/sanitize # made by another compiler
  fi
  cmake -S . -B build/sanitize "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" >/dev/null
  build_tree build/sanitize "$@"
}

# Runs every fuzz target for a short time, one after another; stops at the first that finds a fault.
run_fuzz() {
  local target name corpus seeds
  for target in build/sanitize/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); name=${name#fuzz_}
    corpus=build/sanitize/corpus-$name
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    echo "-- $name"
    "$target" -max_total_time="${VELMORA_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" "${seeds[@]}" > "build/sanitize/fuzz-$name.log" 2>&1 || {
      tail -n 40 "build/sanitize/fuzz-$name.log"
      echo "fuzz target $name found a fault"
      return 1
    }
    tail -n 12 "build/sanitize/fuzz-$name.log"
  done
}

# beside LOG COMMAND...: starts COMMAND in the background in a process group of its own (so that
# it can be stopped whole), its output into LOG; sets $background to its id. It runs at a lower
# priority: the window tests beside it count frames and wait on timers, and get the CPU first.
background_jobs=()
beside() {
  local log=$1
  shift
  set -m
  (renice -n 10 -p "$BASHPID" >/dev/null; "$@") > "$log" 2>&1 &
  background=$!
  set +m
  background_jobs+=("$background")
}
stop_background() {
  local pid
  for pid in "${background_jobs[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
}
trap stop_background EXIT

# wait_for PID LOG WHAT: waits for a step started beside the tests; shows its log when it failed.
wait_for() {
  if ! wait "$1"; then
    tail -n 60 "$2"
    echo "$3 failed (log: $2)"
    exit 1
  fi
}

sanitize=1
fuzz=1
[ "$quick" = 1 ] || [ "${VELMORA_SKIP_SANITIZE:-0}" = 1 ] && sanitize=0
[ "$quick" = 1 ] || [ "${VELMORA_SKIP_FUZZ:-0}" = 1 ] && fuzz=0

echo "== build and test"
# Optimised as released, with line tables only (-g1): a backtrace names the lines, and the compiler
# and linker write a fraction of full debug information.
cmake -S . -B build/test "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
timed "normal build" build_tree build/test
mkdir -p build/logs
if [ "$sanitize" = 1 ] || [ "$fuzz" = 1 ]; then
  echo "-- the sanitizer tree builds beside the tests (log: build/logs/sanitize-build.log)"
  targets=()
  [ "$sanitize" = 1 ] || targets=(--target fuzz_all)
  beside build/logs/sanitize-build.log timed "sanitizer build" build_sanitize "${targets[@]}"
  sanitize_build=$background
fi
timed "normal tests" run_tests build/test "${ctest_args[@]}"
if [ "$quick" = 1 ]; then
  echo "== quick run passed (sanitizer build and fuzz smoke run skipped)"
  exit 0
fi
if [ "$sanitize" = 0 ] && [ "$fuzz" = 0 ]; then
  echo "== all tests passed (sanitizer build and fuzz smoke run skipped)"
  exit 0
fi
echo "== sanitizer build"
wait_for "$sanitize_build" build/logs/sanitize-build.log "the sanitizer build"
tail -n 1 build/logs/sanitize-build.log

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The fuzz smoke run comes after the sanitizer tests, not beside them: the window tests count the
# frames an idle window draws, and a busy second core delays X notices into extra frames.
if [ "$sanitize" = 1 ]; then
  echo "== test with AddressSanitizer and UndefinedBehaviorSanitizer"
  # Mesa's driver must stay loaded until the leak report so that its frames match the
  # suppressions (see tests/support/keep_loaded.c).
  cc -shared -fPIC -O1 -o build/sanitize/keep_loaded.so tests/support/keep_loaded.c
  LD_PRELOAD="$root/build/sanitize/keep_loaded.so" timed "sanitizer tests" run_sanitizer_tests
fi
if [ "$fuzz" = 1 ]; then
  echo "== fuzz smoke run"
  timed "fuzz smoke run" run_fuzz
fi
echo "== all tests passed"
