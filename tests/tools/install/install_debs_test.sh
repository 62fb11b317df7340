#!/bin/sh
# tools/install-debs.sh, the README's install lines, in a folder where two
# builds left their packages: it takes the files the last build's .changes
# lists and says which others lie there, and stops, saying why, when it
# cannot tell the last build's files.
set -u
tool=$1
command -v dpkg-deb >/dev/null 2>&1 || { echo "skipped: no dpkg-deb"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
debs="$dir/debs"
mkdir -p "$debs"
fails=0
failed() {
    echo "FAIL $*"
    cat "$dir/out" "$dir/err" 2>/dev/null
    fails=$((fails + 1))
}

# build VERSION TEXT PACKAGE...: a build's packages (each holding TEXT) and
# its .changes, as dpkg-buildpackage -b leaves them in the parent folder;
# the .changes is named by the changelog's version, the same for both builds.
build() {
    version=$1
    text=$2
    shift 2
    {
        echo "Format: 1.8"
        echo "Source: nivora"
        echo "Version: 5.5.0.400+1"
        echo "Checksums-Sha256:"
    } >"$dir/changes"
    for name in "$@"; do
        root="$dir/root"
        rm -rf "$root"
        mkdir -p "$root/DEBIAN" "$root/usr/share/demo"
        echo "$text" >"$root/usr/share/demo/$name.txt"
        printf 'Package: %s\nVersion: %s\nArchitecture: all\nMaintainer: Demo <demo@example.com>\nDescription: demo\n' \
            "$name" "$version" >"$root/DEBIAN/control"
        file="${name}_${version}_all.deb"
        dpkg-deb --root-owner-group -Zgzip --build "$root" "$debs/$file" >/dev/null || exit 1
        echo " $(sha256sum <"$debs/$file" | cut -d ' ' -f 1) $(wc -c <"$debs/$file") $file" >>"$dir/changes"
    done
    echo " 0000 10 nivora_5.5.0.400+1_all.buildinfo" >>"$dir/changes"
    mv "$dir/changes" "$debs/nivora_5.5.0.400+1_all.changes"
}
run() {
    DEBS=$debs sh "$tool" "$@" >"$dir/out" 2>"$dir/err"
}

# The earlier build's file names sort after the last one's (_1.0+1_ after
# _1.0+1+git…_), so NAME_*.deb took them.
build 5.5.0.400+1 earlier demo-lib demo-dev demo-dev-dbgsym
build 5.5.0.400+1+git2212.0593f1d8 last demo-lib demo-dev demo-dev-dbgsym
run --print demo-lib demo-dev || failed "the last build's files: exit $?"
[ "$(cat "$dir/out")" = "$debs/demo-lib_5.5.0.400+1+git2212.0593f1d8_all.deb
$debs/demo-dev_5.5.0.400+1+git2212.0593f1d8_all.deb" ] || failed "not the last build's files"
grep -q "not taking another build's $debs/demo-dev_5.5.0.400+1_all.deb" "$dir/err" ||
    failed "the earlier build's demo-dev is not named"
grep -q 'dbgsym' "$dir/err" && failed "demo-dev-dbgsym counted as a build of demo-dev"

# apt's own simulation takes them (without root).
if command -v apt >/dev/null 2>&1; then
    if run -s demo-lib; then
        grep -q '^Inst demo-lib (5.5.0.400+1+git2212.0593f1d8 ' "$dir/out" || failed "apt's simulation installs another demo-lib"
    else
        failed "apt install -s of the last build's file: exit $?"
    fi
fi

# Cases where it stops: the message (a grep -E pattern), case, then the arguments.
stops() {
    pattern=$1
    name=$2
    shift 2
    run --print "$@"
    rc=$?
    if [ "$rc" = 0 ] || ! grep -qE "$pattern" "$dir/err" || [ -s "$dir/out" ]; then
        failed "$name: exit $rc, expected a stop saying '$pattern'"
    fi
}
stops "made no package demo-tool" "a package the last build did not make" demo-lib demo-tool
stops "is no package name" "a pattern for a name" 'demo-*'

# The same version rebuilt from other sources overwrote a file only.
cp "$debs/nivora_5.5.0.400+1_all.changes" "$dir/kept.changes"
build 5.5.0.400+1+git2212.0593f1d8 other demo-lib
cp "$dir/kept.changes" "$debs/nivora_5.5.0.400+1_all.changes"
stops "demo-lib_5.5.0.400\+1\+git2212.0593f1d8_all.deb is not the file" "a file another build overwrote" demo-lib

rm -f "$debs/demo-dev_5.5.0.400+1+git2212.0593f1d8_all.deb"
stops "is gone" "a listed file removed" demo-dev

# Builds of two changelog entries leave two .changes; CHANGES names one.
build 5.5.0.400+1+git2212.0593f1d8 last demo-lib demo-dev
cp "$debs/nivora_5.5.0.400+1_all.changes" "$debs/nivora_5.5.0.400_all.changes"
stops "the \.changes of several builds .*CHANGES=" "two .changes" demo-lib
CHANGES="$debs/nivora_5.5.0.400+1_all.changes" run --print demo-lib &&
    [ "$(cat "$dir/out")" = "$debs/demo-lib_5.5.0.400+1+git2212.0593f1d8_all.deb" ] || failed "CHANGES= does not choose"

rm -f "$debs"/*.changes
stops "no nivora_\*\.changes in .*build first" "no build's .changes" demo-lib

[ "$fails" = 0 ] && echo "install-debs: all cases pass"
exit $((fails != 0))
