#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default build/).
#   WERROR=ON    warnings are errors
#   SANITIZE=ON  AddressSanitizer + UndefinedBehaviorSanitizer
#   BENCH=OFF    skip the benchmark programs
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DKELVRAD_WERROR="${WERROR:-OFF}" \
  -DKELVRAD_SANITIZE="${SANITIZE:-OFF}" \
  -DKELVRAD_BENCH="${BENCH:-ON}" >/dev/null
ninja -C "$build_dir" ${NINJA_TARGETS:-}
