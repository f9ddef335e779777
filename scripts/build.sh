#!/usr/bin/env bash
# Configures (once) and builds Orvanta into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ORVANTA_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  # Rebuilds after a branch switch or in a second checkout reuse what was compiled before.
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
fi
cmake --build "$build_dir" -j "$(nproc)"
