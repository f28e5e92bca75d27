#!/usr/bin/env bash
# Installs the build tools and test libraries when they are missing.
set -euo pipefail
need=()
# libfftw3-dev: benchmarks only (the library itself needs nothing but the C++
# standard library); they compare the transforms with its plans.
pkgs=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev)
# COMPILER=clang (scripts/build.sh) also needs clang and its sanitizer runtime.
[ "${COMPILER:-}" = clang ] && pkgs+=(clang libclang-rt-dev)
# Further packages a caller names (scripts/qemu_tests.sh: qemu-user).
pkgs+=("$@")
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}"
fi
