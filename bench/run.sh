#!/usr/bin/env bash
# Measures dskutil: the in-process benchmarks of its commands, then the sessions W1 and W2,
# each one scripted run of the program, beside the same work done with mtools on an 800K FAT
# image. Not part of the tests. Usage: bench/run.sh (from anywhere; builds first).
#   BUILD_DIR  the build folder (default: build in the source tree)
#   BENCH_DIR  where the session files go (default: TMPDIR or /tmp); W and L sync what they
#              write, so on a disk the sessions wait for it, and on tmpfs they do not
#   RUNS       runs of each session for the timings (default 50)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-50}

section() { printf '\n== %s\n\n' "$1"; }
have() { command -v "$1" >/dev/null 2>&1; }

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j >/dev/null
program=$build/dskutil
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/dskutil-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

section "Commands in process (median of 5; ratio: time over memcpy of the bytes touched)"
if [ -x "$build/bench/command_bench" ]; then
  "$build/bench/command_bench" --benchmark_repetitions=5
else
  echo "not built: Google Benchmark (libbenchmark-dev) is not installed"
fi

# ---- The session files: inputs, the keys of each dskutil run, the mtools commands ----
cd "$work"
head -c 716800 /dev/urandom >big.bin
small_files=()
for i in $(seq -w 1 40); do
  # 40 files from 1 KiB to 5 KiB
  head -c $((1024 + (10#$i - 1) * 4096 / 39)) /dev/urandom >"small$i.bin"
  small_files+=("small$i.bin")
done

# W1: N, S of the 700 KiB file, W, D, L of it back, Q; then the copy is compared.
printf 'n\ns\nbig.bin\nBIG\nw\nw1.dsk\nd\nl\nBIG\nbig.out\nq\n' >w1.keys
# W2: N, S of 40 small files, D, W, Q.
{
  printf 'n\n'
  for file in "${small_files[@]}"; do printf 's\n%s\n%s\n' "$file" "${file%.bin}"; done
  printf 'd\nw\nw2.dsk\nq\n'
} >w2.keys

cat >w1-dskutil.sh <<EOF
"$program" <w1.keys >/dev/null
cmp -s big.bin big.out
EOF
cat >w1-mtools.sh <<'EOF'
mformat -C -i w1.img -t 80 -h 2 -s 10 ::
mcopy -i w1.img big.bin ::BIG.BIN
mdir -i w1.img :: >/dev/null
mcopy -o -i w1.img ::BIG.BIN big-mtools.out
cmp -s big.bin big-mtools.out
EOF
cat >w2-dskutil.sh <<EOF
"$program" <w2.keys >/dev/null
EOF
cat >w2-mtools.sh <<EOF
mformat -C -i w2.img -t 80 -h 2 -s 10 ::
mcopy -i w2.img ${small_files[*]} ::
mdir -i w2.img :: >/dev/null
EOF
# What every session script pays besides its work: starting the shell.
printf ':\n' >shell.sh

# Each workload once, checked, before anything is timed.
"$program" <w1.keys >w1.out
cmp big.bin big.out || { echo "W1: the file did not come back whole" >&2; exit 1; }
grep -q 'OK' w1.out || { echo "W1: dskutil did not store the file" >&2; exit 1; }
"$program" <w2.keys >w2.out
[ "$(grep -c 'small40 ' w2.out)" -ge 1 ] || { echo "W2: dskutil did not list the files" >&2; exit 1; }
mtools=false
if have mformat && have mcopy && have mdir; then
  mtools=true
  sh w1-mtools.sh && sh w2-mtools.sh
fi

section "Sessions: dskutil's output of W1"
cat w1.out

# ---- Timings: user + system CPU and wall time of each session script ----
section "Sessions timed ($runs runs each; W and L sync to $(df -T . | awk 'NR == 2 {print $2}'))"
for workload in w1 w2; do
  commands=("sh $workload-dskutil.sh")
  if $mtools; then commands+=("sh $workload-mtools.sh"); fi
  commands+=("sh shell.sh")
  if have hyperfine; then
    hyperfine -N --warmup 3 --runs "$runs" --export-csv "$workload.csv" "${commands[@]}" >/dev/null
    # command,mean,stddev,median,user,system,min,max
    tail -n +2 "$workload.csv" | awk -F, -v w="${workload^^}" '
      { printf "%s  %-18s wall %7.2f ms   cpu (user+sys) %6.2f ms\n", w, $1, $2 * 1e3, ($5 + $6) * 1e3
        cpu[$1] = ($5 + $6) * 1e3 }
      END {
        base = cpu["sh shell.sh"]; d = cpu["sh " tolower(w) "-dskutil.sh"]; m = cpu["sh " tolower(w) "-mtools.sh"]
        if (m > 0) printf "%s  cpu less the shell: dskutil %.2f ms, mtools %.2f ms: dskutil takes %.0f%% of mtools\n\n", w, d - base, m - base, 100 * (d - base) / (m - base)
      }'
  else
    for command in "${commands[@]}"; do
      /usr/bin/time -f "${workload^^}  %C: %e s wall, %U s user, %S s sys for $runs runs" \
        sh -c "for i in \$(seq $runs); do $command; done"
    done
  fi
done

# ---- Peak memory and instruction counts of one dskutil process ----
section "Peak resident memory (KiB, one process)"
for workload in w1 w2; do
  /usr/bin/time -f "${workload^^}  dskutil %M" "$program" <$workload.keys >/dev/null
done
if $mtools; then
  for workload in w1 w2; do
    peak=0
    while read -r line; do
      rss=$( { eval "/usr/bin/time -f %M ${line%%>*}" >/dev/null; } 2>&1 | tail -n 1)
      [ "$rss" -gt "$peak" ] && peak=$rss
    done < <(grep -v '^cmp' $workload-mtools.sh)
    echo "${workload^^}  mtools, largest of its processes $peak"
  done
fi

section "Instructions of one process, start to exit (valgrind --tool=callgrind)"
if have valgrind; then
  count() {  # count NAME KEYS: the instructions of one dskutil run with those keys
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" <"$2" 2>&1 >/dev/null |
      awk -v n="$1" '/Collected :/ { printf "%-28s %10d\n", n, $NF }'
  }
  printf 'q\n' >start.keys
  count "start-up and Q" start.keys
  count "W1" w1.keys
  count "W2" w2.keys
else
  echo "valgrind is not installed"
fi
