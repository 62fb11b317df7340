#!/bin/sh
# The README's install lines (check-package.sh install-lines), run in a
# checkout whose ../ holds the packages and .changes of several builds, as
# apt's simulation on an empty system: each line takes exactly the packages
# it names, from the last build, and none when a file the .changes lists is
# gone or another build has written over it.
set -u
check=$1
source=$2
for tool in dpkg dpkg-deb dpkg-parsechangelog apt; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
failed() {
    echo "FAIL $*"
    cat "$dir/line.sh" "$dir/out" "$dir/err" 2>/dev/null
    fails=$((fails + 1))
}

sh "$check" install-lines >"$dir/lines" || { cat "$dir/lines"; exit 1; }
arch=$(dpkg --print-architecture)
names=$(sed -n 's/^Package: //p' "$source/debian/control")

# The checkout, whose changelog entry names the last build's .changes.
mkdir -p "$dir/src/debian"
printf 'nivora (5.5.0.400+2) unstable; urgency=medium\n\n  * Demo.\n\n -- Demo <demo@example.com>  Mon, 01 Jan 2024 00:00:00 +0000\n' \
    >"$dir/src/debian/changelog"

# deb NAME VERSION TEXT: ../NAME_VERSION_all.deb holding TEXT.
deb() {
    root="$dir/root"
    rm -rf "$root"
    mkdir -p "$root/DEBIAN" "$root/usr/share/demo"
    echo "$3" >"$root/usr/share/demo/$1.txt"
    printf 'Package: %s\nVersion: %s\nArchitecture: all\nMaintainer: Demo <demo@example.com>\nDescription: demo\n' \
        "$1" "$2" >"$root/DEBIAN/control"
    dpkg-deb --root-owner-group -Zgzip --build "$root" "$dir/$1_$2_all.deb" >/dev/null || exit 1
}
# listing FILE...: a .changes' checksum fields for the files in ../.
listing() {
    echo "Checksums-Sha256:"
    for f in "$@"; do
        echo " $(sha256sum <"$dir/$f" | cut -d ' ' -f 1) $(wc -c <"$dir/$f") $f"
    done
    echo "Files:"
    for f in "$@"; do
        echo " $(md5sum <"$dir/$f" | cut -d ' ' -f 1) $(wc -c <"$dir/$f") misc optional $f"
    done
}
# build ENTRY VERSION TEXT: a binary build of changelog entry ENTRY, as
# dpkg-buildpackage -b leaves it in ../: a package of each name (and
# -dbgsym ones) at VERSION, and nivora_ENTRY_ARCH.changes listing them.
build() {
    files=""
    for name in $names; do
        deb "$name" "$2" "$3"
        files="$files ${name}_$2_all.deb"
        case "$name" in nivora | *-dev) continue ;; esac
        deb "$name-dbgsym" "$2" "$3"
        files="$files $name-dbgsym_$2_all.deb"
    done
    printf 'nivora_%s_%s.buildinfo\n' "$1" "$arch" >"$dir/nivora_$1_$arch.buildinfo"
    # shellcheck disable=SC2086
    {
        printf 'Format: 1.8\nSource: nivora\nBinary: %s\nArchitecture: %s all\nVersion: %s\n' "$names" "$arch" "$1"
        listing $files "nivora_$1_$arch.buildinfo"
    } >"$dir/nivora_$1_$arch.changes"
}

# The builds in the order they ran: another changelog entry's; this entry's
# of a later commit (a higher version: the .changes it wrote is gone, the
# packages stay); this entry's last; its source build.
build 5.5.0.400+1 5.5.0.400+1 entry-1
build 5.5.0.400+2 5.5.0.400+2+git2300.bbbbbbbb later-commit
build 5.5.0.400+2 5.5.0.400+2+git2299.aaaaaaaa last
last=5.5.0.400+2+git2299.aaaaaaaa
echo dsc >"$dir/nivora_5.5.0.400+2.dsc"
echo tar >"$dir/nivora_5.5.0.400+2.tar.xz"
{
    printf 'Format: 1.8\nSource: nivora\nArchitecture: source\nVersion: 5.5.0.400+2\n'
    listing nivora_5.5.0.400+2.dsc nivora_5.5.0.400+2.tar.xz
} >"$dir/nivora_5.5.0.400+2_source.changes"

# apt as on an empty system with no repositories, simulating only: a line
# that lost its sudo still installs nothing here.
mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/apt/parts"
: >"$dir/apt/status"
cat >"$dir/apt.conf" <<EOF
APT::Get::Simulate "true";
Debug::NoLocking "true";
Dir::State::status "$dir/apt/status";
Dir::State::Lists "$dir/apt/lists";
Dir::Cache "$dir/apt/cache";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$dir/apt/parts";
EOF
# run N: the Nth install line, after the one naming the .changes, in the
# checkout. Only apt's own lines run: they cannot install here.
run() {
    case "$(sed -n "$(($1 + 1))p" "$dir/lines")" in
    "sudo apt "* | "sudo apt-get "*) ;;
    *) echo "not an apt line" >"$dir/err" && : >"$dir/out" && return 1 ;;
    esac
    {
        # shellcheck disable=SC2016
        echo 'sudo() { "$@"; }'
        sed -n 1p "$dir/lines"
        sed -n "$(($1 + 1))p" "$dir/lines"
    } >"$dir/line.sh"
    (cd "$dir/src" && APT_CONFIG="$dir/apt.conf" sh -e "$dir/line.sh") >"$dir/out" 2>"$dir/err"
}
# named N: the packages the Nth line names.
named() {
    for word in $(sed -n "$(($1 + 1))p" "$dir/lines"); do
        printf '%s\n' "$names" | grep -qx -- "$word" && echo "$word"
    done | LC_ALL=C sort -u
}
# "NAME VERSION" for each package apt's simulation installs.
taken() {
    sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1 \2/p' "$dir/out" | LC_ALL=C sort
}

count=$(($(wc -l <"$dir/lines") - 1))
n=1
while [ $n -le "$count" ]; do
    want=$(named $n | sed "s/\$/ $last/")
    [ -n "$want" ] || failed "install line $n names no package of debian/control"
    if run $n; then
        [ "$(taken)" = "$want" ] || failed "install line $n takes other packages or versions than the last build's named ones"
    else
        failed "install line $n: exit $?"
    fi

    # A file its .changes lists: written over by another build, and gone.
    first=$(named $n | head -n 1)
    file="$dir/${first}_${last}_all.deb"
    cp "$file" "$dir/kept.deb"
    deb "$first" "$last" rebuilt
    if run $n || [ -n "$(taken)" ]; then
        failed "install line $n, with $first written over by another build: installs"
    fi
    rm -f "$file"
    if run $n || [ -n "$(taken)" ]; then
        failed "install line $n, with $first gone: installs"
    fi
    mv "$dir/kept.deb" "$file"
    n=$((n + 1))
done

[ "$fails" = 0 ] && echo "install lines: each takes the last build's named packages, and none of a changed build"
exit $((fails != 0))
