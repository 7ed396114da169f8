#!/bin/sh
# The symbol side's benchmark (run by hand, not a test): a program of MODULES compilation units
# with PROCS procedures and one global each, compiled for i686-pc-windows-msvc with DWARF, linked,
# converted to CodeView by cvgen; then dbgsym --bench with the page cache on and off, and
# llvm-dwarfdump's --debug-line and --lookup of every line address on its DWARF for comparison.
#   debugger/tools/bench/dbgsym_bench.sh BUILD_DIR [MODULES [PROCS]]
set -eu
build=${1:?build folder}
modules=${2:-1000}
procs=${3:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
while [ "$i" -lt "$modules" ]; do
  f="$work/m$i.c"
  : > "$f"
  echo "int g_$i;" >> "$f"
  k=0
  while [ "$k" -lt "$procs" ]; do
    printf 'int f_%d_%d(int a) {\n  int r = a + %d;\n  g_%d += r;\n  return r * 2;\n}\n' "$i" "$k" "$k" "$i" >> "$f"
    k=$((k + 1))
  done
  i=$((i + 1))
done
echo 'int start(void) { return 0; }' > "$work/start.c"
flags="--target=i686-pc-windows-msvc -gdwarf-4 -O0 -ffreestanding -fno-stack-protector"
ls "$work"/*.c | xargs -P 2 -I{} sh -c 'clang '"$flags"' -c "{}" -o "{}.obj"'
lld-link /nologo /nodefaultlib /entry:start /subsystem:console /debug:dwarf /out:"$work/big.exe" "$work"/*.obj
"$build/bin/cvgen" "$work/big.exe"
echo "== dbgsym, page cache on"
"$build/bin/dbgsym" "$work/big.exe" --bench | sed -n '/^bench/,$p'
echo "== dbgsym, page cache off"
"$build/bin/dbgsym" "$work/big.exe" --bench --nocache | sed -n '/^bench/,$p'
echo "== llvm-dwarfdump --debug-line"
/usr/bin/time -f "%e s" llvm-dwarfdump --debug-line "$work/big.exe" > "$work/lines.txt"
grep -c '^0x' "$work/lines.txt" | sed 's/^/rows /'
echo "== llvm-dwarfdump --lookup of every line address"
addrs=$(grep '^0x' "$work/lines.txt" | awk '{print $1}')
n=0
for a in $addrs; do n=$((n + 1)); done
# One process per address would measure process start-up; --lookup takes one address, so a
# sample of 200 addresses is timed and scaled.
sample=$(echo "$addrs" | awk 'NR % (int('"$n"'/200)+1) == 0' | head -200)
start=$(date +%s.%N)
for a in $sample; do llvm-dwarfdump --lookup="$a" "$work/big.exe" > /dev/null; done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$n" 'BEGIN { t = e - s; printf "200 lookups: %.2f s, %.1f ms each; all %d addresses: about %.0f s\n", t, t * 5, n, t / 200 * n }'
