#!/bin/sh
# check-install.sh stage beside a user's own install: the build's
# install_manifest.txt names that install (the README's uninstall reads it;
# after a sudo install it is root's), and the staged install leaves it as it
# was.
set -u
check=$1
build=$2
stage=$3
prefix=$4
libdir=$5
manifest="$build/install_manifest.txt"
# The manifest of an install of this build waits here meanwhile (put back
# first, should an earlier run have been stopped).
own="$stage.own-manifest"
[ ! -e "$own" ] || mv -f "$own" "$manifest" || exit 1
had=0
if [ -e "$manifest" ]; then
    mv -f "$manifest" "$own" || exit 1
    had=1
fi
restore() {
    rm -f "$manifest"
    [ $had = 0 ] || mv -f "$own" "$manifest" || return
    rm -rf "$stage" "$stage".*
}
trap restore EXIT
trap 'exit 1' HUP INT TERM

printf '%s\n' "/opt/nivora/$libdir/libNivora.so.1" "/opt/nivora/bin/Sorvex" >"$manifest"
cp "$manifest" "$stage.expected" || exit 1
sh "$check" stage "$build" "$stage" "$prefix" "$libdir" >"$stage.out" 2>&1
rc=$?
[ $rc != 77 ] || { cat "$stage.out"; exit 77; }
if [ $rc != 0 ]; then
    cat "$stage.out"
    echo "FAIL the staged install stops beside a user's install"
    exit 1
fi
if ! cmp -s "$stage.expected" "$manifest"; then
    echo "FAIL the staged install rewrote the build's install_manifest.txt; it holds:"
    head -n 5 "$manifest"
    exit 1
fi
echo "check-install stage: the user's install_manifest.txt is left as it was"
