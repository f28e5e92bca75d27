#!/usr/bin/env bash
# Instruction audit of the library's objects: disassembles them and fails on
# any instruction outside the set their code may use.
#   baseline (sp/core, sp/vector, sp/fft): plain x86-64 with SSE and SSE2
#   variant 1 (sp/v1): the same plus SSE3
#   variant 2 (sp/v2): the same plus the one SSSE3 instruction PALIGNR
# No MMX registers, no SSSE3 beyond PALIGNR, no SSE4, AVX, FMA or later
# anywhere: the processors each variant is selected for lack them. And no
# weak function that variant and baseline objects both define (the linker
# would keep one copy for both), and no call that leaves its variant: a
# variant object may not refer to a baseline function or table, nor to the
# other variant's symbols.
# Usage: scripts/audit_isa.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
objdir="$build_dir/sp/CMakeFiles/sp.dir"
[ -d "$objdir" ] || { echo "audit: no objects in $objdir (build first)"; exit 1; }

# General-purpose instructions (AT&T size suffixes b/w/l/q are stripped
# before the lookup), x87, the cache and ordering hints.
gp="mov movabs lea push pop add adc sub sbb imul mul idiv div neg not and or xor test cmp inc dec
shl shr sar sal rol ror rcl rcr shld shrd bt bts btr btc bsf bsr bswap xchg cmpxchg xadd call ret leave
enter nop endbr64 cpuid cwtl cltq cqto cltd cwtd cbtw hlt ud2 int3 cld std clc stc cmc lahf sahf stos lods
scas cmps movs rdtsc pause sfence lfence mfence prefetcht0 prefetcht1 prefetcht2 prefetchnta fxsave fxrstor pushf popf"
sse="addps addss andnps andps cmpps cmpss comiss cvtsi2ss cvtss2si cvttss2si divps divss ldmxcsr maxps maxss
minps minss movaps movhlps movhps movlhps movlps movmskps movntps movss movups mulps mulss orps rcpps rcpss
rsqrtps rsqrtss shufps sqrtps sqrtss stmxcsr subps subss ucomiss unpckhps unpcklps xorps"
sse2="addpd addsd andnpd andpd cmppd cmpsd comisd cvtdq2pd cvtdq2ps cvtpd2dq cvtpd2ps cvtps2dq cvtps2pd
cvtsd2si cvtsd2ss cvtsi2sd cvtss2sd cvttpd2dq cvttps2dq cvttsd2si divpd divsd maxpd maxsd minpd minsd movapd
movhpd movlpd movmskpd movsd movupd mulpd mulsd orpd shufpd sqrtpd sqrtsd subpd subsd ucomisd unpckhpd
unpcklpd xorpd movdqa movdqu movq movd paddq psubq pmuludq pshufd pshufhw pshuflw pslldq psrldq punpckhqdq
punpcklqdq clflush maskmovdqu movntdq movnti movntpd packsswb packssdw packuswb paddb paddw paddd paddsb
paddsw paddusb paddusw pand pandn pcmpeqb pcmpeqw pcmpeqd pcmpgtb pcmpgtw pcmpgtd pmaddwd pmulhw pmullw por
psllw pslld psllq psraw psrad psrlw psrld psrlq psubb psubw psubd psubsb psubsw psubusb psubusw punpckhbw
punpckhwd punpckhdq punpcklbw punpcklwd punpckldq pxor pavgb pavgw pextrw pinsrw pmaxsw pmaxub pminsw pminub
pmovmskb pmulhuw psadbw"
sse3="addsubpd addsubps haddpd haddps hsubpd hsubps lddqu movddup movshdup movsldup fisttp"

# audit SET_NAME "ALLOWED MNEMONICS" OBJECT...
audit() {
  local name=$1 allowed=$2
  shift 2
  [ $# -gt 0 ] || return 0
  objdump -d --no-show-raw-insn "$@" | awk -v name="$name" -v allowed="$allowed" '
    BEGIN {
      n = split(allowed, a, /[ \n]+/); for (i = 1; i <= n; ++i) ok[a[i]] = 1
      split("rep repz repe repnz repne lock cs ds ss es fs gs data16 addr32 notrack bnd", p, " ")
      for (i in p) prefix[p[i]] = 1
      split("ps ss pd sd", kinds, " ")
      split("eq lt le unord neq nlt nle ord", preds, " ")
      for (i in kinds) for (j in preds) ok["cmp" preds[j] kinds[i]] = ok["cmp" kinds[i]]
    }
    /^[0-9a-f]+ <.*>:$/ { fn = $2; next }
    /^ *[0-9a-f]+:\t/ {
      line = $0; sub(/^ *[0-9a-f]+:\t/, "", line)
      m = split(line, tok, /[ \t]+/)
      k = 1; while (k <= m && (tok[k] in prefix || tok[k] ~ /^rex/)) ++k
      op = tok[k]; if (op == "" || op == "(bad)") { bad(line, "undecodable"); next }
      ++count
      base = op
      if (!(op in ok) && !(op ~ /^(j|set|cmov)[a-z]+$/) && !(op ~ /^mov[sz][bwl][wlq]$/) && op != "movslq" \
          && !(op ~ /^f/ && op != "fisttp")) {
        base = substr(op, 1, length(op) - 1)
        if (!(substr(op, length(op)) ~ /[bwlq]/ && base in ok)) { bad(line, "instruction outside the set"); next }
      }
      if (line ~ /%mm[0-7]/) bad(line, "MMX register")
      else if (line ~ /%[yz]mm[0-9]/ || line ~ /%k[0-7]/) bad(line, "AVX register")
    }
    function bad(l, why) { ++faults; if (faults <= 40) printf("audit %s: %s %s: %s\n", name, fn, why, l) }
    END {
      printf("audit %s: %d instructions, %d outside the set\n", name, count, faults)
      exit(faults > 0)
    }'
}

status=0
shopt -s nullglob
audit baseline "$gp $sse $sse2" "$objdir"/core/*.o "$objdir"/vector/*.o "$objdir"/fft/*.o || status=1
audit variant-1 "$gp $sse $sse2 $sse3" "$objdir"/v1/*.o || status=1
audit variant-2 "$gp $sse $sse2 $sse3 palignr" "$objdir"/v2/*.o || status=1

# A weak (COMDAT) function that both a variant object and a baseline object
# define, e.g. a template of a shared header instantiated with the same
# arguments: the linker keeps one copy for both, possibly the one compiled
# with SSE3 for the baseline.
weak_of() { nm --defined-only "$@" 2>/dev/null | awk '$2 ~ /^[WVu]$/ {print $3}' | sort -u; }
shared_weak=$(comm -12 <(weak_of "$objdir"/v1/*.o "$objdir"/v2/*.o) \
                       <(weak_of "$objdir"/core/*.o "$objdir"/vector/*.o "$objdir"/fft/*.o))
if [ -n "$shared_weak" ]; then
  echo "audit: weak functions defined by variant and baseline objects alike:"
  echo "$shared_weak" | c++filt | head -20
  status=1
else
  echo "audit: no weak function shared by variant and baseline objects"
fi

# Every call stays within one variant: no variant object may refer to a
# baseline function or table (sp_*, Sp*), and no object of one variant to a
# symbol of the other. The few helpers below are shared by every build on
# purpose; they have no variant twins.
shared_helpers="sp_norm_rule_t sp_norm_rule_w sp_norm_rule_r sp_cache_cpuid_source"
baseline_defs=$(nm --defined-only "$objdir"/core/*.o "$objdir"/vector/*.o "$objdir"/fft/*.o 2>/dev/null |
                awk '$2 ~ /^[A-Z]$/ && $3 ~ /^(sp_|Sp)/ {print $3}' | sort -u)
cross=$(
  for v in 1 2; do
    # "object symbol" for every undefined symbol of the variant's objects.
    nm -A -u "$objdir"/v$v/*.o 2>/dev/null | awk '{o = $1; sub(/:$/, "", o); sub(/.*\//, "", o); print o, $NF}' |
      awk -v v="$v" -v shared="$shared_helpers" '
        BEGIN { n = split(shared, h, " "); for (i = 1; i <= n; ++i) ok[h[i]] = 1 }
        FILENAME != "-" { base[$1] = 1; next }
        $2 ~ ("_v" (3 - v) "$") { print "variant-" v " " $1 ": refers to variant " (3 - v) ": " $2; next }
        ($2 in base) && !($2 in ok) { print "variant-" v " " $1 ": refers to the baseline: " $2 }' \
        <(echo "$baseline_defs") -
  done)
# report LIST HEADING COUNTED PASSED: the list's first lines and its count, or
# the line that says the check passed.
report() {
  if [ -n "$1" ]; then
    echo "audit: $2:"
    echo "$1" | head -60
    echo "audit: $(echo "$1" | wc -l) $3"
    status=1
  else
    echo "audit: $4"
  fi
}
report "$cross" "variant objects that leave their variant" "references outside the variant" \
  "every variant object refers only to its own variant (and the shared helpers)"

# Every kernel, table and internal function of scripts/variant_names.txt is a
# symbol of its own in both variants (NAME_v1 in sp/v1, NAME_v2 in sp/v2), not
# only an unnamed template instance or a branch inside an entry.
missing=$(
  for v in 1 2; do
    nm --defined-only "$objdir"/v$v/*.o 2>/dev/null | awk '$2 ~ /^[TDRB]$/ {print $3}' |
      awk -v v="$v" 'FILENAME != "-" { sub(/#.*/, ""); if (NF) want[$1 "_v" v] = 1; next }
                     { have[$1] = 1 }
                     END { for (w in want) if (!(w in have)) print "variant-" v ": missing " w }' \
        scripts/variant_names.txt -
  done | sort)
report "$missing" "named kernels, tables and functions missing from a variant" "names missing" \
  "every name of scripts/variant_names.txt is defined in both variants"
exit $status
