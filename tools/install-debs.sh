#!/bin/sh
# Installs packages the last `dpkg-buildpackage` run made: the files its
# .changes lists, checked against its checksums, never an older build's
# package that lies beside them (NAME_*.deb matches every build's).
#   sudo tools/install-debs.sh [APT-OPTION...] PACKAGE...
#   tools/install-debs.sh -s PACKAGE...         apt's simulation, no root needed
#   tools/install-debs.sh --print PACKAGE...    the files, one a line
# The packages are in the checkout's parent folder (DEBS=FOLDER for another);
# with the .changes of several builds there, CHANGES=FILE names the one.
set -eu

fail() {
    echo "install-debs: $*" >&2
    exit 1
}

DEBS=${DEBS:-$(cd "$(dirname "$0")/../.." && pwd)}
[ -d "$DEBS" ] || fail "no folder $DEBS"
DEBS=$(cd "$DEBS" && pwd)

print=0
options=""
while [ $# -gt 0 ]; do
    case "$1" in
    --print) print=1 ;;
    --) shift && break ;;
    -*) options="$options $1" ;;
    *) break ;;
    esac
    shift
done
[ $# -gt 0 ] || fail "usage: install-debs.sh [--print | APT-OPTION...] PACKAGE..."

if [ -z "${CHANGES:-}" ]; then
    found=$(find "$DEBS" -maxdepth 1 -name 'nivora_*.changes' | LC_ALL=C sort)
    [ -n "$found" ] || fail "no nivora_*.changes in $DEBS: build first (dpkg-buildpackage -b -uc -us in the checkout)"
    if [ "$(printf '%s\n' "$found" | wc -l)" -gt 1 ]; then
        # shellcheck disable=SC2012,SC2086
        newest=$(ls -t $found | head -n 1)
        # shellcheck disable=SC2086
        fail "the .changes of several builds in $DEBS:" $found "- name the one to install from, e.g. sudo CHANGES=$newest $0 $* (the newest by time), or remove the older builds' files"
    fi
    CHANGES=$found
fi
[ -f "$CHANGES" ] || fail "no $CHANGES"

# "SHA256 FILE" for each .deb the build made.
listed=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.deb$/ { print $1, $3 }' "$CHANGES")
[ -n "$listed" ] || fail "$CHANGES lists no .deb"

files=""
for name in "$@"; do
    case "$name" in *[!a-z0-9.+-]* | "") fail "'$name' is no package name" ;; esac
    entry=$(printf '%s\n' "$listed" | awk -v n="$name" 'index($2, n "_") == 1')
    [ -n "$entry" ] || fail "the build of $CHANGES made no package $name"
    [ "$(printf '%s\n' "$entry" | wc -l)" = 1 ] || fail "$CHANGES lists several packages $name: $entry"
    sum=${entry%% *}
    deb="$DEBS/${entry#* }"
    [ -f "$deb" ] || fail "$deb, which $CHANGES lists, is gone"
    # The same version from another build (another commit) overwrote it.
    [ "$(sha256sum <"$deb" | cut -d ' ' -f 1)" = "$sum" ] ||
        fail "$deb is not the file $CHANGES lists (another build wrote it since): build again"
    files="$files $deb"
    others=$(find "$DEBS" -maxdepth 1 -name "${name}_*.deb" ! -name "${entry#* }" | LC_ALL=C sort | tr '\n' ' ')
    [ -z "$others" ] || echo "install-debs: not taking another build's $others" >&2
done

if [ "$print" = 1 ]; then
    # shellcheck disable=SC2086
    printf '%s\n' $files
    exit 0
fi
# shellcheck disable=SC2086
exec apt install $options $files
