#!/usr/bin/env bash
# Builds and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -x build/service/kelvrad-sim ]; then
  exec build/service/kelvrad-sim --seconds 5 -- -x -c 2 -f service/examples/kelvrad.conf "$@"
fi
exec build/bench/bench_dispatch "$@"
