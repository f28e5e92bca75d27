#!/usr/bin/env bash
# Builds the simulator and runs the service on two simulated channels; extra
# arguments go to the service (after its own options from here).
set -euo pipefail
cd "$(dirname "$0")/.."
NINJA_TARGETS=kelvrad-sim bash scripts/build.sh
exec build/service/kelvrad-sim --seconds 5 -- -c 2 -f service/examples/kelvrad.conf "$@"
