#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first the normal build, so a plain
# failure shows quickly, then the same tests built with AddressSanitizer and UBSan, where any
# report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir=${ORVANTA_BUILD_DIR:-build}
asan_dir=${ORVANTA_ASAN_BUILD_DIR:-build-asan}
release_dir=${ORVANTA_RELEASE_BUILD_DIR:-build-release}
jobs="$(nproc)"
bash "$root/scripts/deps.sh" --test

# Window tests run without a display; playback tests write their sound to files.
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=disk

stamp() { echo "== $(date -u +%H:%M:%S) $*"; }

stamp "normal build"
ORVANTA_BUILD_DIR="$build_dir" bash "$root/scripts/build.sh"
stamp "normal tests"
(cd "$root/$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 300)

stamp "release build"
# The package is built at -O3, where GCC 12 warns about code that -O2 lets pass; warnings are
# errors there too, so the player is built that way as well (no tests: they ran above).
ORVANTA_BUILD_DIR="$release_dir" bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DORVANTA_TESTS=OFF

stamp "sanitizer build"
# A build folder configured earlier without the sanitizers is switched over, not reused as is.
if [ -f "$root/$asan_dir/CMakeCache.txt" ] &&
  ! grep -q '^ORVANTA_ASAN:BOOL=ON$' "$root/$asan_dir/CMakeCache.txt"; then
  cmake "$root/$asan_dir" -DORVANTA_ASAN=ON >/dev/null
fi
ORVANTA_BUILD_DIR="$asan_dir" bash "$root/scripts/build.sh" -DORVANTA_ASAN=ON
stamp "sanitizer tests"
# Every report ends its test with a failure: memory errors and undefined behaviour abort, and
# leaks fail the exit code. Only system libraries' leaks are suppressed, by name, in lsan.supp.
# (No strict_string_checks: libxkbcommon legally strndup()s keymap names that are not
# NUL-terminated when the X platform starts, which that option reports.)
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
# Instrumented code runs several times slower, so each test gets more time; none is skipped.
(cd "$root/$asan_dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
stamp "all tests passed"
