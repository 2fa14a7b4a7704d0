#!/usr/bin/env bash
# The Debian package beside Debian's libdsk-utils, whose own program is /usr/bin/dskutil too: with
# that package installed, dpkg and apt refuse ours before unpacking anything and leave its files
# byte for byte; without it, ours installs, its program and manual page run, and it is purged.
# The machine's packages are left as they were found: only what this run installed is removed,
# and a run that was killed half-way is cleaned up by the next one.
# Usage: package_install.sh CPACK BUILD_DIR WORK_DIR. Exit 77 (skipped): not root, no dpkg or apt,
# libdsk-utils out of apt's reach, or a machine this cannot leave as it found it.
set -euo pipefail
cpack=$1 build=$2 work=$3
other=libdsk-utils
ours=dskutil
# The files both packages own; ours are under the same names.
shared_files=(/usr/bin/dskutil /usr/share/man/man1/dskutil.1.gz)
# What this run installs, written before it installs it, so that a run killed half-way (a test's
# timeout kills without a signal the trap can catch) still has its packages removed by the next.
state=/var/tmp/dskutil-package-install
export DEBIAN_FRONTEND=noninteractive
# The output as given, for the cleanup: a signal's trap runs within the redirection of the
# command it arrived in.
exec 7>&1 8>&2

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
step() { echo "== $*"; }

[ "$(id -u)" -eq 0 ] || skip "not root: installing a package needs root"
for tool in "$cpack" dpkg dpkg-deb dpkg-query apt-get apt-cache flock sha256sum; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

# Two runs at once would install and remove the same packages under each other.
exec 9>/run/lock/dskutil-package-install
flock 9

# apt waits for dpkg's lock (other installs on a shared machine); dpkg alone does not, and says so
# with status 2, so it is tried again a while.
apt_get() {
  apt-get -y -o DPkg::Lock::Timeout=300 -o Dir::Cache::Archives="$work/apt-archives/" "$@"
}
dpkg_waiting() {
  local tries=0 status
  while :; do
    status=0
    dpkg "$@" || status=$?
    [ "$status" -eq 2 ] && [ $((tries += 1)) -lt 60 ] || return "$status"
    sleep 5
  done
}
# dpkg's status of a package, as its two letters ("ii" installed), or nothing when it has none.
package_status() {
  dpkg-query -W -f '${db:Status-Abbrev}' "$1" 2>/dev/null | tr -d ' ' | grep -v '^un$' || true
}
# Every package dpkg knows of, a refused one's selection too (the pattern lists those).
installed_packages() {
  dpkg-query -W -f '${db:Status-Abbrev} ${binary:Package} ${Version}\n' '*' | grep -v '^un' | sort
}
apt_has_other() { apt-cache policy "$other" 2>/dev/null | grep 'Candidate:' | grep -qv '(none)'; }
# The packages named in the state file that dpkg knows of now.
recorded_present() {
  local package
  while read -r package; do
    if [ -n "$(package_status "$package")" ]; then echo "$package"; fi
  done <"$state/installed"
}
# Purges those packages: apt for what is installed, and dpkg for the selection a refused package
# leaves ("in": to be installed, not installed), which apt passes over.
purge_recorded() {
  [ -f "$state/installed" ] || return 0
  local present
  mapfile -t present < <(recorded_present)
  if [ ${#present[@]} -gt 0 ]; then
    echo "removing what this run installed or selected: ${present[*]}"
    apt_get purge "${present[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; return 1; }
    mapfile -t present < <(recorded_present)
    if [ ${#present[@]} -gt 0 ]; then
      dpkg_waiting --purge "${present[@]}" >>"$work/purge.log" 2>&1 ||
        { cat "$work/purge.log"; return 1; }
    fi
  fi
  rm -rf "$state"
}

rm -rf "$work"
mkdir -p "$work/apt-archives/partial"
# apt takes a package file only by a path with a slash before its name.
work=$(cd "$work" && pwd)
# apt downloads as its own user, into the partial folder.
chown _apt "$work/apt-archives/partial" 2>/dev/null || true
if [ -f "$state/installed" ]; then
  echo "an earlier run was stopped half-way"
  purge_recorded || fail "could not remove what an earlier run installed"
fi
[ -z "$(package_status "$ours")" ] ||
  skip "the $ours package is installed on this machine (dpkg --purge $ours removes it)"
other_before=$(package_status "$other")

installed_packages >"$work/packages.before"
for file in "${shared_files[@]}"; do
  if [ -e "$file" ] && ! dpkg -S "$file" >/dev/null 2>&1; then
    skip "$file is on this machine but no package owns it: installing ours would overwrite it"
  fi
done
cleanup() {
  local status=$?
  set +e
  exec 1>&7 2>&8
  purge_recorded || status=1
  installed_packages >"$work/packages.after"
  if ! diff "$work/packages.before" "$work/packages.after" >"$work/packages.diff"; then
    echo "FAILED: the machine's packages differ from those it had before this run:"
    cat "$work/packages.diff"
    status=1
  fi
  if [ -z "$other_before" ] && [ -e /usr/bin/dskutil ]; then
    echo "FAILED: /usr/bin/dskutil was left behind"
    status=1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb"), Conflicts: $(dpkg-deb -f "$deb" Conflicts)"

step "with $other installed, the package is refused"
if [ -z "$other_before" ]; then
  apt_has_other || apt_get update >"$work/update.log" 2>&1 || true
  apt_has_other || skip "apt has no $other to install (no package list reaches it)"
  apt_get --download-only install "$other" >"$work/download.log" 2>&1 ||
    { cat "$work/download.log"; skip "apt cannot download $other"; }
  mkdir -p "$state"
  apt-get -s install "$other" | sed -n 's/^Inst \([^ ]*\) .*/\1/p' >"$state/installed"
  echo "installing $(tr '\n' ' ' <"$state/installed")for this test"
  apt_get --no-remove install "$other" >"$work/install-other.log" 2>&1 ||
    { cat "$work/install-other.log"; fail "apt-get install $other"; }
else
  echo "$other was installed before this run, and is left so"
fi
regular_files() {
  local file
  while read -r file; do if [ -f "$file" ] && [ ! -L "$file" ]; then echo "$file"; fi; done
}
dpkg -L "$other" | regular_files | xargs -d '\n' sha256sum >"$work/other.sums"
for file in "${shared_files[@]}"; do
  grep -q " $file\$" "$work/other.sums" || fail "$other does not own $file"
done
echo "$other's files: $(wc -l <"$work/other.sums"), among them ${shared_files[*]}"

mkdir -p "$state"
echo "$ours" >>"$state/installed"
status=0
dpkg_waiting -i "$deb" >"$work/dpkg-refused.log" 2>&1 || status=$?
echo "dpkg -i: exit status $status"
sed 's/^/  /' "$work/dpkg-refused.log"
[ "$status" -eq 1 ] || fail "dpkg -i was to refuse the package with status 1"
grep -q "$ours conflicts with $other" "$work/dpkg-refused.log" ||
  fail "dpkg did not name the conflict"
! grep -q -e 'trying to overwrite' -e 'Unpacking' "$work/dpkg-refused.log" ||
  fail "dpkg began to unpack the package before refusing it"

status=0
apt_get --no-remove install "$deb" >"$work/apt-refused.log" 2>&1 || status=$?
echo "apt-get install --no-remove: exit status $status"
{ grep -e '^E:' -e 'REMOVED' -A1 "$work/apt-refused.log" || true; } | grep -v '^--$' | sed 's/^/  /'
[ "$status" -ne 0 ] || fail "apt-get installed the package beside $other"
grep -q "$other" "$work/apt-refused.log" || fail "apt did not name $other as in the way"

# dpkg keeps the selection of a refused package, but its status must be "not installed".
refused=$(package_status "$ours")
[ -z "$refused" ] || [ "${refused:1:1}" = n ] ||
  fail "the refused $ours is in dpkg's status $refused"
for file in "${shared_files[@]}"; do
  [ ! -e "$file.dpkg-new" ] || fail "$file.dpkg-new was left"
done
sha256sum --quiet -c "$work/other.sums" || fail "$other's files were changed"
dpkg --verify "$other" || fail "dpkg --verify $other"
echo "$other's files are byte for byte as they were, by checksum:"
for file in "${shared_files[@]}"; do sha256sum "$file" | sed 's/^/  /'; done

if [ -n "$other_before" ]; then
  skip "the install without $other: it was installed before this run, and is not removed for it"
fi

step "without $other, the package installs, runs and is removed"
purge_recorded || fail "could not remove $other again"
for file in "${shared_files[@]}"; do
  [ ! -e "$file" ] || fail "$file is still there with $other removed"
done
mkdir -p "$state"
echo "$ours" >"$state/installed"
apt_get --no-remove install "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install of the package"; }
[ "$(package_status "$ours")" = ii ] || fail "$ours is not installed: $(package_status "$ours")"
# By its full path: an install under /usr/local may come first on PATH.
program=/usr/bin/dskutil page=/usr/share/man/man1/dskutil.1.gz
[ "$("$program" --version)" = "dskutil $version" ] ||
  fail "dskutil --version: $("$program" --version)"
"$program" new --label INSTALLED "$work/installed.dsk" >/dev/null
"$program" ls "$work/installed.dsk" >"$work/installed.ls"
grep -q INSTALLED "$work/installed.ls" || { cat "$work/installed.ls"; fail "dskutil ls"; }
echo "$program --version: $("$program" --version); new and ls of an image ran"
if command -v man >/dev/null 2>&1; then
  man -a -w dskutil | grep -qx "$page" || fail "man -a -w dskutil: $(man -a -w dskutil)"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/man.txt")
  [ -z "$warnings" ] || fail "man dskutil: $warnings"
  grep -q dskutil "$work/man.txt" || fail "man dskutil shows no page"
  echo "man dskutil finds $page: $(wc -l <"$work/man.txt") lines, no warning"
else
  [ -f "$page" ] || fail "the manual page is not installed"
  echo "man is not installed: the manual page is there, unread"
fi
purge_recorded || fail "could not remove $ours"
for file in "${shared_files[@]}"; do
  [ ! -e "$file" ] || fail "$file is still there with $ours removed"
done
echo "$ours removed: ${shared_files[*]} are gone"
