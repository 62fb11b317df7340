#!/bin/sh
# Run inside a fresh Debian chroot by `check-package.sh upgrade`: /debs is a
# local repository holding the old single package nivora (version $1, in
# /debs/old) and the split packages. A user of the old package upgrades with
# `apt full-upgrade`, another installs libnivora-dev over it: both end with
# the new packages, Sorvex and the simulators included, and nothing of the
# old one.
# With $1 = last (`check-package.sh upgrade-last`): /debs/last holds the
# packages of an earlier build, all installed from the repository first;
# then the repository gets this build's beside them, and `apt upgrade`
# brings every package to this build's version and files.
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
OLD_VERSION=$1
cd /debs
fail() {
    echo "upgrade: $*" >&2
    exit 1
}
apt_get() {
    echo "+ apt-get $*" >>/debs/apt.log
    apt-get -y -q "$@" >>/debs/apt.log 2>&1 || { tail -n 40 /debs/apt.log; fail "apt-get $* failed"; }
}
version_of() {
    dpkg-query -W -f '${db:Status-Abbrev} ${Version}\n' "$1" 2>/dev/null | awk '$1 == "ii" { print $2 }'
}

echo 'deb [trusted=yes] file:/debs ./' >/etc/apt/sources.list.d/nivora-local.list

if [ "$OLD_VERSION" = last ]; then
    # The repository as the earlier build left it.
    cp Packages.last Packages
    apt_get update
    names=""
    for deb in last/*.deb; do
        names="$names $(dpkg-deb -f "$deb" Package)"
    done
    # shellcheck disable=SC2086
    apt_get install $names
    # A user's routine upgrade, once this build's packages are there too.
    cp Packages.all Packages
    apt_get update
    apt_get upgrade
    bad=""
    changed=""
    for deb in ./*.deb; do
        name=$(dpkg-deb -f "$deb" Package)
        version=$(dpkg-deb -f "$deb" Version)
        now=$(version_of "$name")
        [ "$now" = "$version" ] || { bad="$bad $name:${now:-not-installed}-not-$version"; continue; }
        # Its files are this build's, not an earlier one's under the same version.
        dpkg-deb -I "$deb" md5sums >/tmp/md5sums
        (cd / && md5sum -c --quiet /tmp/md5sums) >/tmp/md5sums.out 2>&1 ||
            bad="$bad $name:files-$(grep -c FAILED /tmp/md5sums.out || true)-of-an-earlier-build"
        for old in last/"${name}"_*.deb; do
            [ -f "$old" ] || continue
            [ "$(dpkg-deb -f "$old" Version)" = "$version" ] || changed="$changed $name"
        done
    done
    [ -z "$bad" ] || fail "after apt upgrade:$bad"
    audit=$(dpkg --audit)
    [ -z "$audit" ] || fail "dpkg --audit: $audit"
    echo "upgrade: apt upgrade took every package to this build's version and files; newer than the earlier build's:$changed"
    exit 0
fi

apt_get update
NEW_VERSION=$(dpkg-deb -f ./nivora_*_all.deb Version)
NEW=""
for deb in ./*.deb; do
    NEW="$NEW $(dpkg-deb -f "$deb" Package)"
done
dpkg-deb -c old/*.deb | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\.||' | LC_ALL=C sort >/tmp/old-files

install_old() {
    apt_get install "nivora=$OLD_VERSION"
    [ "$(version_of nivora)" = "$OLD_VERSION" ] || fail "nivora $OLD_VERSION did not install"
    [ -x /usr/bin/Sorvex ] || fail "the old nivora has no /usr/bin/Sorvex"
}

# The new packages in place of the old one; no file of the old one that no
# new package owns.
check_new() {
    for p in $NEW; do
        v=$(version_of "$p")
        case "$p" in
        libnivora-dev | sorvex | nivora-simulators | nivora | libnivora1 | lib*1)
            [ "$v" = "$NEW_VERSION" ] || fail "$1: $p is '${v:-not installed}', not $NEW_VERSION"
            ;;
        esac
    done
    old=$(dpkg-query -W -f '${db:Status-Abbrev} ${Package} ${Version}\n' | awk -v v="$OLD_VERSION" '$1 != "un" && $3 == v')
    [ -z "$old" ] || fail "$1: left at the old version: $old"
    left=""
    while IFS= read -r f; do
        [ -e "$f" ] || [ -L "$f" ] || continue
        dpkg-query -S "$f" >/dev/null 2>&1 || left="$left $f"
    done </tmp/old-files
    [ -z "$left" ] || fail "$1: files of the old package that no package owns:$left"
    audit=$(dpkg --audit)
    [ -z "$audit" ] || fail "$1: dpkg --audit: $audit"
    for program in /usr/bin/Sorvex /usr/bin/nivora-generic-sim; do
        missing=$(ldd "$program" | grep 'not found' || true)
        [ -z "$missing" ] || fail "$1: $program misses $missing"
    done
    echo "upgrade: $1: nivora $OLD_VERSION became$(for p in $NEW; do [ -n "$(version_of "$p")" ] && printf ' %s' "$p"; done) ($NEW_VERSION)"
}

install_old
apt_get full-upgrade
check_new "apt full-upgrade"

# shellcheck disable=SC2086
apt_get purge --autoremove $NEW
[ -z "$(version_of nivora)" ] || fail "nivora still installed after the purge"
install_old
apt_get install libnivora-dev
check_new "apt install libnivora-dev"
echo "upgrade: nothing of the old package left"
