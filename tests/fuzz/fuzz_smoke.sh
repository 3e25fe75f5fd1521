#!/usr/bin/env bash
# Short libFuzzer run of one fuzz target, for the test suite. Builds <name>_fuzzer with
# clang in a build tree of its own (the suite itself may be built with g++): the same CMake
# target as a -DQUILLA_FUZZ=ON build. Then fuzzes for a few seconds from the committed
# seeds; new inputs go to the work folder.
#   fuzz_smoke.sh <repo root> <clang build dir> <work dir> <name> <seconds>
# Exit 77 (reported as skipped) when clang++ or libFuzzer is not available.
set -euo pipefail
root=$1
build=$2
work=$3
name=$4
seconds=${5:-10}

clangxx=${CLANGXX:-$(command -v clang++ || command -v clang++-14 || true)}
if [[ -z "$clangxx" ]]; then
  echo "clang++ not found: skipping the $name fuzz smoke run"
  exit 77
fi
mkdir -p "$work/corpus" "$build"
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long){return 0;}' |
     "$clangxx" -x c++ -fsanitize=fuzzer -o "$work/probe" - 2>/dev/null; then
  echo "$clangxx cannot link libFuzzer (-fsanitize=fuzzer): skipping the $name fuzz smoke run"
  exit 77
fi

# The smoke runs share the build tree: one at a time configures and builds in it.
(
  flock 9
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    echo "configuring $build with $clangxx"
    if ! CC=${clangxx/clang++/clang} CXX=$clangxx cmake -S "$root" -B "$build" \
           -DQUILLA_FUZZ=ON -DQUILLA_BUILD_GUI=OFF \
           -DQUILLA_BUILD_TESTS=OFF -DQUILLA_BUILD_BENCH=OFF "${launcher[@]}" \
           >"$build/configure.log" 2>&1; then
      tail -n 30 "$build/configure.log"
      rm -f "$build/CMakeCache.txt"
      exit 1
    fi
  fi
  if ! cmake --build "$build" --target "${name}_fuzzer" -j2 >"$work/build.log" 2>&1; then
    tail -n 30 "$work/build.log"
    exit 1
  fi
) 9>"$build.lock"

# New inputs go to the work corpus; the committed seeds are only read.
"$build/fuzz/${name}_fuzzer" "$work/corpus" "$root/fuzz/corpus/$name" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=20000 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" 2>&1 | tail -n 25
exit "${PIPESTATUS[0]}"
