#!/usr/bin/env bash
# Runs the library's tests under emulated processor models (qemu-user), so
# detection, selection and each variant's instruction set meet processors
# that lack what they must not use:
#   Conroe              the genuine vendor with SSSE3   code 0x21, variant 2
#   Conroe,-ssse3       the same without SSSE3          code 0x20, variant 1
#   Opteron_G1,-sse3    another vendor, SSE2 only       code 0x43, variant 0
# qemu stops a program at an instruction the model lacks only when the
# model's feature bit is off: a PALIGNR outside variant 2 ends the
# Conroe,-ssse3 run, and an SSE3 instruction ends the Opteron_G1,-sse3 run
# (qemu's plain Opteron_G1 announces and executes SSE3), so that run proves
# the baseline needs no more than SSE2 at run time; scripts/audit_isa.sh
# holds the same limits on the objects. Under each model: test_sp_core in full (with the
# check that detection and selection give the expected code and variant),
# the variant tests with their sweeps cut down (KELVRAD_QUICK_SWEEPS; a test
# leaves out the variants the model cannot run). The baseline tests run once,
# under Opteron_G1,-sse3, the model with the fewest instructions, without the
# few tests that take minutes under emulation. The three models run side by
# side.
# Usage: scripts/qemu_tests.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
command -v qemu-x86_64 >/dev/null || bash scripts/deps.sh qemu-user
tests="$build_dir/tests"

# Minutes each under emulation; the same code runs natively in the main pass.
slow_baseline="FloatFft/*.RealInverseMatchesOracleInEveryLayout:FftI16Float.MatchesDft:LargeFft/*:FftI32Results.MatchDft"
slow_baseline+=":FloatFft/*.RealForwardMatchesOracleInEveryLayout:Convert.HalfToInt16EveryPattern"
slow_baseline+=":Add.ScaledIntegerMembersMatchReference:Mul.ScaledElementwiseMembersMatchReference"

logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT

# run_model MODEL CODE VARIANT: every program in turn; the log says which failed.
run_model() {
  local model=$1 code=$2 variant=$3 log="$logdir/$1.log" start=$SECONDS ran=()
  local progs=(test_sp_core test_sp_v1 test_sp_v2)
  [ "$model" = Opteron_G1,-sse3 ] && progs+=(test_sp_vector test_sp_fft)
  for prog in "${progs[@]}"; do
    [ -x "$tests/$prog" ] || continue
    local filter="*"
    case $prog in
      test_sp_vector | test_sp_fft) filter="-$slow_baseline" ;;
      # /proc/cpuinfo describes the host, not the emulated model.
      test_sp_core) filter="-CpuDetect.RealMachineAgreesWithProcCpuinfo" ;;
    esac
    echo "== $prog under $model" >>"$log"
    if ! KELVRAD_EXPECT_CPU_CODE=$code KELVRAD_EXPECT_VARIANT=$variant KELVRAD_QUICK_SWEEPS=1 \
        timeout 900 qemu-x86_64 -cpu "$model" "$tests/$prog" --gtest_filter="$filter" --gtest_brief=1 >>"$log" 2>&1; then
      echo "FAILED: $prog under $model" >>"$log"
      return 1
    fi
    ran+=("$prog")
  done
  echo "qemu $model: ${ran[*]} passed in $((SECONDS - start)) s" >>"$log"
}

pids=()
models=("Conroe 0x21 2" "Conroe,-ssse3 0x20 1" "Opteron_G1,-sse3 0x43 0")
for m in "${models[@]}"; do
  # shellcheck disable=SC2086
  run_model $m &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  read -r model _ <<<"${models[$i]}"
  if wait "${pids[$i]}"; then
    tail -1 "$logdir/$model.log"
  else
    status=1
    # The failure, not the skip notices around it (a notice is two lines).
    awk '/: Skipped$/ { getline; next } { print }' "$logdir/$model.log" | tail -60
  fi
done
exit $status
