# The Release build the whole-program benchmarks measure, and the machine's CPU lock. Source this
# file after setting $root and $build, then:
#   bench_build TARGET...   installs the bench packages, configures $build once, builds TARGETs
#   locked COMMAND...       runs COMMAND holding the CPU lock, so a build elsewhere does not skew
#                           it; the lock is let go after each run, since others wait on it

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
