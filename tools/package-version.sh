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
# A tree without .git takes the count from debian/git-version; with neither it
# falls back to debian/changelog's version alone and says so: that version
# sorts below every build from a checkout of the same entry.
set -eu

fail() {
    echo "package-version: $*" >&2
    exit 1
}

# The count and the commit: "2212 0593f1d8".
of_commit() {
    git -C "$1" rev-parse --verify -q "$2^{commit}" >/dev/null || fail "no commit $2 in $1"
    # A shallow clone counts only what it fetched.
    [ "$(git -C "$1" rev-parse --is-shallow-repository)" = false ] ||
        fail "$1 is a shallow clone: its commit count is not the history's (git fetch --unshallow)"
    count=$(git -C "$1" rev-list --count "$2") || fail "git rev-list failed in $1"
    commit=$(git -C "$1" rev-parse --verify "$2^{commit}") || fail "git rev-parse failed in $1"
    echo "$count $(printf '%s' "$commit" | cut -c1-8)"
}

if [ "${1:-}" = stamp ]; then
    [ $# = 3 ] && [ -d "$3/debian" ] || fail "usage: package-version.sh stamp REV TREE"
    of_commit "$(cd "$(dirname "$0")/.." && pwd)" "$2" >"$3/debian/git-version"
    exit 0
fi

tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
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
    echo "package-version: $tree has no .git and no debian/git-version: the packages carry debian/changelog's $base, which every build from a checkout of it upgrades (export with 'tools/package-version.sh stamp REV TREE' for the commit's version)" >&2
    echo "$base"
    exit 0
fi
count=${stamp%% *}
commit=${stamp#* }
case "$count" in '' | *[!0-9]*) fail "no commit count in '$stamp'" ;; esac
case "$commit" in ???????? ) ;; *) fail "no commit in '$stamp'" ;; esac
case "$commit" in *[!0-9a-f]*) fail "no commit in '$stamp'" ;; esac
echo "$base+git$count.$commit"
