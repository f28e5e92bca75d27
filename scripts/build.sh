#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default build/).
#   WERROR=ON    warnings are errors
#   SANITIZE=ON  AddressSanitizer + UndefinedBehaviorSanitizer
#   BENCH=OFF    skip the benchmark programs
#   TESTS=OFF    skip the test programs
#   BUILD_TYPE=None  no optimisation flags (default Release: -O2)
#   COMPILER=clang  build with clang/clang++ (default: the system's cc/c++,
#                   g++); a build directory keeps the compiler it was made with
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir=${BUILD_DIR:-build}
compiler_args=()
if [ "${COMPILER:-}" = clang ]; then
  compiler_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S . -B "$build_dir" -G Ninja "${compiler_args[@]}" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DKELVRAD_TESTS="${TESTS:-ON}" \
  -DKELVRAD_WERROR="${WERROR:-OFF}" \
  -DKELVRAD_SANITIZE="${SANITIZE:-OFF}" \
  -DKELVRAD_BENCH="${BENCH:-ON}" >/dev/null
ninja -C "$build_dir" ${NINJA_TARGETS:-}
