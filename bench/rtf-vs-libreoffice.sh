#!/bin/sh
# Checks that the favorites files Velmora writes read back with the same text in a real RTF
# reader: LibreOffice converts each sample file to UTF-8 text and the result is compared with
# the text the file was written from (line ends and the final paragraph end aside).
#
#   bench/rtf-vs-libreoffice.sh [BUILD_DIR]      (default: build)
#
# Needs bench_favorites built in BUILD_DIR and LibreOffice (Debian: libreoffice-writer-nogui).
# Exits 0 when every sample matches, 1 when one differs, 77 when something needed is missing.
set -eu

build=${1:-build}
tool="$build/bench/bench_favorites"
if [ ! -x "$tool" ]; then
    echo "no $tool: build the project first (cmake --build $build)" >&2
    exit 77
fi
soffice=$(command -v soffice || command -v libreoffice || true)
if [ -z "$soffice" ]; then
    echo "LibreOffice is not installed (apt-get install libreoffice-writer-nogui)" >&2
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/samples" "$work/out" "$work/profile"
"$tool" --write-samples "$work/samples"

# Text without a byte-order mark, with LF line ends and without trailing line ends.
normalise() {
    printf '%s' "$(sed '1s/^\xEF\xBB\xBF//' "$1" | tr -d '\r')"
}

started=$(date +%s.%N)
"$soffice" -env:UserInstallation="file://$work/profile" --headless \
    --convert-to "txt:Text (encoded):UTF8" --outdir "$work/out" "$work"/samples/*.rtf \
    >"$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }
finished=$(date +%s.%N)

status=0
for rtf in "$work"/samples/*.rtf; do
    name=$(basename "$rtf" .rtf)
    got="$work/out/$name.txt"
    if [ ! -f "$got" ]; then
        echo "FAIL $name: LibreOffice wrote nothing"
        status=1
        continue
    fi
    normalise "$work/samples/$name.txt" >"$work/expected"
    normalise "$got" >"$work/actual"
    if cmp -s "$work/expected" "$work/actual"; then
        echo "PASS $name ($(wc -c <"$rtf") bytes of RTF)"
    else
        echo "FAIL $name:"
        diff "$work/expected" "$work/actual" | head -20
        status=1
    fi
done
awk -v a="$started" -v b="$finished" 'BEGIN { printf "LibreOffice converted the samples in %.1f s\n", b - a }'
exit $status
