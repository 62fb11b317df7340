#!/bin/sh
# The version the packages carry comes from the commit: in a small git
# history with this checkout's debian/rules and tools/package-version.sh,
# each commit gives a version dpkg orders above its ancestors' (a merge above
# its side branch too), one commit always the same, an export with its stamp the
# checkout's. A shallow clone and an archive without the stamp give none
# unless the builder names one, and debian/rules, run by dh with stand-ins
# for its helpers (nothing is compiled), stops such a tree before the
# configure and hands the version to dh_gencontrol.
set -u
source=$1
for tool in git make dpkg; do
    command -v $tool >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
failed() {
    echo "FAIL $*"
    fails=$((fails + 1))
}

repo="$dir/repo"
mkdir -p "$repo/debian" "$repo/tools" "$dir/bin"
cp "$source/debian/rules" "$repo/debian/rules"
cp "$source/tools/package-version.sh" "$repo/tools/"
changelog() {
    printf 'nivora (%s) unstable; urgency=medium\n\n  * Entry.\n\n -- Demo <demo@example.com>  Thu, 31 Dec 2026 06:00:00 +0000\n\n' "$1" |
        cat - "$repo/debian/changelog" 2>/dev/null >"$dir/changelog"
    mv "$dir/changelog" "$repo/debian/changelog"
}
git_() {
    git -C "$repo" -c user.name=Demo -c user.email=demo@example.com -c commit.gpgsign=false "$@" >/dev/null 2>&1
}
commit() {
    echo "$1" >>"$repo/${2:-file}"
    git_ add -A && git_ commit -q -m "$1" || { echo "git commit failed"; exit 1; }
}
version() {
    sh "$repo/tools/package-version.sh" "${1:-$repo}" 2>"$dir/stderr"
}
# later OLD NEW CASE: dpkg orders NEW above OLD.
later() {
    dpkg --compare-versions "$2" gt "$1" || failed "$3: $2 is not above $1"
}

git_ init -q "$repo" && git_ checkout -q -b main
changelog 5.5.0.400+1
commit one
v1=$(version)
case "$v1" in 5.5.0.400+1+git1.????????) ;; *) failed "the first commit's version is '$v1'" ;; esac
later 5.5.0.400+1 "$v1" "above the changelog's own version, which the last release shipped"
[ "$(version)" = "$v1" ] || failed "one commit, two versions: $v1, $(version)"

commit two
v2=$(version)
later "$v1" "$v2" "the next commit"

# A branch of more commits than the main line merged: the merge is above
# both, so a build of the side branch never shadows the merged one.
git_ checkout -q -b side HEAD~1
for n in 1 2 3 4 5; do commit "side $n" side; done
side=$(version)
git_ checkout -q main
git_ merge -q --no-ff --no-edit side || failed "git merge failed"
v3=$(version)
later "$v2" "$v3" "a merge after the main line's commit before it"
later "$side" "$v3" "a merge after its side branch"

# The next release's entry sorts above every build of the last one.
changelog 5.5.0.400+2
commit three
v4=$(version)
later "$v3" "$v4" "a new changelog entry"
later 5.5.0.400+2 "$v4" "above the new entry's own version"

# Uncommitted changes take HEAD's version, and say so.
echo change >>"$repo/file"
[ "$(version)" = "$v4" ] || failed "an uncommitted change moved the version"
grep -q 'uncommitted changes' "$dir/stderr" || failed "an uncommitted change is not told"
git_ checkout -q -- file

# An export without .git: with the stamp as the checkout; without it no
# version (debian/changelog's alone is every archive's), told with the way on.
mkdir -p "$dir/export"
git -C "$repo" archive HEAD | tar -x -C "$dir/export"
v=$(version "$dir/export") && failed "an export without a stamp gives '$v'"
grep -q 'no .git and no debian/git-version' "$dir/stderr" || failed "an export without a stamp does not say why it stops"
grep -q 'NIVORA_PACKAGE_VERSION=' "$dir/stderr" && grep -q 'package-version.sh stamp' "$dir/stderr" ||
    failed "an export without a stamp does not name the ways on: $(cat "$dir/stderr")"
cp -r "$dir/export" "$dir/archive"
(cd "$repo" && sh tools/package-version.sh stamp HEAD "$dir/export") || failed "no stamp for the export"
[ "$(version "$dir/export")" = "$v4" ] || failed "the stamped export gives $(version "$dir/export"), the checkout $v4"
echo "12x 0593f1d8" >"$dir/export/debian/git-version"
version "$dir/export" >/dev/null && failed "a damaged stamp gives a version"

# A shallow clone counts what it fetched only: it stops, and cannot stamp.
git clone -q --depth 1 "file://$repo" "$dir/shallow" 2>/dev/null || { echo "git clone failed"; exit 1; }
version "$dir/shallow" >/dev/null && failed "a shallow clone gives a version"
grep -q shallow "$dir/stderr" && grep -q 'NIVORA_PACKAGE_VERSION=' "$dir/stderr" ||
    failed "a shallow clone's stop does not say why and how to go on: $(cat "$dir/stderr")"
cp -r "$dir/archive" "$dir/from-shallow"
(cd "$dir/shallow" && sh tools/package-version.sh stamp HEAD "$dir/from-shallow" 2>/dev/null) &&
    failed "a shallow clone stamps an export"
[ ! -e "$dir/from-shallow/debian/git-version" ] || failed "a shallow clone's failed stamp left a file"

# A version the builder names holds for any tree; one that is no Debian
# version stops.
for tree in "$dir/archive" "$dir/shallow" "$repo"; do
    v=$(NIVORA_PACKAGE_VERSION=5.5.0.400+1+tar7 version "$tree")
    [ "$v" = 5.5.0.400+1+tar7 ] || failed "the named version gives '$v' in $tree"
done
for bad in "x5.5" "5.5 0" "5.5/0" "5.5_0" "1:" "5.5;rm"; do
    NIVORA_PACKAGE_VERSION=$bad version "$dir/archive" >/dev/null && failed "the named version '$bad' is taken"
    grep -q 'is no Debian version' "$dir/stderr" || failed "the named version '$bad' stops without saying why"
done

# debian/rules as dpkg-buildpackage runs it (build, then binary), by dh with
# a stand-in for each of its helpers that only notes its call.
if command -v dh >/dev/null 2>&1; then
    helpers=$(dirname "$(command -v dh)")
    for h in "$helpers"/dh_*; do
        printf '#!/bin/sh\necho "$(basename "$0") $*" >>"$DH_LOG"\n' >"$dir/bin/${h##*/}"
        chmod +x "$dir/bin/${h##*/}"
    done
else
    echo "no dh: debian/rules' targets alone"
    for h in dh_auto_configure dh_gencontrol; do
        printf '#!/bin/sh\necho "$(basename "$0") $*" >>"$DH_LOG"\n' >"$dir/bin/$h"
        chmod +x "$dir/bin/$h"
    done
fi
# package TREE [VERSION]: debian/rules build and binary in TREE; the helpers'
# calls in $dir/log, the output in $dir/out.
package() {
    rm -f "$dir/log"
    cp "$source/debian/rules" "$source/debian/control" "$source/debian/clean" "$1/debian/"
    mkdir -p "$1/tools" && cp "$source/tools/package-version.sh" "$1/tools/"
    if command -v dh >/dev/null 2>&1; then
        targets="build binary"
    else
        targets="override_dh_auto_configure override_dh_gencontrol"
    fi
    (cd "$1" && for t in $targets; do
        env ${2:+NIVORA_PACKAGE_VERSION=$2} PATH="$dir/bin:$PATH" DH_LOG="$dir/log" make -s -f debian/rules $t || exit 1
    done) >"$dir/out" 2>&1
}
called() {
    grep -q "^$1 " "$dir/log" 2>/dev/null
}
cp -r "$dir/archive" "$dir/archive-named"
for tree in "$dir/archive" "$dir/shallow"; do
    package "$tree" && failed "debian/rules packages $tree without a version"
    ! called dh_auto_configure || failed "debian/rules configures $tree before it stops"
    ! called dh_gencontrol || failed "debian/rules made packages of $tree"
    grep -q 'NIVORA_PACKAGE_VERSION=' "$dir/out" || failed "debian/rules' stop in $tree names no way on: $(cat "$dir/out")"
    [ ! -e "$tree/debian/package-version" ] || failed "debian/rules' stop left a version in $tree"
done
# want TREE VERSION [NAMED]: debian/rules packages TREE as VERSION.
want() {
    package "$1" "${3:-}" || failed "debian/rules fails in $1: $(tail -n 5 "$dir/out")"
    called dh_auto_configure || failed "debian/rules does not configure $1"
    args=$(sed -n 's/^dh_gencontrol //p' "$dir/log" 2>/dev/null)
    [ "$args" = "-- -v$2" ] || failed "debian/rules runs dh_gencontrol '$args' in $1, not -- -v$2"
}
want "$repo" "$v4"
want "$dir/archive-named" 5.5.0.400+1+tar7 5.5.0.400+1+tar7
# dh_clean removes what debian/rules left (debian/clean).
grep -qx 'debian/package-version' "$source/debian/clean" || failed "debian/clean does not remove debian/package-version"

# This checkout's own packages, when it is one.
if [ -e "$source/.git" ] && [ "$(git -C "$source" rev-parse --is-shallow-repository 2>/dev/null)" = false ]; then
    v=$(sh "$source/tools/package-version.sh" "$source" 2>/dev/null)
    count=$(git -C "$source" rev-list --count HEAD)
    case "$v" in *"+git$count."*) ;; *) failed "this checkout's version $v does not count its $count commits" ;; esac
fi

[ "$fails" = 0 ] && echo "package-version: all cases pass"
exit $((fails != 0))
