#!/usr/bin/env bash
# Measures dskutil: the in-process benchmarks of its commands, then the sessions W1 and W2,
# each one scripted run of the program, beside the same work done with mtools on an 800K FAT
# image, and the batch part: ls, info-like reads and check over a whole archive of images.
# Not part of the tests. Usage: bench/run.sh [commands|sessions|batch|gzip|memory|collection] (from anywhere; it
# builds first; with no argument it runs all four parts). gzip is ls over gzip-compressed images
# beside a floor that only inflates their directories.
#   BUILD_DIR  the build folder (default: build in the source tree)
#   BENCH_DIR  where the session files go (default: TMPDIR or /tmp); W and L sync what they
#              write, so on a disk the sessions wait for it, and on tmpfs they do not
#   RUNS       runs of each session for the timings (default 50)
#   IMAGES     images of the batch part (default 3000: about 2.4 GB, held in the page cache)
#   PREVIOUS   another build of dskutil (the previous release, built from its commit in a
#              folder of its own) timed beside this one in the batch part
#   BATCH_RUNS runs of each batch timing (default 5)
#   GZIP_IMAGES gzip-compressed images of the gzip part (default 1000)
#   COLLECTION_IMAGES images of the collection part: find, grep, dupes, catalog (default 3000)
#   JOBS       parallel jobs of the build (default 6)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-50}
part=${1:-all}

section() { printf '\n== %s\n\n' "$1"; }
have() { command -v "$1" >/dev/null 2>&1; }
fail() { echo "$1" >&2; exit 1; }

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-6}" >/dev/null
program=$build/dskutil
work=
batch_work=
trap 'rm -rf "$work" "$batch_work"' EXIT

# ---- Batch: whole archives in one process, beside the floor and reading every whole image ----
# The median wall time of BATCH_RUNS runs of a command, its output to /dev/null; sets
# batch_wall[label] and batch_cpu[label] (seconds) and prints a row.
declare -A batch_wall batch_cpu
batch_time() {
  local label=$1; shift
  local walls=() cpus=() line
  for _ in $(seq "${BATCH_RUNS:-5}"); do
    line=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1 || true; } 2>&1 | tail -n 1)
    read -r wall user sys <<<"$line"
    walls+=("$wall")
    cpus+=("$(echo "$user + $sys" | bc)")
  done
  batch_wall[$label]=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  batch_cpu[$label]=$(printf '%s\n' "${cpus[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  awk -v l="$label" -v w="${batch_wall[$label]}" -v c="${batch_cpu[$label]}" -v n="$count" \
    'BEGIN { printf "%-34s wall %8.3f s  cpu %8.3f s  %7.1f us an image\n", l, w, c, w * 1e6 / n }'
}

batch_part() {
  count=${IMAGES:-3000}
  batch_work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/dskutil-batch.XXXXXX")
  section "Batch: $count images from bench/make_images, warm page cache (median of ${BATCH_RUNS:-5} runs)"
  [ -x "$build/bench/make_images" ] && [ -x "$build/bench/directory_floor" ] ||
    fail "bench/make_images and bench/directory_floor are not built"
  "$build/bench/make_images" "$count" "$batch_work/images"
  local images=("$batch_work"/images/*.dsk)
  local first=("${images[@]:0:$((count / 10))}")
  local previous=${PREVIOUS:-}
  local need=$((count * 800 / 1024)) have
  have=$(awk '/MemAvailable/ {print int($2 / 1024)}' /proc/meminfo)
  [ "$have" -gt "$need" ] || echo "warning: ${need} MiB of images, ${have} MiB of memory available: the cache may not hold them all"
  cat "${images[@]}" >/dev/null  # into the page cache

  # Each once, checked: every image listed, the floor reads them all.
  "$program" ls --json "${images[@]}" >"$batch_work/ls.jsonl"
  [ "$(wc -l <"$batch_work/ls.jsonl")" -eq "$count" ] || fail "batch: ls did not list every image"
  ! grep -q '"error"' "$batch_work/ls.jsonl" || fail "batch: ls could not read an image"
  "$build/bench/directory_floor" "${images[@]}" >/dev/null || fail "batch: the floor failed"
  local check=true
  if "$program" check "${images[0]}" 2>&1 | grep -q 'not available'; then
    check=false
  fi
  awk '{ t += 1 } /"directory_tracks":4,/ { four += 1 } END {
    printf "%d images, %d of them with 4 directory tracks\n\n", t, four }' "$batch_work/ls.jsonl"

  batch_time "dskutil ls --json, one process" "$program" ls --json "${images[@]}"
  batch_time "dskutil info --json, one process" "$program" info --json "${images[@]}"
  if [ -n "$previous" ]; then
    batch_time "previous: ls --json, one process" "$previous" ls --json "${images[@]}"
    batch_time "previous: info --json" "$previous" info --json "${images[@]}"
  fi
  batch_time "floor: open, read the directory" "$build/bench/directory_floor" "${images[@]}"
  batch_time "cat of every whole image" cat "${images[@]}"
  if $check; then
    batch_time "dskutil check, one process" "$program" check "${images[@]}"
  else
    echo "dskutil check: skipped, check is not available in this build"
  fi
  awk -v ls="${batch_wall[dskutil ls --json, one process]}" \
      -v info="${batch_wall[dskutil info --json, one process]}" \
      -v floor="${batch_wall[floor: open, read the directory]}" \
      -v cat="${batch_wall[cat of every whole image]}" 'BEGIN {
    printf "\nls --json / floor %.2f (target 1.2 or less)   ls --json / cat %.3f\n",
      ls / floor, ls / cat
    printf "info --json / floor %.2f   info --json / cat %.3f\n", info / floor, info / cat }'
  if [ -n "$previous" ]; then
    awk -v ls="${batch_wall[dskutil ls --json, one process]}" \
        -v prev="${batch_wall[previous: ls --json, one process]}" \
        -v floor="${batch_wall[floor: open, read the directory]}" 'BEGIN {
      printf "previous ls --json / floor %.2f   this ls --json / previous %.2f\n", prev / floor, ls / prev }'
  fi
  # The system calls of one image beyond the first, from strace -c over two runs.
  if have strace; then
    local one_run two_runs
    calls() { strace -c -o "$batch_work/strace.txt" "$@" >/dev/null 2>&1 || true
              awk '$NF ~ /^(openat|newfstatat|fstat|fcntl|pread64|read|lseek|close)$/ { printf "%s %s ", $NF, $4 }' "$batch_work/strace.txt"; }
    one_run=$(calls "$program" ls --json "${images[0]}")
    two_runs=$(calls "$program" ls --json "${images[0]}" "${images[1]}")
    echo "system calls of ls --json, one image: $one_run"
    echo "                          two images: $two_runs"
  fi

  section "Batch: peak resident memory (KiB), the paths from standard input (-) and as arguments"
  printf '%s\n' "${first[@]}" >"$batch_work/first.list"
  printf '%s\n' "${images[@]}" >"$batch_work/all.list"
  peak() {  # peak LIST COMMAND...: the peak of one run with the list on standard input
    local list=$1; shift
    { /usr/bin/time -f %M "$@" <"$list" >/dev/null || true; } 2>&1 | tail -n 1
  }
  local small large
  for command in "ls --json" "info --json" check; do
    [ "$command" = check ] && ! $check && continue
    # shellcheck disable=SC2086
    small=$(peak "$batch_work/first.list" "$program" $command -)
    # shellcheck disable=SC2086
    large=$(peak "$batch_work/all.list" "$program" $command -)
    awk -v c="$command" -v s="$small" -v l="$large" -v n="$count" 'BEGIN {
      printf "%-12s -     %5d images %6d   %5d images %6d   ratio %.3f (target within 10%%)\n",
        c, n / 10, s, n, l, l / s }'
  done
  # shellcheck disable=SC2086
  small=$(peak /dev/null "$program" ls --json "${first[@]}")
  large=$(peak /dev/null "$program" ls --json "${images[@]}")
  awk -v s="$small" -v l="$large" -v n="$count" 'BEGIN {
    printf "ls --json    paths %5d images %6d   %5d images %6d   ratio %.3f (the paths themselves are held)\n",
      n / 10, s, n, l, l / s }'

  section "Batch: instructions per image on ${#first[@]} images (valgrind --tool=callgrind)"
  if have valgrind; then
    instructions() {  # instructions COMMAND... : the total count of one run
      valgrind --tool=callgrind --callgrind-out-file="$batch_work/callgrind.out" "$@" \
        >/dev/null 2>&1 || true
      awk '/^summary:/ {print $2}' "$batch_work/callgrind.out"
    }
    local one all
    for command in "ls --json" "info --json" check; do
      [ "$command" = check ] && ! $check && continue
      # shellcheck disable=SC2086
      one=$(instructions "$program" $command "${first[0]}")
      # shellcheck disable=SC2086
      all=$(instructions "$program" $command "${first[@]}")
      awk -v c="$command" -v one="$one" -v all="$all" -v n="${#first[@]}" 'BEGIN {
        printf "dskutil %-12s %12.0f in all, %9.0f an image beyond the first\n", c, all, (all - one) / (n - 1) }'
    done
    one=$(instructions "$build/bench/directory_floor" "${first[0]}")
    all=$(instructions "$build/bench/directory_floor" "${first[@]}")
    awk -v one="$one" -v all="$all" -v n="${#first[@]}" 'BEGIN {
      printf "the floor            %12.0f in all, %9.0f an image beyond the first\n", all, (all - one) / (n - 1) }'
  else
    echo "valgrind is not installed"
  fi
  rm -rf "$batch_work"
}

# ---- gzip: ls --json over compressed images, beside inflating only their directories ----
gzip_part() {
  count=${GZIP_IMAGES:-1000}
  batch_work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/dskutil-gzip.XXXXXX")
  section "gzip: $count gzip-compressed images from bench/make_images, warm page cache (median of ${BATCH_RUNS:-5} runs)"
  [ -x "$build/bench/make_images" ] && [ -x "$build/bench/gzip_floor" ] ||
    fail "bench/make_images and bench/gzip_floor are not built"
  "$build/bench/make_images" "$count" "$batch_work/images" >/dev/null
  gzip -9 -n "$batch_work"/images/*.dsk
  local images=("$batch_work"/images/*.dsk.gz)
  local hundred=("${images[@]:0:100}")
  cat "${images[@]}" >/dev/null
  du -sh "$batch_work/images" | awk '{print "compressed: " $1}'
  "$program" ls --json "${images[@]}" >"$batch_work/ls.jsonl"
  [ "$(wc -l <"$batch_work/ls.jsonl")" -eq "$count" ] || fail "gzip: ls did not list every image"
  ! grep -q '"error"' "$batch_work/ls.jsonl" || fail "gzip: ls could not read an image"
  "$build/bench/gzip_floor" "${images[@]}" >/dev/null || fail "gzip: the floor failed"
  batch_time "dskutil ls --json of .gz, one process" "$program" ls --json "${images[@]}"
  batch_time "floor: inflate the directories" "$build/bench/gzip_floor" "${images[@]}"
  awk -v ls="${batch_wall[dskutil ls --json of .gz, one process]}" \
      -v floor="${batch_wall[floor: inflate the directories]}" 'BEGIN {
    printf "\nls --json / floor %.2f (target 1.5 or less)\n", ls / floor }'
  printf '%s\n' "${hundred[@]}" >"$batch_work/hundred.list"
  printf '%s\n' "${images[@]}" >"$batch_work/all.list"
  local small large
  small=$( { /usr/bin/time -f %M "$program" ls --json - <"$batch_work/hundred.list" >/dev/null; } 2>&1 | tail -n 1)
  large=$( { /usr/bin/time -f %M "$program" ls --json - <"$batch_work/all.list" >/dev/null; } 2>&1 | tail -n 1)
  awk -v s="$small" -v l="$large" -v n="$count" 'BEGIN {
    printf "peak resident memory of ls --json -: 100 images %d KiB, %d images %d KiB, ratio %.3f\n",
      s, n, l, l / s }'
  # One image as a whole process: start, inflate the directory, list, exit.
  local one=${images[0]}
  if have hyperfine; then
    hyperfine -N --warmup 20 --runs 200 "$program ls $one" "$program ls --json $one" 2>/dev/null |
      grep -E 'Time|±' || true
  else
    local start end
    start=$(date +%s%N)
    for _ in $(seq 200); do "$program" ls "$one" >/dev/null; done
    end=$(date +%s%N)
    awk -v ns="$((end - start))" 'BEGIN { printf "ls of one .gz image, a whole process: %.0f us (mean of 200)\n", ns / 200000 }'
  fi
  { /usr/bin/time -f '%M' "$program" ls "$one" >/dev/null; } 2>&1 | tail -n 1 |
    awk '{ printf "ls of one .gz image: peak resident memory %d KiB\n", $1 }'
  rm -rf "$batch_work"
}

# ---- Collection: find, dupes and catalog over a whole collection, beside ls --json ----
# The planted answers are checked first: a file copied with cp, a renamed copy, a disk with one
# byte changed and a disk that holds another.
collection_part() {
  count=${COLLECTION_IMAGES:-3000}
  batch_work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/dskutil-collection.XXXXXX")
  section "Collection: $count images from bench/make_images and 4 planted, warm page cache (median of ${BATCH_RUNS:-5} runs)"
  [ -x "$build/bench/make_images" ] || fail "bench/make_images is not built"
  "$build/bench/make_images" "$count" "$batch_work/images"
  local images=$batch_work/images
  local d=$program
  # The first image from disk N on with files and 4 directory tracks (so that its first file's
  # data lies from track 4 sector 1, after the file's header), and the name of its first file.
  with_files() {
    local at=$1
    until "$d" info --json "$(printf '%s/disk%05d.dsk' "$images" "$at")" |
      grep -q '"directory_tracks":4,.*"files":[1-9]'; do at=$((at + 1)); done
    printf '%s/disk%05d.dsk' "$images" "$at"
  }
  # The first image from disk N on with room for a copy: a free slot and 100 K.
  with_room() {
    local at=$1
    until "$d" info --json "$(printf '%s/disk%05d.dsk' "$images" "$at")" |
      grep -Eq '"free_slots":[1-9][0-9]*,.*"free_kib":[1-9][0-9]{2}'; do at=$((at + 1)); done
    printf '%s/disk%05d.dsk' "$images" "$at"
  }
  first_file() { "$d" ls --names "$1" | head -n 1; }
  # A copy by cp, a renamed copy, a disk holding another and one byte changed in a copy of a disk.
  local copied_from renamed_from held
  copied_from=$(with_files 10)
  renamed_from=$(with_files 30)
  held=$(with_files 60)
  "$d" cp "$copied_from" "$(first_file "$copied_from")" "$(with_room 20)"
  "$d" cp "$renamed_from" "$(first_file "$renamed_from")=RENAMED" "$(with_room 40)"
  "$d" new "$images/holder.dsk"
  "$d" cp "$held" '*' "$images/holder.dsk"
  head -c 3000 /dev/urandom >"$batch_work/extra.bin"
  "$d" put --as EXTRA "$images/holder.dsk" "$batch_work/extra.bin"
  # A disk of 4 directory tracks with files: its first file's data lies from track 4 sector 1,
  # after the file's header.
  local changed_from
  changed_from=$(with_files 50)
  cp "$changed_from" "$images/changed.dsk"
  local at=$((40960 + 9 + 40)) byte
  byte=$(od -An -tu1 -j "$at" -N1 "$images/changed.dsk" | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
    dd of="$images/changed.dsk" bs=1 seek="$at" conv=notrunc status=none
  local all=("$images"/*.dsk)
  local n=${#all[@]}
  count=$n
  cat "${all[@]}" >/dev/null

  local first_name
  first_name=$("$d" ls --names "$changed_from" | head -n 1)
  [ "$("$d" find --name RENAMED -r "$images")" = "$(with_room 40): RENAMED" ] ||
    fail "collection: find did not give the renamed copy alone"
  [ "$("$d" diff "$changed_from" "$images/changed.dsk")" = \
    "$first_name: content differs from byte 40" ] || fail "collection: diff did not give the one byte"
  local copied_name hex
  copied_name=$(first_file "$copied_from")
  hex=$("$d" cat "$copied_from" "$copied_name" | head -c 16 | od -An -tx1 | tr -d ' \n')
  [ "$("$d" grep --bytes "$hex" -r "$images")" = "$copied_from: $copied_name: offset 0
$(with_room 20): $copied_name: offset 0" ] || fail "collection: grep --bytes did not give the file and its copy alone"
  "$d" dupes -r "$images" >"$batch_work/dupes.txt"
  grep -qx "$(with_room 20): $(first_file "$copied_from")" "$batch_work/dupes.txt" ||
    fail "collection: dupes missed the cp copy"
  grep -qx "$(with_room 40): RENAMED" "$batch_work/dupes.txt" || fail "collection: dupes missed the renamed copy"
  # Files of a few bytes are alike by chance (make_images makes a one-byte file now and then):
  # groups of 64 bytes or more are only the planted ones.
  local groups planted small
  groups=$(awk '/^[0-9]+ files of [0-9]+ byte/ && $4 >= 64' "$batch_work/dupes.txt" | wc -l)
  small=$(awk '/^[0-9]+ files of [0-9]+ byte/ && $4 < 64' "$batch_work/dupes.txt" | wc -l)
  # The cp copy and the renamed one; each file of the disk within the holder, and of the changed
  # disk but the changed file (directories have no content; make_images makes none).
  planted=$((2 + $("$d" ls --names "$held" | wc -l) + $("$d" ls --names "$changed_from" | wc -l) - 1))
  [ "$groups" -eq "$planted" ] || fail "collection: dupes gave $groups groups, $planted planted"
  "$d" dupes --disks -r "$images" | grep -q "^$held: all its .* files are on $images/holder.dsk" ||
    fail "collection: dupes --disks missed the disk within another"
  echo "$n images; the planted answers: find, grep, diff, dupes ($groups groups, and $small of files under 64 bytes alike by chance) and dupes --disks as planted"
  echo

  batch_time "dskutil ls --json, one process" "$d" ls --json "${all[@]}"
  batch_time "dskutil find --name, one process" "$d" find --name 'RENAMED' "${all[@]}"
  batch_time "dskutil dupes, one process" "$d" dupes "${all[@]}"
  batch_time "dskutil dupes --disks, one process" "$d" dupes --disks "${all[@]}"
  batch_time "dskutil catalog --csv, one process" "$d" catalog --csv - "${all[@]}"
  batch_time "cat of every whole image" cat "${all[@]}"
  awk -v ls="${batch_wall[dskutil ls --json, one process]}" \
      -v find="${batch_wall[dskutil find --name, one process]}" \
      -v dupes="${batch_wall[dskutil dupes, one process]}" \
      -v csv="${batch_wall[dskutil catalog --csv, one process]}" 'BEGIN {
    printf "\nfind --name / ls --json %.2f (target 1.5 or less)\n", find / ls
    printf "dupes / ls --json %.2f (target 1.5 or less)\n", dupes / ls
    printf "catalog --csv / ls --json %.2f (target 2 or less)\n", csv / ls }'

  section "Collection: peak resident memory (KiB), the paths from standard input"
  printf '%s\n' "${all[@]:0:300}" >"$batch_work/small.list"
  printf '%s\n' "${all[@]}" >"$batch_work/all.list"
  local small large
  for command in "ls --json" "find --name RENAMED" dupes "dupes --disks" "catalog --csv -"; do
    # shellcheck disable=SC2086
    small=$( { /usr/bin/time -f %M "$d" $command - <"$batch_work/small.list" >/dev/null || true; } 2>&1 | tail -n 1)
    # shellcheck disable=SC2086
    large=$( { /usr/bin/time -f %M "$d" $command - <"$batch_work/all.list" >/dev/null || true; } 2>&1 | tail -n 1)
    awk -v c="$command" -v s="$small" -v l="$large" -v n="$n" 'BEGIN {
      printf "%-20s 300 images %6d   %5d images %6d   ratio %.3f\n", c, s, n, l, l / s }'
  done
  rm -rf "$batch_work"
}

# ---- Memory: the commands over many files, on images whose chains claim far more than the disk ----
# Each command's peak resident memory on bench/make_looped_image's images: 1,600 files whose
# chains all run round one loop of side 1's 800 sectors (salvaged, 407,991 bytes each), or
# all end there and read whole (cat, get and cp copy 407,991 bytes of each: 652 MB in all).
# Target: under 64 MiB each, one file's data at a time however many files. The load average
# is shown beside the figures, the machine being shared.
memory_part() {
  section "Memory: commands over many files, bench/make_looped_image's images (peak resident KiB)"
  [ -x "$build/bench/make_looped_image" ] || fail "bench/make_looped_image is not built"
  local where
  where=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/dskutil-memory.XXXXXX")
  "$build/bench/make_looped_image" "$where/loop.dsk" >/dev/null
  "$build/bench/make_looped_image" --ending "$where/end.dsk" >/dev/null
  "$build/bench/make_looped_image" --ending --files 778 "$where/end778.dsk" >/dev/null
  "$program" new "$where/empty.dsk"
  mkdir -p "$where/g1" "$where/g2" "$where/many"
  for i in $(seq 200); do head -c 800000 /dev/zero >"$where/many/f$i"; done
  echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg)"
  measure() {  # measure LABEL COMMAND...: one run, its output to /dev/null; a salvage exits 1
    local label=$1; shift
    /usr/bin/time -o "$where/time" -f '%M %e' "$@" >/dev/null 2>&1 || true
    tail -n 1 "$where/time" | awk -v l="$label" '{ printf "%-46s %8d KiB %6.2f s%s\n", l, $1, $2,
      $1 < 65536 ? "" : "   over 64 MiB" }'
  }
  measure "unpack --salvage, 1,600 looping files" "$program" unpack --salvage "$where/loop.dsk" "$where/u"
  measure "get --salvage '*', 1,600 looping files" "$program" get --salvage -C "$where/g1" "$where/loop.dsk" '*'
  measure "cat '*', 1,600 files read whole" "$program" cat "$where/end.dsk" '*'
  measure "cat '*', 778 files read whole" "$program" cat "$where/end778.dsk" '*'
  measure "get '*', 1,600 files read whole" "$program" get -C "$where/g2" "$where/end.dsk" '*'
  measure "unpack, 1,600 files read whole" "$program" unpack "$where/end.dsk" "$where/u2"
  measure "cp '*' to another image, 1,600 files" "$program" cp "$where/end.dsk" '*' "$where/empty.dsk"
  measure "put of 200 host files of 800,000 bytes" "$program" put "$where/empty.dsk" "$where"/many/*
  rm -rf "$where"
}

if [ "$part" = memory ]; then
  memory_part
  exit 0
fi
if [ "$part" = batch ]; then
  batch_part
  exit 0
fi
if [ "$part" = collection ]; then
  collection_part
  exit 0
fi
if [ "$part" = gzip ]; then
  gzip_part
  exit 0
fi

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
    # an instruction; N gives the image's pages back to the system instead, so what memset
    # counts is the edges of the image block and the small blocks of the session. The static
    # initialisers (of every file that includes <iostream> or the option parser's headers,
    # merged into one by link-time optimisation) and the exit handlers (their destructors and
    # the flush of standard output) run whether or not a command does.
    local total stos init finish
    total=$(awk '/^summary:/ {print $2}' callgrind.out)
    stos=$(callgrind_annotate callgrind.out 2>/dev/null |
      awk '/memset/ {gsub(",", "", $1); s += $1} END {print s + 0}')
    init=$(callgrind_annotate --inclusive=yes callgrind.out 2>/dev/null |
      awk '/_sub_I_/ {gsub(",", "", $1); s += $1} END {print s + 0}')
    finish=$(callgrind_annotate --inclusive=yes callgrind.out 2>/dev/null |
      awk '/__run_exit_handlers/ {gsub(",", "", $1); s += $1; exit} END {print s + 0}')
    printf '%-16s %10d   of which memset %6d, static initialisers %7d, exit handlers %6d\n' \
      "$1" "$total" "$stos" "$init" "$finish"
  }
  echo 'q' >start.keys
  count "start-up and Q" start.keys
  count "W1" w1.keys
  count "W2" w2.keys
else
  echo "valgrind is not installed"
fi

if [ "$part" = all ]; then
  batch_part
  gzip_part
  collection_part
fi
