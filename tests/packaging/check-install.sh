#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user's system gets: every file,
# the desktop and AppStream files, the installed program's data folder, and the Debian package.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in desktop-file-validate appstreamcli dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(
  bin/velmora
  lib/velmora/modules/libvelmora_webengine.so
  share/applications/velmora.desktop
  share/metainfo/velmora.metainfo.xml
  share/icons/hicolor/scalable/apps/velmora.svg
  share/velmora/FTP/open.bmp
  share/velmora/FTP/closed.bmp
  share/velmora/FTP/leaf.bmp
  share/velmora/FTP/root.bmp
  share/velmora/qtwebengine_dictionaries/ru-RU.bdic
  share/velmora/qtwebengine_dictionaries/en-US.bdic
  share/doc/velmora/copyright
  share/doc/velmora/changelog.gz
  share/man/man1/velmora.1.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/velmora.png")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
desktop-file-validate "$prefix/share/applications/velmora.desktop" || fail "desktop file"
appstreamcli validate --no-net "$prefix/share/metainfo/velmora.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/velmora.metainfo.xml")"
grep -q "release version=\"$version\"" "$prefix/share/metainfo/velmora.metainfo.xml" ||
  fail "metainfo does not carry version $version"

# The command line of the installed program needs no display.
[ "$("$prefix/bin/velmora" --version)" = "velmora $version" ] || fail "--version"
# Outputs are read whole before they are searched: under pipefail a grep -q that stops early
# would fail its writer with SIGPIPE.
help=$("$prefix/bin/velmora" --help)
grep -q -- --new-window <<<"$help" || fail "--help"
set +e
message=$("$prefix/bin/velmora" --no-such-option 2>&1 >/dev/null)
status=$?
set -e
[ $status -eq 1 ] || fail "an unknown option exits with $status"
grep -q no-such-option <<<"$message" || fail "an unknown option is not named: $message"
# The manual page names every option that --help lists.
manual=$(gzip -dc "$prefix/share/man/man1/velmora.1.gz" | sed 's/\\-/-/g')
for option in $(grep -oE -- '--?[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -q -- "$option" <<<"$manual" || fail "the manual page lacks $option"
done

# Qt WebEngine is the module's, never the program's own.
! ldd "$prefix/bin/velmora" | grep -i webengine || fail "the program itself links Qt WebEngine"
module_libraries=$(ldd "$prefix/lib/velmora/modules/libvelmora_webengine.so")
grep -q libQt6WebEngineCore <<<"$module_libraries" || fail "the module does not link Qt WebEngine"

# Started from a read-only prefix, the program keeps its files in the user's data folder.
chmod -R a-w "$prefix"
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
VELMORA_STARTUP_PROBE=page timeout 120 "$prefix/bin/velmora" >"$work/probe.txt" 2>"$work/stderr.txt" ||
  fail "the installed program did not run: $(cat "$work/stderr.txt")"
grep -q '^probe page' "$work/probe.txt" || fail "no page was loaded: $(cat "$work/stderr.txt")"
[ -f "$XDG_DATA_HOME/velmora/RaVod.vtl" ] || fail "the journal is not in the data folder"
[ -z "$(ls "$prefix/bin" | grep -v '^velmora$')" ] || fail "files were written beside the program"

# Without its module the program names the missing file and waits for the user to read it.
mkdir -p "$work/lonely/bin"
cp "$prefix/bin/velmora" "$work/lonely/bin/"
set +e
timeout 30 "$work/lonely/bin/velmora" >/dev/null 2>"$work/lonely.txt" &
lonely=$!
for _ in $(seq 300); do
  grep -q 'libvelmora_webengine\.so' "$work/lonely.txt" && break
  sleep 0.1
done
kill -TERM $lonely 2>/dev/null
wait $lonely
status=$?
set -e
grep -q "$work/lonely/lib/velmora/modules/libvelmora_webengine.so" "$work/lonely.txt" ||
  fail "a missing module is not named: $(cat "$work/lonely.txt")"
[ $status -eq 143 ] || [ $status -eq 124 ] || fail "without its module the program ended with $status"

# The Debian package: its file list.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/velmora_"$version"_amd64.deb) || fail "no package velmora_${version}_amd64.deb"
listing=$(dpkg-deb -c "$deb")
for file in "${expected[@]}"; do
  grep -q "\./usr/$file\$" <<<"$listing" || fail "the package lacks /usr/$file"
done
[ "$(dpkg-deb -f "$deb" Section)" = web ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6webenginecore6 <<<"$depends" || fail "dependencies not computed"
# What Debian would say of it: no error and no warning.
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$work/lintian.txt")"
echo "install, desktop file, metainfo, command line, data folder, package and lintian: all right"
