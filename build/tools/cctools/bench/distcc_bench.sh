#!/bin/sh
# The distcc side of the compiler tools' distributed benchmark (not a test): the same generated C
# sources as cctools_bench writes (give its folder), compiled with the same clang switches locally
# one after the other, then through distcc with N distccd daemons on loopback (N = 2 and 4, one job
# each, the client running N compiles at a time). Prints the times and the efficiency
# T_local / (N x T_distributed).
#   build/tools/cctools/bench/distcc_bench.sh /tmp/ccbench
set -e
dir=${1:?the folder of the generated sources}
clang=${CLANG:-/usr/bin/clang-14}
flags="--target=i686-pc-windows-msvc -c -nostdlibinc -mno-incremental-linker-compatible -x c -march=i386 -fpack-struct=8 -O2"
cd "$dir"
ls s*.c > files.txt
count=$(wc -l < files.txt)
now() { date +%s.%N; }
start=$(now)
while read -r f; do $clang $flags -o "${f%.c}.lo" "$f"; done < files.txt
local_time=$(echo "$(now) - $start" | bc)
echo "$count sources, local: $local_time s"
for n in 2 4; do
  hosts=""
  pids=""
  for i in $(seq 1 "$n"); do
    port=$((37000 + i))
    distccd --no-detach --daemon --allow 127.0.0.1 --listen 127.0.0.1 --port "$port" --jobs 1 \
      --enable-tcp-insecure --log-stderr --log-level error &
    pids="$pids $!"
    hosts="$hosts 127.0.0.1:$port/1"
  done
  sleep 1
  start=$(now)
  DISTCC_HOSTS="$hosts" DISTCC_SKIP_LOCAL_RETRY=1 DISTCC_FALLBACK=0 \
    xargs -P "$n" -I{} sh -c "distcc $clang $flags -o \"\$(basename {} .c).do\" {}" < files.txt
  dist_time=$(echo "$(now) - $start" | bc)
  eff=$(echo "scale=2; $local_time / ($n * $dist_time)" | bc)
  echo "$n daemons: $dist_time s, efficiency $eff"
  kill $pids 2>/dev/null || true
  wait 2>/dev/null || true
done
