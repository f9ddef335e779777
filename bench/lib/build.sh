# What the whole-program benchmarks share: their options, the Release build they measure, and
# the machine's CPU lock. Source this file with the script's arguments after setting $root and
# the defaults of $rounds and $seconds:
#   . "$root/bench/lib/build.sh" "$@"
# It sets $build, $player (the binary measured) and $before (an earlier build to measure in the
# same rounds, or empty), reads --rounds N and --seconds S, and defines:
#   bench_build TARGET...   installs the bench packages, configures $build once, builds TARGETs
#   locked COMMAND...       runs COMMAND holding the CPU lock, so a build elsewhere does not skew
#                           it; the lock is let go after each run, since others wait on it

build="${ORVANTA_BENCH_BUILD:-$root/build-bench}"
# Another player binary may stand in; ORVANTA_BENCH_BEFORE names an earlier build to measure in
# the same rounds, for a before/after comparison under the same load.
player="${ORVANTA_BENCH_PLAYER:-$build/orvanta}"
before="${ORVANTA_BENCH_BEFORE:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--seconds S]" >&2; exit 2 ;;
  esac
done

bench_build() {
  bash "$root/scripts/deps.sh" --bench >/dev/null
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BENCH=ON \
      -DORVANTA_TESTS=OFF >/dev/null
  fi
  flock -o /tmp/orvanta-cpu.lock cmake --build "$build" --target "$@" -j2 >/dev/null
}

exec 9>/tmp/orvanta-cpu.lock
locked() { flock 9; "$@"; local rc=$?; flock -u 9; return $rc; }
