#!/bin/sh
# Run inside a fresh Debian chroot by `check-package.sh chroot`, with the
# packages in /debs: installs them as a user would, builds and runs
# consumers, starts Sorvex from its desktop entry, purges, looks for leftovers.
# With a build tree ($1, below the folder $2 that is mounted at its own path):
# installs it into /usr/local beside the packages and uninstalls it as the
# README says, and every file of the packages stays as it was.
set -eu
BUILD=${1:-}
BOUND=${2:-}
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
cd /debs
fail() {
    echo "chroot: $*" >&2
    exit 1
}
installed() {
    dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort
}
apt_install() {
    apt-get install -y -q --no-install-recommends "$@" >>/debs/apt.log 2>&1 || { tail -n 30 /debs/apt.log; fail "apt-get install $* failed"; }
}
wait_line() {
    i=0
    while [ $i -lt 300 ]; do
        line=$(grep -m 1 "$2" "$1" 2>/dev/null || true)
        [ -z "$line" ] || { printf '%s\n' "$line"; return 0; }
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

apt-get update -q >/debs/apt.log 2>&1 || fail "apt-get update failed"
# The README's lines name the build's .changes with dpkg-parsechangelog,
# which the builder has (dpkg-dev, with dpkg-buildpackage).
apt_install dpkg-dev
installed >/tmp/before

# readme N APT-OPTION...: the README's Nth install line (/debs/install-lines,
# the first of which names the .changes), with the options for apt, run in
# /debs/src, a checkout's place, whose ../ holds the packages.
readme() {
    which=$1
    shift
    {
        # shellcheck disable=SC2016
        printf 'sudo() { p=$1; shift; "$p" %s "$@"; }\n' "$*"
        sed -n 1p /debs/install-lines
        sed -n "$((which + 1))p" /debs/install-lines
    } >/tmp/line.sh
    (cd /debs/src && sh -e /tmp/line.sh)
}
# line_of NAME: the number of the README's install line that names NAME.
line_of() {
    which=$(awk -v w="$1" 'NR > 1 { for (i = 1; i <= NF; i++) if ($i == w) { print NR - 1; exit } }' /debs/install-lines)
    [ -n "$which" ] || fail "no README install line names $1: $(cat /debs/install-lines)"
    echo "$which"
}
sorvex_line=$(line_of sorvex)
dev_line=$(line_of libnivora-dev)
simulators_line=$(line_of nivora-simulators)

# Another build's packages and .changes beside this one's, as builds of
# other commits and changelog entries leave them in ../: a higher version,
# which apt would take from a file it was given.
built=$(dpkg-deb -f ./sorvex_*.deb Version)
for deb in ./*.deb; do
    dpkg-deb -f "$deb" Package
done | LC_ALL=C sort -u >/tmp/ours
earlier=""
for deb in ./*.deb; do
    case "$deb" in *-dbgsym_*) continue ;; esac
    rm -rf /tmp/earlier
    dpkg-deb -R "$deb" /tmp/earlier
    sed -i "s/^Version: .*/Version: $built+earlier/" /tmp/earlier/DEBIAN/control
    file="$(dpkg-deb -f "$deb" Package)_$built+earlier_$(dpkg-deb -f "$deb" Architecture).deb"
    dpkg-deb -Zgzip -z1 --build /tmp/earlier "./$file" >/dev/null
    earlier="$earlier $file"
done
rm -rf /tmp/earlier
{
    printf 'Format: 1.8\nSource: nivora\nVersion: 0.9\nChecksums-Sha256:\n'
    for file in $earlier; do
        echo " $(sha256sum <"$file" | cut -d ' ' -f 1) $(wc -c <"$file") $file"
    done
} >"nivora_0.9_$(dpkg --print-architecture).changes"

# Each line first as apt would do it on a fresh system: its named packages
# and what they need, all of this build.
n=1
while [ $n -lt "$(wc -l </debs/install-lines)" ]; do
    readme $n -s >/tmp/line.sim 2>&1 || { cat /tmp/line.sh /tmp/line.sim; fail "the README's install line $n fails"; }
    stale=$(sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1 \2/p' /tmp/line.sim |
        awk -v v="$built" 'NR == FNR { ours[$1] = 1; next } ($1 in ours) && $2 != v' /tmp/ours - | tr '\n' ' ')
    [ -z "$stale" ] || fail "the README's install line $n, with another build beside, installs $stale, not $built"
    sed -n 's/^Inst \([^ ]*\) .*/\1/p' /tmp/line.sim | LC_ALL=C sort >"/tmp/line-$n.pkgs"
    for name in $(sed -n "$((n + 1))p" /debs/install-lines); do
        if grep -qx -- "$name" /tmp/ours && ! grep -qx -- "$name" "/tmp/line-$n.pkgs"; then
            fail "the README's install line $n does not install $name"
        fi
    done
    extra=$(grep -E -- '-dbgsym$' "/tmp/line-$n.pkgs" | tr '\n' ' ' || true)
    [ -z "$extra" ] || fail "the README's install line $n installs $extra"
    n=$((n + 1))
done
rm -f ./*+earlier_*.deb ./nivora_0.9_*.changes
taken=$(LC_ALL=C comm -12 /tmp/ours "/tmp/line-$sorvex_line.pkgs" | tr '\n' ' ')
echo "chroot: the README's Sorvex line installs $taken($built, not another build's beside it; and $(LC_ALL=C comm -13 /tmp/ours "/tmp/line-$sorvex_line.pkgs" | wc -l) packages of Debian's)"
extra=$(grep -E -- '-dev$' "/tmp/line-$sorvex_line.pkgs" | tr '\n' ' ' || true)
[ -z "$extra" ] || fail "the README's Sorvex line installs $extra"
# Sorvex and every library it runs on, which is each of ours but the -dev.
wanted=$(grep -E '^(sorvex|lib[a-z]+1)$' /tmp/ours | tr '\n' ' ')
[ "$taken" = "$wanted" ] || fail "the README's Sorvex line installs $taken, not $wanted"

# For real, as root: apt's answer and its recommends left out.
readme "$dev_line" -y -q --no-install-recommends >>/debs/apt.log 2>&1 ||
    { tail -n 30 /debs/apt.log; fail "the README's line for libnivora-dev failed"; }
installed >/tmp/with-dev
pulled=$(comm -13 /tmp/before /tmp/with-dev | tr '\n' ' ')
echo "chroot: libnivora1 and libnivora-dev pulled: $pulled"
! echo "$pulled" | grep -qi 'qt' || fail "libnivora-dev pulls Qt packages"

# Consumers: a compiler, pkg-config and CMake only.
apt_install gcc libc6-dev pkg-config cmake make
cat >/tmp/probe.c <<'PROBE'
#include <nivora/Nivora.h>
int main(void) { return 0; }
PROBE
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror -o /tmp/probe /tmp/probe.c $(pkg-config --cflags --libs nivora) || fail "<nivora/Nivora.h> does not build"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -pedantic -o /tmp/with-pkg-config /usr/share/doc/libnivora-dev/examples/stream_generic.c \
    $(pkg-config --cflags --libs nivora) || fail "the example does not build with pkg-config"
cmake -S /usr/share/doc/libnivora-dev/examples -B /tmp/with-cmake >/tmp/cmake.log 2>&1 &&
    cmake --build /tmp/with-cmake >>/tmp/cmake.log 2>&1 || { cat /tmp/cmake.log; fail "the example does not build with find_package(Nivora)"; }
echo "chroot: the example builds with pkg-config and with its CMake project"

readme "$simulators_line" -y -q --no-install-recommends >>/debs/apt.log 2>&1 ||
    { tail -n 30 /debs/apt.log; fail "the README's line for nivora-simulators failed"; }
for program in /tmp/with-pkg-config /tmp/with-cmake/stream_generic; do
    nivora-generic-sim --values 4 --rate 1000 >/tmp/port 2>/tmp/sim.err &
    sim=$!
    port=$(wait_line /tmp/port '^/') || fail "the installed generic simulator printed no port"
    "$program" "$port" 2 4 >/tmp/stream.out 2>&1 || { cat /tmp/stream.out; fail "$program failed"; }
    kill $sim
    wait $sim 2>/dev/null || true
    grep -q '^frame 0:' /tmp/stream.out || { cat /tmp/stream.out; fail "$program printed no values"; }
done
echo "chroot: the installed example streams from the installed simulator"

# The README's line for the program.
readme "$sorvex_line" -y -q --no-install-recommends >>/debs/apt.log 2>&1 ||
    { tail -n 30 /debs/apt.log; fail "the README's Sorvex line failed"; }
apt_install xvfb xauth xdotool
command=$(sed -n 's/^Exec=//p' /usr/share/applications/Sorvex.desktop)
[ -n "$command" ] || fail "the desktop entry has no Exec line"
mkdir -p /tmp/home
HOME=/tmp/home timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" sh -c "
    $command >/tmp/sorvex.log 2>&1 &
    pid=\$!
    i=0
    while [ \$i -lt 200 ]; do
        if xdotool search --onlyvisible --name Sorvex >/dev/null 2>&1; then
            kill \$pid
            exit 0
        fi
        kill -0 \$pid 2>/dev/null || exit 1
        sleep 0.5
        i=\$((i + 1))
    done
    kill \$pid
    exit 1" || { cat /tmp/sorvex.log; fail "Sorvex started from its desktop entry showed no window"; }
echo "chroot: '$command' from Sorvex.desktop shows its window under Xvfb"

# The -dbgsym packages were never installed (and apt knows none to purge).
ours=""
for deb in ./*.deb; do
    case "$deb" in *-dbgsym_*) continue ;; esac
    ours="$ours $(dpkg-deb -f "$deb" Package)"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\.||' >>/tmp/our-files
done

# Each file and link of the installed packages with its content or target.
package_files() {
    # shellcheck disable=SC2046,SC2086
    dpkg-query -L $(dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' $ours 2>/dev/null | awk '$1 == "ii" { print $2 }') |
        LC_ALL=C sort -u | while IFS= read -r f; do
        if [ -L "$f" ]; then
            printf '%s -> %s\n' "$f" "$(readlink "$f")"
        elif [ -f "$f" ]; then
            printf '%s %s\n' "$f" "$(sha256sum <"$f" | cut -d ' ' -f 1)"
        elif [ ! -d "$f" ]; then
            printf '%s missing\n' "$f"
        fi
    done
}
# Every path outside /usr/local (and the check's own folders).
system_paths() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /debs -o -path /usr/local \
        ${BOUND:+-o -path "$BOUND"} \) -prune -o ! -type d -print | LC_ALL=C sort
}
if [ -n "$BUILD" ]; then
    package_files >/tmp/package-files.before
    system_paths >/tmp/system.before
    find /usr/local -type d | LC_ALL=C sort >/tmp/local-dirs.before
    # The system's own (the /usr/local/man link).
    find /usr/local ! -type d | LC_ALL=C sort >/tmp/local-files.before
    # The README's install and uninstall, as root.
    cmake --install "$BUILD" --prefix /usr/local >/tmp/local-install.log 2>&1 || { tail -n 30 /tmp/local-install.log; fail "cmake --install to /usr/local failed"; }
    chown --reference="$BUILD" "$BUILD/install_manifest.txt"
    ldconfig
    package_files >/tmp/package-files.installed
    diff /tmp/package-files.before /tmp/package-files.installed || fail "the install to /usr/local changed the packages' files"
    system_paths >/tmp/system.installed
    diff /tmp/system.before /tmp/system.installed || fail "the install to /usr/local wrote outside /usr/local"
    [ -L /usr/local/lib/x86_64-linux-gnu/qt5/plugins/designer/libKestrine.so ] ||
        fail "no designer plug-in link below /usr/local"
    echo "chroot: cmake --install to /usr/local beside the packages: $(wc -l <"$BUILD/install_manifest.txt") files, all below /usr/local; the packages' files unchanged"
    # The build's owner stages from it afterwards, as the README says.
    owner=$(stat -c %u:%g "$BUILD")
    if [ "${owner%:*}" != 0 ]; then
        cp "$BUILD/install_manifest.txt" /tmp/local-manifest
        setpriv --reuid="${owner%:*}" --regid="${owner#*:}" --clear-groups env HOME=/tmp DESTDIR=/tmp/owner-stage \
            cmake --install "$BUILD" --prefix /usr/local >/tmp/owner-stage.log 2>&1 ||
            { tail -n 30 /tmp/owner-stage.log; fail "the build's owner (uid ${owner%:*}) cannot stage after the install as root"; }
        rm -rf /tmp/owner-stage
        cmp -s /tmp/local-manifest "$BUILD/install_manifest.txt" || fail "the staged install listed other files"
        echo "chroot: after the install as root, the build's owner (uid ${owner%:*}) stages from it"
    fi
    xargs rm <"$BUILD/install_manifest.txt"
    ldconfig
    package_files >/tmp/package-files.uninstalled
    diff /tmp/package-files.before /tmp/package-files.uninstalled || fail "the uninstall from /usr/local changed the packages' files"
    left=$(find /usr/local ! -type d | LC_ALL=C sort | LC_ALL=C comm -13 /tmp/local-files.before -)
    [ -z "$left" ] || fail "left in /usr/local after the uninstall: $left"
    # The folders the install made are empty now.
    find /usr/local -type d | LC_ALL=C sort >/tmp/local-dirs.after
    LC_ALL=C comm -13 /tmp/local-dirs.before /tmp/local-dirs.after | LC_ALL=C sort -r >/tmp/local-dirs.new
    xargs -r rmdir </tmp/local-dirs.new
    echo "chroot: the README's uninstall removed the install from /usr/local (and $(wc -l </tmp/local-dirs.new) emptied folders); the packages' files unchanged"
fi
# shellcheck disable=SC2086
apt-get purge -y -q --autoremove $ours >>/debs/apt.log 2>&1 || { tail -n 30 /debs/apt.log; fail "apt-get purge failed"; }
left=""
while IFS= read -r f; do
    [ ! -e "$f" ] && [ ! -L "$f" ] || left="$left $f"
done </tmp/our-files
[ -z "$left" ] || fail "left after the purge:$left"
strays=$(find / -xdev \( -path /proc -o -path /debs -o -path /tmp -o -path /sys -o -path /dev ${BOUND:+-o -path "$BOUND"} \) -prune -o \
    \( -iname '*nivora*' -o -iname '*sorvex*' \) -print)
[ -z "$strays" ] || fail "left after the purge: $strays"
echo "chroot: purged, nothing left"
