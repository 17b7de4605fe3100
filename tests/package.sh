#!/bin/sh
# The Debian package: built from this build tree, then looked at from outside as a desktop and a keeper
# would: its files, its dependencies, its menu entry and metainfo under the desktops' own validators, the
# version its program carries, and a first start of the extracted program from the menu entry's command.
#   package.sh CPACK CPACK_CONFIG START_PROBE
set -eu
cpack=$1
config=$2
probe=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "package: $*"; exit 1; }

"$cpack" -G DEB --config "$config" -B "$dir/out" >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; fail "cpack failed"; }
set -- "$dir"/out/potkit_*_amd64.deb
[ -f "$1" ] || fail "no potkit_<version>_amd64.deb was made"
deb=$1
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "potkit_${version}_amd64.deb" ] || fail "the file name $(basename "$deb") does not carry $version"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$dir/files"
id=$(sed -n 's|^/usr/share/applications/\(.*\)\.desktop$|\1|p' "$dir/files")
[ -n "$id" ] || fail "no desktop entry in /usr/share/applications"
for f in /usr/bin/potkit /usr/bin/potkit-createdb /usr/share/metainfo/$id.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/potkit/help.doc; do
    grep -qx "$f" "$dir/files" || fail "missing $f"
done
! grep -q potkit-generate "$dir/files" || fail "the generator is a developer's tool, not the keeper's"
sizes=$(sed -n "s|^/usr/share/icons/hicolor/\([0-9]*\)x\1/apps/$id\.png$|\1|p" "$dir/files" | sort -n | tr '\n' ' ')
[ "$sizes" != "${sizes#16 }" ] && [ "$sizes" != "${sizes%256 }" ] || fail "the PNG icon sizes are $sizes, not 16 to 256"

dpkg-deb -x "$deb" "$dir/root"
root=$dir/root
desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$dir/appstream.log" 2>&1 ||
    { cat "$dir/appstream.log"; fail "the metainfo does not validate"; }
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "the menu entry names another icon"
grep -qx 'Name=Potkit记账工具' "$desktop" || fail "the menu entry is not named Potkit记账工具"
grep -qx 'Categories=Office;Finance;' "$desktop" || fail "the menu entry is not under Office and Finance"
# Every PNG is the size its folder says.
for size in $sizes; do
    set -- $(file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | sed -n 's/.* \([0-9]*\) x \([0-9]*\),.*/\1 \2/p')
    [ "${1:-}" = "$size" ] && [ "${2:-}" = "$size" ] || fail "the ${size}x$size icon is ${1:-?} x ${2:-?}"
done

# The about page shows the version in the program's own section: the package carries the same one.
shown=$(objcopy --dump-section potkit_version=/dev/stdout "$root/usr/bin/potkit" /dev/null | tr -d '\000\001')
[ "$shown" = "PotkitFileVersion=$version" ] || fail "the program carries '$shown', the package $version"

# Depends: the package of every library the programs load, the CJK fonts, and nothing of the build.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
echo "$depends" | grep -qx fonts-noto-cjk || fail "the CJK fonts are not a dependency"
echo "$depends" | grep -qx fonts-arphic-uming || fail "the printed pages' face is not a dependency"
! echo "$depends" | grep -E -e '-dev$' -e '^(cmake|g\+\+|gcc|librsvg2-bin)$' || fail "a build package is a dependency"
for program in potkit potkit-createdb; do
    ldd "$root/usr/bin/$program" >"$dir/ldd"
    for soname in $(objdump -p "$root/usr/bin/$program" | awk '$1 == "NEEDED" {print $2}'); do
        path=$(awk -v so="$soname" '$1 == so && $2 == "=>" {print $3}
            $1 ~ /^\// && substr($1, length($1) - length(so)) == "/" so {print $1}' "$dir/ldd")
        owner=$( (dpkg -S "$path" || dpkg -S "$(realpath "$path")") 2>/dev/null | sed -n '1s/:.*//p')
        [ -n "$owner" ] || fail "no installed package holds $soname ($path)"
        echo "$depends" | grep -qx "$owner" || fail "$program needs $soname of $owner, which is no dependency"
    done
done

# The menu entry's command, started with the data folder's parent empty (given, or the default under
# HOME): the folder is made for this user alone and the login's OK brings the first-start dialog for a
# ledger there. The icon of the dialog is the package's, in every size, and the program names itself as
# its menu entry expects.
command=$(sed -n 's/^Exec=//p' "$desktop")
[ "$command" = "potkit --user-data" ] || fail "the menu entry runs '$command'"
for xdg in given default; do
    home=$dir/home-$xdg
    mkdir -p "$home/data"
    if [ $xdg = given ]; then data=$home/data; else data=$home/.local/share; fi
    out=$(cd / && env HOME="$home" XDG_DATA_HOME="$( [ $xdg = given ] && echo "$home/data" )" \
        XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" \
        timeout 60 "$root/usr/bin/potkit" --user-data 2>"$dir/stderr") ||
        { cat "$dir/stderr"; fail "$xdg: the first start ended with '$out'"; }
    expected="新建账本|$data/Potkit/PotkitDB.mdb|$data/Potkit|${sizes% }|$id|$(sed -n 's/^StartupWMClass=//p' "$desktop")"
    [ "$out" = "$expected" ] || fail "$xdg: the first start showed '$out', not '$expected'"
    [ "$(stat -c %a "$data/Potkit")" = 700 ] || fail "$xdg: the data folder is $(stat -c %a "$data/Potkit")"
    [ -z "$(ls -A "$data/Potkit")" ] || fail "$xdg: the dialog alone made $(ls -A "$data/Potkit")"
done
echo "package: ok ($(basename "$deb"), $(wc -c <"$deb") bytes)"
