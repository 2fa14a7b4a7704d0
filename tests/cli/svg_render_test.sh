#!/bin/sh
# map --svg as a renderer other than a browser takes it: librsvg's rsvg-convert turns the
# picture of a disk with files and a broken chain into a PNG of the picture's size; and, where
# ImageMagick has its own SVG renderer, that one draws its shapes without finding them nested
# too deeply (the text left out: that renderer needs fonts a machine may not have). Skipped (77)
# where rsvg-convert is missing.
# Usage: svg_render_test.sh PROGRAM WORK_DIR
set -u
program=$1 work=$2
command -v rsvg-convert >/dev/null 2>&1 || { echo "rsvg-convert is missing: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
head -c 1500 /dev/zero >alpha.bin && head -c 40000 /dev/zero >beta.bin
"$program" new --dir-tracks 6 --label MAP map.dsk &&
  "$program" put --as ALPHA map.dsk alpha.bin && "$program" put --as 'B<&>"' map.dsk beta.bin || exit 1
# ALPHA's second sector (track 4 sector 2, plain order) links back to its first: a loop.
printf '\004\001' | dd of=map.dsk bs=1 seek=$((40960 + 512 + 510)) conv=notrunc 2>/dev/null
"$program" map --svg map.svg map.dsk || exit 1
rsvg-convert -o map.png map.svg || { echo "FAIL: rsvg-convert refused the map"; exit 1; }
size=$(sed -n 's/.*<svg [^>]*width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/p' map.svg)
# The PNG's width and height, from its header.
png=$(od -An -tu1 -j16 -N8 map.png | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
[ -n "$size" ] && [ "$size" = "$png" ] || { echo "FAIL: the PNG is $png, the picture $size"; exit 1; }
if convert -list format 2>/dev/null | grep -q '^ *MSVG'; then
  grep -v '<text' map.svg >shapes.svg
  if ! convert MSVG:shapes.svg shapes.png 2>shapes.err || grep -i 'nested' shapes.err; then
    echo "FAIL: ImageMagick's own renderer refused the map"
    exit 1
  fi
fi
