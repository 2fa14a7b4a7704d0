#!/usr/bin/env bash
# A zip of many image members, read by the commands that take a zip of several images as a
# batch: ls and info of 8,000 and 65,534 members (the most a zip without zip64 records holds),
# each member a deflated image of its own. The zip is parsed once, so the time grows with the
# number of members, not its square.
#   bash bench/zip_members.sh [BUILD]      (BUILD: the build folder, build/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/dskutil
work=$(mktemp -d "${TMPDIR:-/tmp}/dskutil-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
seconds() {  # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}
for members in 8000 65534; do
  "$build/bench/make_zip" "$members" "$work/m.zip"
  size=$(stat -c %s "$work/m.zip")
  printf '%6d members (%d bytes): ls %.2f s, info --json %.2f s\n' "$members" "$size" \
    "$(seconds "$program" ls "$work/m.zip")" "$(seconds "$program" info --json "$work/m.zip")"
done
