#!/usr/bin/env bash
# Installs what is missing, builds Velmora and runs every test:
#   1. the normal build and all tests (GUI tests on a virtual X display),
#   2. the same once more with AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. a short smoke run of each fuzz target (clang, libFuzzer).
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

# The compiler cache, when there is one, makes a second build of unchanged sources quick.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

run_tests() {
  local dir=$1
  shift
  # One test at a time: the window tests follow activation and focus, which two windows on one
  # display would take from each other.
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j 1 "$@"
}

echo "== build and test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build/test -j "$jobs"
run_tests build/test "${ctest_args[@]}"
if [ "$quick" = 1 ]; then
  echo "== quick run passed (sanitizer build and fuzz smoke run skipped)"
  exit 0
fi

if [ "${VELMORA_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build build/sanitize -j "$jobs"
  # Mesa's driver must stay loaded until the leak report so that its frames match the
  # suppressions (see tests/support/keep_loaded.c).
  cc -shared -fPIC -O1 -o build/sanitize/keep_loaded.so tests/support/keep_loaded.c
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:verify_asan_link_order=0"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  LD_PRELOAD="$root/build/sanitize/keep_loaded.so" run_tests build/sanitize
fi

if [ "${VELMORA_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzz smoke run"
  cmake -S . -B build/fuzz -G Ninja -DVELMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build/fuzz -j "$jobs"
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); name=${name#fuzz_}
    corpus=build/fuzz/corpus-$name
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    echo "-- $name"
    "$target" -max_total_time="${VELMORA_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz target $name found a fault"; exit 1; }
  done
fi
echo "== all tests passed"
