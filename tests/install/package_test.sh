#!/usr/bin/env bash
# The Debian packages that BUILD made (cmake --build BUILD --target package): what they hold and
# depend on, lintian's verdict, the hardening and stripping of their programs, and, unpacked into
# a scratch root, everything installed_test.sh checks.
#   package_test.sh BUILD
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

shopt -s nullglob
cli_deb=("$build"/packages/mp3tohtml_*.deb)
gui_deb=("$build"/packages/mp3tohtml-gui_*.deb)
if [ ${#cli_deb[@]} -ne 1 ] || [ ${#gui_deb[@]} -ne 1 ]; then
  echo "FAIL: not one mp3tohtml and one mp3tohtml-gui package in $build/packages"
  exit 1
fi

# The window program needs the command line; the command line needs no Qt.
version=$(dpkg-deb -f "${cli_deb[0]}" Version)
[[ ", $(dpkg-deb -f "${gui_deb[0]}" Depends), " == *", mp3tohtml (= $version), "* ]] ||
  fail "mp3tohtml-gui does not depend on mp3tohtml (= $version)"
! dpkg-deb -f "${cli_deb[0]}" Depends | grep -qi qt || fail "mp3tohtml depends on Qt: $(dpkg-deb -f "${cli_deb[0]}" Depends)"

# Every systemd unit of data/ is the command line's, where systemd looks for those packages bring.
cli_files=$(dpkg-deb -c "${cli_deb[0]}")
for unit in "$here"/../../data/*.service; do
  grep -qF " ./usr/lib/systemd/system/$(basename "$unit")" <<<"$cli_files" || fail "mp3tohtml lacks $(basename "$unit")"
done
! dpkg-deb -c "${gui_deb[0]}" | grep -qF '/systemd/' || fail "mp3tohtml-gui holds a systemd unit"

# Neither error nor warning; what is overridden says why in the package.
report=$(lintian --fail-on error,warning "${cli_deb[0]}" "${gui_deb[0]}" 2>&1) ||
  fail "lintian: $(grep -v 'running with root privileges' <<<"$report")"

dpkg -x "${cli_deb[0]}" "$root"
dpkg -x "${gui_deb[0]}" "$root"
! grep -rqs 'no-changelog' "$root/usr/share/lintian" || fail "a package overrides lintian's no-changelog"

# Each package's documents where Debian's tools put them, the changelog's last entry being this
# version; the NEWS one dpkg-parsechangelog reads as well.
for package in mp3tohtml mp3tohtml-gui; do
  doc=$root/usr/share/doc/$package
  for file in copyright changelog.gz NEWS.Debian.gz README; do
    [ -f "$doc/$file" ] || fail "$package lacks /usr/share/doc/$package/$file"
  done
  for file in changelog NEWS.Debian; do
    gzip -t "$doc/$file.gz" 2>/dev/null || fail "$package: $file.gz is no gzip file"
    entry=$(gzip -dc "$doc/$file.gz" 2>/dev/null | dpkg-parsechangelog -l - -S Version 2>&1)
    [ "$entry" = "$version" ] || fail "$package: the last entry of $file is [$entry], not $version"
  done
  grep -qF "$version" "$doc/README" 2>/dev/null || fail "$package: its README does not name $version"
done
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  headers=$(readelf --file-header --program-headers --dynamic --section-headers --wide "$program")
  symbols=$(readelf --dyn-syms --wide "$program")
  grep -q 'Type: *DYN' <<<"$headers" || fail "$name is no PIE"
  grep -q 'GNU_RELRO' <<<"$headers" || fail "$name has no RELRO"
  grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$headers" || fail "$name is not bound now"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
  grep -qE ' __[a-z]+_chk(@|$)' <<<"$symbols" || fail "$name has no fortified functions"
  ! grep -qE ' \.(symtab|debug_[a-z]+|comment) ' <<<"$headers" || fail "$name is not stripped as dh_strip strips"
done

# The project's address is one: the packages' Homepage is the metainfo's.
homepage=$(dpkg-deb -f "${cli_deb[0]}" Homepage)
[ -n "$homepage" ] && grep -qF "<url type=\"homepage\">$homepage</url>" \
  "$root/usr/share/metainfo/org.example.mp3tohtml.metainfo.xml" ||
  fail "the metainfo's home page is not the packages' Homepage [$homepage]"
[ "$(dpkg-deb -f "${gui_deb[0]}" Homepage)" = "$homepage" ] || fail "mp3tohtml-gui has another Homepage"

"$here/installed_test.sh" "$root/usr" || failed=1
exit $failed
