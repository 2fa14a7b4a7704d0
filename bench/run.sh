#!/usr/bin/env bash
# Measures dskutil: the in-process benchmarks of its commands, then the sessions W1 and W2,
# each one scripted run of the program, beside the same work done with mtools on an 800K FAT
# image. Not part of the tests. Usage: bench/run.sh [commands|sessions] (from anywhere; it
# builds first; with no argument it runs both parts).
#   BUILD_DIR  the build folder (default: build in the source tree)
#   BENCH_DIR  where the session files go (default: TMPDIR or /tmp); W and L sync what they
#              write, so on a disk the sessions wait for it, and on tmpfs they do not
#   RUNS       runs of each session for the timings (default 50)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-50}
part=${1:-all}

section() { printf '\n== %s\n\n' "$1"; }
have() { command -v "$1" >/dev/null 2>&1; }
fail() { echo "$1" >&2; exit 1; }

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j >/dev/null
program=$build/dskutil

if [ "$part" != sessions ]; then
  section "Commands in process (median of 5; ratio: time over memcpy of the bytes touched)"
  if [ -x "$build/bench/command_bench" ]; then
    "$build/bench/command_bench" --benchmark_repetitions=5
  else
    echo "not built: Google Benchmark (libbenchmark-dev) is not installed"
  fi
fi
[ "$part" = commands ] && exit 0

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/dskutil-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# ---- Inputs, the keys of each dskutil run, and the same work as mtools commands ----
head -c 716800 /dev/urandom >big.bin
small_files=()
for i in $(seq -w 1 40); do
  head -c $((1024 + (10#$i - 1) * 4096 / 39)) /dev/urandom >"small$i.bin"  # 1 KiB to 5 KiB
  small_files+=("small$i.bin")
done

# W1: N, S of the 700 KiB file, W, D, L of it back, Q; the copy is then compared.
printf 'n\ns\nbig.bin\nBIG\nw\nw1.dsk\nd\nl\nBIG\nbig.out\nq\n' >w1.keys
# W2: N, S of 40 small files, D, W, Q.
{
  printf 'n\n'
  for file in "${small_files[@]}"; do printf 's\n%s\n%s\n' "$file" "${file%.bin}"; done
  printf 'd\nw\nw2.dsk\nq\n'
} >w2.keys

# The timed scripts do the work only. The compare that ends W1 is the same for both tools and
# is done once, before the timings.
echo "\"$program\" <w1.keys >/dev/null" >w1-dskutil.sh
echo "\"$program\" <w2.keys >/dev/null" >w2-dskutil.sh
cat >w1-mtools.sh <<'END'
mformat -C -i w1.img -t 80 -h 2 -s 10 ::
mcopy -i w1.img big.bin ::BIG.BIN
mdir -i w1.img :: >/dev/null
mcopy -o -i w1.img ::BIG.BIN big-mtools.out
END
cat >w2-mtools.sh <<END
mformat -C -i w2.img -t 80 -h 2 -s 10 ::
mcopy -i w2.img ${small_files[*]} ::
mdir -i w2.img :: >/dev/null
END
# What every session script pays besides its work: starting the shell.
echo ':' >shell.sh

# Each workload once, checked.
"$program" <w1.keys >w1.out
cmp big.bin big.out || fail "W1: dskutil did not give the file back whole"
"$program" <w2.keys >w2.out
grep -q 'small40 ' w2.out || fail "W2: dskutil did not list the files"
mtools=false
if have mformat && have mcopy && have mdir; then
  mtools=true
  sh w1-mtools.sh && sh w2-mtools.sh
  cmp big.bin big-mtools.out || fail "W1: mtools did not give the file back whole"
fi

section "Sessions: dskutil's output of W1 (long lines cut)"
cut -c 1-100 w1.out

# ---- Timings: user + system CPU and wall time of each session script ----
section "Sessions timed ($runs runs each; W and L sync to $(df -T . | awk 'NR == 2 {print $2}'))"
for workload in w1 w2; do
  commands=("sh $workload-dskutil.sh")
  if $mtools; then commands+=("sh $workload-mtools.sh"); fi
  commands+=("sh shell.sh")
  if have hyperfine; then
    hyperfine -N --warmup 3 --runs "$runs" --export-csv "$workload.csv" "${commands[@]}" \
      >/dev/null 2>&1
    # The CSV: command,mean,stddev,median,user,system,min,max
    tail -n +2 "$workload.csv" | awk -F, -v w="${workload^^}" -v name="$workload" '
      { printf "%s  %-18s wall %7.2f ms   cpu (user+sys) %6.2f ms\n", w, $1, $2 * 1e3,
          ($5 + $6) * 1e3
        cpu[$1] = ($5 + $6) * 1e3 }
      END {
        base = cpu["sh shell.sh"]; d = cpu["sh " name "-dskutil.sh"] - base
        m = cpu["sh " name "-mtools.sh"] - base
        if (m > 0)
          printf "%s  cpu less the shell: dskutil %.2f ms, mtools %.2f ms: dskutil takes %.0f%% of mtools\n\n",
            w, d, m, 100 * d / m
      }'
  else
    for command in "${commands[@]}"; do
      /usr/bin/time -f "${workload^^}  %C: %e s wall, %U s user, %S s sys for $runs runs" \
        sh -c "for i in \$(seq $runs); do $command; done"
    done
  fi
done

# ---- Peak memory and instruction counts of one dskutil process ----
section "Peak resident memory (KiB)"
for workload in w1 w2; do
  /usr/bin/time -f "${workload^^}  dskutil %M" "$program" <"$workload.keys" >/dev/null
done
if $mtools; then
  for workload in w1 w2; do
    peak=0
    while read -r line; do
      rss=$( { eval "/usr/bin/time -f %M ${line%%>*}" >/dev/null; } 2>&1 | tail -n 1)
      [ "$rss" -gt "$peak" ] && peak=$rss
    done <"$workload-mtools.sh"
    echo "${workload^^}  mtools, largest of its processes $peak"
  done
fi

section "Instructions of one dskutil process, start to exit (valgrind --tool=callgrind)"
if have valgrind; then
  count() {  # count LABEL KEYS
    valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" <"$2" >/dev/null 2>&1
    # glibc clears large blocks with `rep stosb`, and callgrind counts every byte it stores as
    # an instruction: N's clearing of the image alone counts as 819,200.
    local total stos
    total=$(awk '/^summary:/ {print $2}' callgrind.out)
    stos=$(callgrind_annotate callgrind.out 2>/dev/null |
      awk '/memset/ {gsub(",", "", $1); s += $1} END {print s + 0}')
    printf '%-16s %10d   of which memset %8d\n' "$1" "$total" "$stos"
  }
  echo 'q' >start.keys
  count "start-up and Q" start.keys
  count "W1" w1.keys
  count "W2" w2.keys
else
  echo "valgrind is not installed"
fi
