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

# Memory instructions per function symbol (a function's .cold, .part and
# .constprop pieces count as the function's), as "symbol word word ...".
listing=$(objdump -d --no-show-raw-insn "$objdir"/v1/mul.cpp.o "$objdir"/v2/mul.cpp.o "$objdir"/v2/mul_cf32.cpp.o |
  awk '
    /^[0-9a-f]+ <.*>:$/ { fn = substr($2, 2, length($2) - 3); sub(/\..*/, "", fn); seen[fn] = 1; next }
    /^ *[0-9a-f]+:\t/ {
      line = $0; sub(/^ *[0-9a-f]+:\t/, "", line); split(line, tok, /[ \t]+/)
      if (tok[1] ~ /^(movnt|prefetch|sfence)/) used[fn, tok[1]] = 1
    }
    END {
      for (f in seen) {
        out = f
        for (k in used) { split(k, p, SUBSEP); if (p[1] == f) out = out " " p[2] }
        print out
      }
    }')

faults=0
checked=0
while read -r kernel v1 v2; do
  [ -n "$kernel" ] || continue
  for v in 1 2; do
    want=$([ $v = 1 ] && echo "$v1" || echo "$v2")
    want=$(echo "$want" | tr '+' '\n' | sed '/^-$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    row=$(echo "$listing" | awk -v f="${kernel}_v$v" '$1 == f')
    if [ -z "$row" ]; then
      echo "audit mul memory: ${kernel}_v$v: no such function"
      faults=$((faults + 1))
      continue
    fi
    got=$(echo "$row" | cut -s -d' ' -f2- | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$want" ]; then
      echo "audit mul memory: ${kernel}_v$v: issues [${got}], its policy [${want}]"
      faults=$((faults + 1))
    fi
    checked=$((checked + 1))
  done
done <<<"$table"
echo "audit mul memory: $checked kernels, $faults off their policy"
[ "$faults" -eq 0 ]
