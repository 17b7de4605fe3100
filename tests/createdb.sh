#!/bin/sh
# The creation program: makes a file keyed with the admin password once, refuses to overwrite it, refuses an empty password.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
echo 'first' | "$tool" --admin-password-stdin
[ -f PotkitDB.mdb ] || { echo "no file was created"; exit 1; }
head -c 15 PotkitDB.mdb | grep -q 'SQLite format' && { echo "the file is not encrypted"; exit 1; }
# The sqlcipher shell opens it with the admin password and the settings the README gives, and only so.
shell() { printf "pragma key='%s';\n%s\npragma cipher_page_size=4096;\nselect count(*) from t_user;\n" "$1" "$2" |
    sqlcipher PotkitDB.mdb 2>&1; }
[ "$(shell first 'pragma kdf_iter=1300000;')" = "1" ] || { echo "the shell does not open the file as documented"; exit 1; }
shell kitty_pool_book 'pragma kdf_iter=1300000;' | grep -q 'file is encrypted' ||
    { echo "the file opens with the earlier default password"; exit 1; }
shell first '' | grep -q 'file is encrypted' || { echo "the file opens with the engine's default kdf_iter"; exit 1; }
before=$(md5sum PotkitDB.mdb)
if echo 'second' | "$tool" --admin-password-stdin 2>/dev/null; then echo "an existing file was overwritten"; exit 1; fi
[ "$before" = "$(md5sum PotkitDB.mdb)" ] || { echo "the existing file changed"; exit 1; }
if echo '   ' | "$tool" --admin-password-stdin other.mdb 2>/dev/null; then echo "an empty password was taken"; exit 1; fi
[ ! -e other.mdb ] || { echo "a file was made for an empty password"; exit 1; }
echo "createdb: ok"
