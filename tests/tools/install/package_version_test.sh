#!/bin/sh
# The version the packages carry comes from the commit: in a small git
# history with this checkout's debian/rules and tools/package-version.sh,
# each commit gives a version dpkg orders above its ancestors' (a merge above
# its side branch too), one commit always the same, an export with its stamp the
# checkout's, and debian/rules hands it to dh_gencontrol.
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

# An export without .git: with the stamp as the checkout, without it
# debian/changelog's own version, below the checkout's, and told.
mkdir -p "$dir/export"
git -C "$repo" archive HEAD | tar -x -C "$dir/export"
v=$(version "$dir/export")
[ "$v" = 5.5.0.400+2 ] || failed "an export without a stamp gives '$v', not debian/changelog's 5.5.0.400+2"
grep -q 'no .git and no debian/git-version' "$dir/stderr" || failed "an export without a stamp does not say so"
(cd "$repo" && sh tools/package-version.sh stamp HEAD "$dir/export") || failed "no stamp for the export"
[ "$(version "$dir/export")" = "$v4" ] || failed "the stamped export gives $(version "$dir/export"), the checkout $v4"
echo "12x 0593f1d8" >"$dir/export/debian/git-version"
version "$dir/export" >/dev/null && failed "a damaged stamp gives a version"

# A shallow clone counts what it fetched only: it stops.
git clone -q --depth 1 "file://$repo" "$dir/shallow" 2>/dev/null || { echo "git clone failed"; exit 1; }
version "$dir/shallow" >/dev/null && failed "a shallow clone gives a version"
grep -q shallow "$dir/stderr" || failed "a shallow clone's stop does not say why"

# debian/rules stamps every package with it, and stops when there is none.
cat >"$dir/bin/dh_gencontrol" <<'EOF'
#!/bin/sh
echo "$*" >"$DH_ARGS"
EOF
chmod +x "$dir/bin/dh_gencontrol"
(cd "$repo" && PATH="$dir/bin:$PATH" DH_ARGS="$dir/args" make -s -f debian/rules override_dh_gencontrol) >/dev/null 2>&1 ||
    failed "debian/rules override_dh_gencontrol failed"
[ "$(cat "$dir/args" 2>/dev/null)" = "-- -v$v4" ] || failed "debian/rules runs dh_gencontrol $(cat "$dir/args" 2>/dev/null), not -- -v$v4"
rm -f "$dir/args"
(cd "$dir/shallow" && cp "$repo/debian/rules" debian/ && PATH="$dir/bin:$PATH" DH_ARGS="$dir/args" \
    make -s -f debian/rules override_dh_gencontrol) >/dev/null 2>&1 && failed "debian/rules builds without a version"
[ ! -f "$dir/args" ] || failed "debian/rules ran dh_gencontrol without a version: $(cat "$dir/args")"

# This checkout's own packages, when it is one.
if [ -e "$source/.git" ] && [ "$(git -C "$source" rev-parse --is-shallow-repository 2>/dev/null)" = false ]; then
    v=$(sh "$source/tools/package-version.sh" "$source" 2>/dev/null)
    count=$(git -C "$source" rev-list --count HEAD)
    case "$v" in *"+git$count."*) ;; *) failed "this checkout's version $v does not count its $count commits" ;; esac
fi

[ "$fails" = 0 ] && echo "package-version: all cases pass"
exit $((fails != 0))
