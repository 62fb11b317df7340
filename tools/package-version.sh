#!/bin/sh
# Prints the version the Debian packages of a source tree carry:
# debian/changelog's, then "+git", the count of the commits the commit holds
# in its history and its first 8 hex digits (5.5.0.400+1+git2212.0593f1d8).
# A commit counts more than each of its ancestors (a merge counts its side
# branch too), so a later build is newer to apt without a changelog entry;
# one commit always gives the same version, so builds stay reproducible.
#   package-version.sh [TREE]          the version of TREE (default: this checkout)
#   package-version.sh stamp REV TREE  writes TREE/debian/git-version for an
#                                      export of REV without .git (git archive)
# A tree without .git takes the count from debian/git-version. A tree that
# gives no count (a shallow clone, an archive without the stamp) stops: its
# packages would take a version that older builds already carry. The
# builder may name the version instead: NIVORA_PACKAGE_VERSION=VERSION,
# which then holds for any tree.
set -eu

fail() {
    echo "package-version: $*" >&2
    exit 1
}

# The way on for a tree that gives no version of its own.
way_on="name the version (NIVORA_PACKAGE_VERSION=VERSION dpkg-buildpackage -b -uc -us) or export the commit with 'tools/package-version.sh stamp REV TREE' from a full checkout"

# The count and the commit: "2212 0593f1d8".
of_commit() {
    git -C "$1" rev-parse --verify -q "$2^{commit}" >/dev/null || fail "no commit $2 in $1"
    # A shallow clone counts only what it fetched.
    [ "$(git -C "$1" rev-parse --is-shallow-repository)" = false ] ||
        fail "$1 is a shallow clone: its commit count is not the history's; git fetch --unshallow, or $way_on"
    count=$(git -C "$1" rev-list --count "$2") || fail "git rev-list failed in $1"
    commit=$(git -C "$1" rev-parse --verify "$2^{commit}") || fail "git rev-parse failed in $1"
    echo "$count $(printf '%s' "$commit" | cut -c1-8)"
}

if [ "${1:-}" = stamp ]; then
    [ $# = 3 ] && [ -d "$3/debian" ] || fail "usage: package-version.sh stamp REV TREE"
    # Written only whole: a failed count leaves no stamp behind.
    stamp=$(of_commit "$(cd "$(dirname "$0")/.." && pwd)" "$2")
    echo "$stamp" >"$3/debian/git-version"
    exit 0
fi

tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)

if [ -n "${NIVORA_PACKAGE_VERSION:-}" ]; then
    named=$NIVORA_PACKAGE_VERSION
    case "$named" in
    *[!A-Za-z0-9.+~:-]* | [!0-9]*) fail "NIVORA_PACKAGE_VERSION='$named' is no Debian version (digits first, then letters, digits and . + ~ : -)" ;;
    esac
    if command -v dpkg >/dev/null 2>&1; then
        dpkg --validate-version "$named" 2>/dev/null || fail "NIVORA_PACKAGE_VERSION='$named' is no Debian version: $(dpkg --validate-version "$named" 2>&1)"
    fi
    echo "package-version: the packages carry the named version $named (NIVORA_PACKAGE_VERSION)" >&2
    echo "$named"
    exit 0
fi

changelog="$tree/debian/changelog"
[ -f "$changelog" ] || fail "no $changelog"
base=$(sed -n '1s/^[a-z0-9][a-z0-9.+-]* (\([^)]*\)).*/\1/p' "$changelog")
[ -n "$base" ] || fail "the first line of $changelog names no version"

if [ -e "$tree/.git" ]; then
    # A checkout whose history cannot be read stops here: its packages would
    # otherwise take an older build's version.
    command -v git >/dev/null 2>&1 || fail "$tree is a git checkout, but git is missing"
    git -C "$tree" rev-parse --git-dir >/dev/null || fail "git cannot read $tree (its owner? git config safe.directory)"
    stamp=$(of_commit "$tree" HEAD)
    # Uncommitted changes build under their commit's version.
    git -C "$tree" diff --quiet HEAD -- 2>/dev/null ||
        echo "package-version: $tree has uncommitted changes: the packages take the version of HEAD; commit them for a version of their own" >&2
elif [ -f "$tree/debian/git-version" ]; then
    stamp=$(cat "$tree/debian/git-version")
else
    # debian/changelog's version alone is every archive's and every old
    # build's: packages that differ under it, and below a checkout's.
    fail "$tree has no .git and no debian/git-version, so no commit to take the version from; $way_on"
fi
count=${stamp%% *}
commit=${stamp#* }
case "$count" in '' | *[!0-9]*) fail "no commit count in '$stamp'" ;; esac
case "$commit" in ???????? ) ;; *) fail "no commit in '$stamp'" ;; esac
case "$commit" in *[!0-9a-f]*) fail "no commit in '$stamp'" ;; esac
echo "$base+git$count.$commit"
