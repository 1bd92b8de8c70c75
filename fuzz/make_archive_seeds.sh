#!/bin/sh
# The archive listing's seeds, small archives made by Debian's tools:
# fuzz/make_archive_seeds.sh writes them into fuzz/corpus/archive.
set -e
out=$(cd "$(dirname "$0")" && pwd)/corpus/archive
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
printf 'Read me first.\r\n' >README.TXT
printf 'x%.0s' $(seq 1 200) >SETUP.EXE
mkdir DOCS && printf 'manual\r\n' >DOCS/MANUAL.DOC
touch -d 2000-01-01T00:00:00Z README.TXT SETUP.EXE DOCS/MANUAL.DOC DOCS
mkdir -p "$out"
zip -q -X "$out/a.zip" README.TXT SETUP.EXE DOCS/MANUAL.DOC
tar --format=ustar --mtime=2000-01-01 --owner=0 --group=0 -cf "$out/a.tar" README.TXT DOCS
gzip -n -9 <"$out/a.tar" >"$out/a.tar.gz"
bzip2 -9 <"$out/a.tar" >"$out/a.tar.bz2"
xz -9 <"$out/a.tar" >"$out/a.tar.xz"
gzip -n -9 <README.TXT >"$out/readme.gz"
head -c 100 "$out/a.zip" >"$out/cut.zip"
