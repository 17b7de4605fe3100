#!/bin/sh
# The creation program: makes an encrypted file once, refuses to overwrite it, refuses an empty password.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
echo 'first' | "$tool" --admin-password-stdin
[ -f PotkitDB.mdb ] || { echo "no file was created"; exit 1; }
head -c 15 PotkitDB.mdb | grep -q 'SQLite format' && { echo "the file is not encrypted"; exit 1; }
before=$(md5sum PotkitDB.mdb)
if echo 'second' | "$tool" --admin-password-stdin 2>/dev/null; then echo "an existing file was overwritten"; exit 1; fi
[ "$before" = "$(md5sum PotkitDB.mdb)" ] || { echo "the existing file changed"; exit 1; }
if echo '   ' | "$tool" --admin-password-stdin other.mdb 2>/dev/null; then echo "an empty password was taken"; exit 1; fi
[ ! -e other.mdb ] || { echo "a file was made for an empty password"; exit 1; }
echo "createdb: ok"
