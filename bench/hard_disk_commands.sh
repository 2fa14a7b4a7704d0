#!/usr/bin/env bash
# Figures of hard-disk images through the built program, as a user runs it: making a sparse
# image of 1 GiB and 4 GiB, info and ls of the whole 4 GiB image (its 5,243 records, each
# record's directory read for its files and free space), the peak memory of ls over every
# record's files at 1 and 4 GiB, and the bytes one change of one record passes to write (the
# journal's included), counted by strace. Not part of the tests.
# Usage: bench/hard_disk_commands.sh [FOLDER]  (FOLDER: where the images go, default TMPDIR)
#   BUILD_DIR  the build folder (default: build in the source tree)
#   RUNS       runs of each timing (default 20)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-20}
program=$build/dskutil
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }
work=$(mktemp -d "${1:-${TMPDIR:-/tmp}}/hard_disk_commands.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s%N)
"$program" new --size 4G card4.hdf
echo "new --size 4G: $(( ($(date +%s%N) - start) / 1000000 )) ms, $(du -k card4.hdf | cut -f1) KiB on disk"
"$program" new --size 1G card1.hdf

# The median wall time of a command, in milliseconds, over RUNS runs.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f ms (%.1f to %.1f)", a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000 }'
}
if command -v hyperfine >/dev/null; then
  hyperfine -N -w 3 -r "$runs" --style basic \
    "$program info card4.hdf" "$program ls card4.hdf" "$program ls --json card4.hdf" 2>&1 |
    grep -E 'Benchmark|Time|Range'
else
  echo "info card4.hdf: $(median_ms "$program" info card4.hdf)"
  echo "ls card4.hdf: $(median_ms "$program" ls card4.hdf)"
fi

# Peak memory of ls over every record's files, and of ls of the whole image.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
for size in 1 4; do
  echo "peak KiB at ${size} GiB: ls card:* $(peak "$program" ls "card$size.hdf:*"), ls card $(peak "$program" ls "card$size.hdf")"
done

# The bytes one change passes to write, as strace counts them (write and pwrite64).
written() {
  strace -f -qq -e trace=write,pwrite64 -e signal=none -o "$work/trace" "$@" >/dev/null 2>&1 || true
  awk -F'= ' '/pwrite64|write\(/ && $NF ~ /^[0-9]+$/ { sum += $NF } END { print sum + 0 }' "$work/trace"
}
if command -v strace >/dev/null; then
  head -c 5000 /dev/urandom >small.bin
  "$program" convert card4.hdf:2 disk.mgt
  head -c 600000 /dev/urandom >big.bin
  "$program" put disk.mgt big.bin
  echo "bytes written: put of 5000 bytes into a record $(written "$program" put card4.hdf:3 small.bin)"
  echo "bytes written: convert of a whole disk into a record $(written "$program" convert -f disk.mgt card4.hdf:4)"
  echo "bytes written: format -f of that record $(written "$program" format -f card4.hdf:4)"
  # Every sector different: random bytes, with the BDOS signature a record must hold.
  head -c 819200 /dev/urandom >random.mgt
  printf BDOS | dd of=random.mgt bs=1 seek=232 conv=notrunc status=none
  echo "bytes written: convert -f of a disk whose every sector differs $(written "$program" convert -f random.mgt card4.hdf:5)"
  echo "bytes written: name of a record $(written "$program" name card4.hdf:4 GAMES)"
fi
