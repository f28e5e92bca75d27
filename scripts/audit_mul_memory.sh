#!/usr/bin/env bash
# Memory policy audit of the named multiplication kernels of both variants:
# each kernel must issue exactly the non-temporal stores, store fence and
# prefetches of its policy, and no other (a policy cannot be seen in the
# results, only in the code). Which calls take the policy's loop (length and
# alignment conditions) is left to the result tests, which cross each
# condition.
# Usage: scripts/audit_mul_memory.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
objdir="$build_dir/sp/CMakeFiles/sp.dir"
command -v objdump >/dev/null || { echo "audit: objdump not found"; exit 77; }
[ -f "$objdir/v1/mul.cpp.o" ] || { echo "audit: no objects in $objdir (build first)"; exit 1; }

# kernel (without _vN), then the memory instructions of variant 1 and of
# variant 2 ("-": none; words joined by "+").
table="
sp_mulc_u8_ip_sfs_k1 - -
sp_mulc_u8_ip_sfs_k2 - -
sp_mulc_u8_ip_sfs_k3 - -
sp_mulc_u8_ip_sfs_k4 - -
sp_mulc_u8_sfs_k1 - -
sp_mulc_u8_sfs_k2 - -
sp_mulc_u8_sfs_k3 - -
sp_mulc_u8_sfs_k4 - -
sp_mul_u8_ip_sfs_k1 - -
sp_mul_u8_ip_sfs_k2 - -
sp_mul_u8_ip_sfs_k3 - -
sp_mul_u8_ip_sfs_k4 - -
sp_mul_u8_ip_sfs_k5 - -
sp_mul_u8_sfs_k1 - -
sp_mul_u8_sfs_k2 - -
sp_mul_u8_sfs_k3 - -
sp_mul_u8_sfs_k4 - -
sp_mul_u8_sfs_k5 - -
sp_mul_u8_i16_k1 - -
sp_mul_i32_ip_sfs_k1 - -
sp_mul_i32_ip_sfs_k2 - -
sp_mul_i32_sfs_k1 - -
sp_mul_i32_sfs_k2 - -
sp_mulc_f32_i16_k1 - -
sp_mulc_f32_i16_sfs_k1 - -
sp_mul_i16_k1 - -
sp_mul_i16_sfs_k1 - -
sp_mul_i16_sfs_k2 - -
sp_mul_i16_sfs_k3 - -
sp_mul_i16_sfs_k4 - -
sp_mul_i16_ip_k1 - -
sp_mul_i16_ip_sfs_k1 - -
sp_mul_i16_ip_sfs_k2 - -
sp_mul_i16_ip_sfs_k3 - -
sp_mul_i16_ip_sfs_k4 - -
sp_mulc_i16_sfs_k1 - -
sp_mulc_i16_sfs_k2 - -
sp_mulc_i16_sfs_k3 - -
sp_mulc_i16_sfs_k4 - -
sp_mulc_i16_sfs_k5 - -
sp_mulc_i16_ip_k1 - -
sp_mulc_i16_ip_sfs_k1 - -
sp_mulc_i16_ip_sfs_k2 - -
sp_mulc_i16_ip_sfs_k3 - -
sp_mulc_i16_ip_sfs_k4 - -
sp_mul_u16_i16_sfs_k1 - -
sp_mul_u16_i16_sfs_k2 - -
sp_mul_u16_i16_sfs_k3 - -
sp_mul_u16_i16_sfs_k4 - -
sp_mul_u16_i16_sfs_k5 - -
sp_mulc_ci16_ip_sfs_k1 - -
sp_mulc_ci16_ip_sfs_k2 - -
sp_mulc_ci16_ip_sfs_k3 - -
sp_mulc_ci16_ip_sfs_k4 - -
sp_mulc_ci16_ip_sfs_k5 - -
sp_mulc_ci16_ip_sfs_k6 - -
sp_mulc_ci16_ip_sfs_k7 - -
sp_mulc_ci16_ip_sfs_k8 - -
sp_mulc_ci16_ip_sfs_k9 - -
sp_mulc_ci16_ip_sfs_k10 - -
sp_mul_ci16_ip_sfs_k1 - -
sp_mul_ci16_ip_sfs_k2 - -
sp_mul_ci16_ip_sfs_k3 - -
sp_mul_ci16_ip_sfs_k4 - -
sp_mul_ci16_ip_sfs_k5 - -
sp_mul_ci16_sfs_k1 - -
sp_mul_ci16_sfs_k2 - -
sp_mul_ci16_sfs_k3 - -
sp_mul_ci16_sfs_k4 - -
sp_mul_ci16_sfs_k5 - -
sp_mul_i16_i32_sfs_k1 movntdq+sfence movntdq+sfence
sp_mul_i16_i32_sfs_k2 movntdq+sfence movntdq+sfence
sp_mul_i16_i32_sfs_k3 movntdq+sfence movntdq+sfence
sp_mul_i16_f32_k1 movntps+prefetcht0+sfence movntps+prefetcht0+sfence
sp_mulc_f32_k1 movntps+sfence movntps+sfence
sp_mulc_f32_ip_k1 prefetchnta prefetchnta
sp_mul_f32_ip_k1 prefetcht0 prefetcht0
sp_mul_f32_k1 - -
sp_mulc_cf32_k1 movntps+sfence movntps+sfence
sp_mulc_cf32_ip_k1 movntps+sfence movntps+sfence
sp_mul_cf32_ip_k1 - -
sp_mul_cf32_k1 movntps+sfence -
sp_mulc_f64_k1 - -
sp_mulc_f64_ip_k1 prefetchnta prefetchnta
sp_mul_f64_ip_k1 prefetcht0 prefetcht0
sp_mul_f64_k1 movntpd+prefetcht0+sfence movntpd+prefetcht0+sfence
sp_mulc_cf64_k1 - -
sp_mulc_cf64_ip_k1 prefetchnta prefetchnta
sp_mul_cf64_ip_k1 movntpd+sfence movntpd+sfence
sp_mul_cf64_k1 movntpd+sfence movntpd+sfence
"

# Memory instructions per function (a function's .cold, .part and
# .constprop pieces count as the function's), compared with the table in one
# pass: the table comes first on the input, the disassembly after it.
{
  echo "$table"
  echo "=="
  objdump -d --no-show-raw-insn "$objdir"/v1/mul.cpp.o "$objdir"/v2/mul.cpp.o "$objdir"/v2/mul_cf32.cpp.o
} | awk '
  # The words of a "+"-joined list, sorted, space-separated ("-": none).
  function words(list,   n, w, i, j, t, out) {
    if (list == "-") return ""
    n = split(list, w, "+")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && w[j - 1] > w[j]; --j) { t = w[j]; w[j] = w[j - 1]; w[j - 1] = t }
    out = w[1]; for (i = 2; i <= n; ++i) out = out " " w[i]
    return out
  }
  !disasm && $0 == "==" { disasm = 1; next }
  !disasm { if (NF == 3) { want[$1 "_v1"] = words($2); want[$1 "_v2"] = words($3) } next }
  /^[0-9a-f]+ <.*>:$/ { fn = substr($2, 2, length($2) - 3); sub(/\..*/, "", fn); seen[fn] = 1; next }
  /^ *[0-9a-f]+:\t/ {
    line = $0; sub(/^ *[0-9a-f]+:\t/, "", line); split(line, tok, /[ \t]+/)
    if (tok[1] ~ /^(movnt|prefetch|sfence)/ && !((fn, tok[1]) in used)) { used[fn, tok[1]] = 1; got[fn] = got[fn] "+" tok[1] }
  }
  END {
    for (k in want) {
      ++checked
      if (!(k in seen)) { print "audit mul memory: " k ": no such function"; ++faults; continue }
      g = words(got[k] == "" ? "-" : substr(got[k], 2))
      if (g != want[k]) { print "audit mul memory: " k ": issues [" g "], its policy [" want[k] "]"; ++faults }
    }
    printf("audit mul memory: %d kernels, %d off their policy\n", checked, faults)
    exit(faults > 0)
  }'
