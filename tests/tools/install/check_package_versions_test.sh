#!/bin/sh
# check-package.sh versions against small packages: a package whose contents
# change must not keep its version or go below it, and a LAST it cannot
# compare with fails the check.
set -u
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
command -v dpkg-deb >/dev/null 2>&1 || { echo "skipped: no dpkg-deb"; exit 77; }
fails=0

# deb FOLDER NAME VERSION TEXT [DEPENDS [LINK]]: a package holding
# /usr/share/demo/NAME.txt with TEXT and a link to it (or to LINK).
deb() {
    root="$dir/root-$2-$3"
    rm -rf "$root"
    mkdir -p "$root/DEBIAN" "$root/usr/share/demo" "$1"
    printf '%s\n' "$4" >"$root/usr/share/demo/$2.txt"
    ln -s "${6:-$2.txt}" "$root/usr/share/demo/$2.link"
    {
        echo "Package: $2"
        echo "Version: $3"
        echo "Architecture: all"
        echo "Maintainer: Demo <demo@example.com>"
        [ -z "${5:-}" ] || echo "Depends: $5"
        echo "Description: demo"
    } >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f -exec md5sum {} +) >"$root/DEBIAN/md5sums"
    # Another time on each build, as a rebuild from a later commit has.
    find "$root" -exec touch -h -d "@$(($(date +%s) - $(od -An -N2 -tu2 /dev/urandom)))" {} +
    dpkg-deb --root-owner-group -Zgzip --build "$root" "$1/$2_$3_all.deb" >/dev/null || exit 1
}

# expect (0 passes, 1 fails), case, then the new packages: NAME VERSION TEXT [DEPENDS [LINK]]
# (and the one in $also) against the same last ones: a 1.0 "one", b 1.0
# "two" with Depends c, and the later versions of a in $later (VERSION:TEXT ...).
later=""
also=""
case_() {
    expect=$1
    name=$2
    shift 2
    rm -rf "$dir/last" "$dir/out"
    deb "$dir/last" a 1.0 one
    deb "$dir/last" b 1.0 two c
    for old in $later; do
        deb "$dir/last" a "${old%%:*}" "${old#*:}"
    done
    mkdir -p "$dir/out"
    deb "$dir/out" "$@"
    # shellcheck disable=SC2086
    [ -z "$also" ] || deb "$dir/out" $also
    sh "$check" versions "$dir/out" "$dir/last" >"$dir/log" 2>&1
    rc=$?
    if [ "$rc" != "$expect" ]; then
        echo "FAIL $name: exit $rc, expected $expect"
        cat "$dir/log"
        fails=$((fails + 1))
    elif [ "$expect" = 1 ] && ! grep -q "findings: $1:" "$dir/log"; then
        echo "FAIL $name: the finding does not name $1"
        cat "$dir/log"
        fails=$((fails + 1))
    fi
}
case_ 0 "same contents, same version, built at another time" a 1.0 one
case_ 0 "changed, newer version" a 1.0+1 other
case_ 0 "changed Depends, newer version" b 1.0.1 two d
also="z 1.0 new"
case_ 0 "a package the last ones lack, beside one they hold" a 1.0 one
also=""
case_ 1 "changed file, same version" a 1.0 other
case_ 1 "changed Depends, same version" b 1.0 two d
case_ 1 "changed link target, same version" a 1.0 one "" elsewhere.txt
case_ 1 "older version, same contents" a 1.0~rc1 one
case_ 1 "changed, a version dpkg orders below (a tilde sorts first)" a 1.0~1+2 other

# Two last versions of a: the newest counts, whichever file comes last (a_1.0
# after a_1.0+1).
later="1.0+1:two"
case_ 0 "changed, above the newest last one" a 1.0+2 other
case_ 0 "as the newest last one" a 1.0+1 two
case_ 1 "changed, the newest last one's version" a 1.0+1 other
later="1.0+2:two"
case_ 1 "changed, between the last ones" a 1.0+1 other
# One version written two ways is one version to dpkg and apt.
later="1.0+1-0:two"
case_ 1 "changed, the last one's version with a revision 0" a 1.0+1 other
later=""

# LAST folders it cannot compare with: expect 1 and the message (a grep -E
# pattern), case, then how LAST is made from the last ones in $dir/last
# (a 1.0 "one", a 1.0+1 "two", b 1.0 "two") and OUT (a 1.0+1 "other", b 1.0 "two").
unusable() {
    pattern=$1
    name=$2
    shift 2
    rm -rf "$dir/last" "$dir/out" "$dir/repo"
    deb "$dir/last" a 1.0 one
    deb "$dir/last" a 1.0+1 two
    deb "$dir/last" b 1.0 two
    deb "$dir/out" a 1.0+1 other
    deb "$dir/out" b 1.0 two
    last=$("$@")
    sh "$check" versions "$dir/out" "$last" >"$dir/log" 2>&1
    rc=$?
    if [ "$rc" != 1 ] || ! grep -qE "$pattern" "$dir/log"; then
        echo "FAIL $name: exit $rc, expected 1 saying '$pattern'"
        cat "$dir/log"
        fails=$((fails + 1))
    fi
}
empty() {
    mkdir -p "$dir/empty"
    echo "$dir/empty"
}
others() {
    rm -f "$dir/last"/a_* "$dir/last"/b_*
    deb "$dir/last" c 1.0 three
    echo "$dir/last"
}
# A repository's layout: the packages in pool/main/<letter>/<source>/.
pool() {
    for deb in "$dir/last"/*.deb; do
        name=$(basename "$deb")
        mkdir -p "$dir/repo/pool/main/${name%%"${name#?}"}/${name%%_*}"
        mv "$deb" "$dir/repo/pool/main/${name%%"${name#?}"}/${name%%_*}/"
    done
    echo "$dir/repo"
}
# The newest last a cut short, as an interrupted copy leaves it.
cut() {
    head -c $(($(wc -c <"$1") / 2)) "$1" >"$dir/cut" && mv "$dir/cut" "$1"
}
cut_newest() {
    cut "$dir/last/a_1.0+1_all.deb"
    echo "$dir/last"
}
cut_out() {
    cut "$dir/out/b_1.0_all.deb"
    echo "$dir/last"
}
unusable "no \.deb in .*empty" "an empty LAST" empty
unusable "no folder .*nowhere" "a mistyped LAST" echo "$dir/nowhere"
unusable "holds none of the packages" "a LAST of other packages" others
unusable "findings: a:changed-under-1\.0\+1" "a repository's pool: compared, the newest found there" pool
unusable "cannot read.*a_1\.0\+1_all\.deb" "the newest last one cut short" cut_newest
unusable "cannot read.*out/b_1\.0_all\.deb" "a new one cut short" cut_out
if [ "$(id -u)" != 0 ]; then
    unreadable() {
        chmod 000 "$dir/last/a_1.0+1_all.deb"
        echo "$dir/last"
    }
    unusable "cannot read.*a_1\.0\+1_all\.deb" "the newest last one unreadable (mode 000)" unreadable
    chmod -R u+rwX "$dir"
fi

# A pool compares as a flat folder does: the changed one under a newer version passes.
rm -rf "$dir/last" "$dir/out" "$dir/repo"
deb "$dir/last" a 1.0 one
deb "$dir/out" a 1.0+1 other
pool >/dev/null
sh "$check" versions "$dir/out" "$dir/repo" >"$dir/log" 2>&1 && grep -q '^check-package: 1 packages against' "$dir/log" ||
    { echo "FAIL a repository's pool, changed under a newer version"; cat "$dir/log"; fails=$((fails + 1)); }

[ "$fails" = 0 ] && echo "check-package versions: all cases pass"
exit $((fails != 0))
