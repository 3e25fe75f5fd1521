#!/usr/bin/env bash
# Configures and builds Quilla into ./build (or $QUILLA_BUILD_DIR). Extra arguments go to
# the CMake configure step, for example -DQUILLA_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUILLA_BUILD_DIR:-build}
launcher=()
# ccache, where installed, makes a rebuild in a second checkout (or a clean clone) cheap:
# paths below the checkout count as relative, so checkouts share their objects.
if command -v ccache >/dev/null; then
  ccache_run="env;CCACHE_BASEDIR=$PWD;CCACHE_NOHASHDIR=1;ccache"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$ccache_run" -DCMAKE_CXX_COMPILER_LAUNCHER="$ccache_run")
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${QUILLA_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
