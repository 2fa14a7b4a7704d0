#!/bin/sh
# The Debian package: cpack -G DEB from the build folder gives a package that installs exactly
# the files `cmake --install` installs (and lintian's override), conflicting with libdsk-utils,
# and lintian finds no error in it; cpack -G TGZ gives a tarball of the same files.
# Usage: package_test.sh CMAKE CPACK BUILD_DIR WORK_DIR. Exit 77: a tool is missing (skipped).
set -eu
cmake=$1 cpack=$2 build=$3 work=$4
for tool in "$cpack" dpkg-deb lintian; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/*.deb)

# libdsk-utils has a /usr/bin/dskutil of its own: the package conflicts with it, and claims
# neither to replace nor to break it, which would hand that program's files over to this one.
[ "$(dpkg-deb -f "$deb" Conflicts)" = libdsk-utils ] ||
  { echo "Conflicts: $(dpkg-deb -f "$deb" Conflicts)"; exit 1; }
[ -z "$(dpkg-deb -f "$deb" Replaces Breaks)" ] ||
  { echo "the package claims: $(dpkg-deb -f "$deb" Replaces Breaks)"; exit 1; }

# The files of the package, and those of an install under another prefix, as paths below it.
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | sort >"$work/deb.list"
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/install.list"
(cat "$work/install.list"; echo share/lintian/overrides/dskutil) | sort >"$work/expected.list"
for file in bin/dskutil share/man/man1/dskutil.1.gz share/bash-completion/completions/dskutil \
    share/doc/dskutil/copyright share/doc/dskutil/changelog.gz; do
  grep -qx "$file" "$work/install.list" || { echo "not installed: $file"; exit 1; }
done
diff "$work/expected.list" "$work/deb.list" ||
  { echo "the package's files differ from the install"; exit 1; }

# The tarball, for installing beside a package that owns these paths, holds the install's files
# below its one folder, and no lintian override.
"$cpack" --config "$build/CPackConfig.cmake" -G TGZ -B "$work/tarball" >"$work/cpack-tgz.log" ||
  { cat "$work/cpack-tgz.log"; exit 1; }
tar -tzf "$work"/tarball/*.tar.gz | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$work/tgz.list"
diff "$work/install.list" "$work/tgz.list" ||
  { echo "the tarball's files differ from the install"; exit 1; }

# The installed program runs, and the manual page formats without a warning.
"$work/prefix/bin/dskutil" </dev/null >/dev/null
if command -v man >/dev/null 2>&1; then
  page=$work/prefix/share/man/man1/dskutil.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "manual page: $warnings"; exit 1; }
fi

status=0
lintian "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
exit "$status"
