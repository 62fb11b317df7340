#!/bin/sh
# Checks the packaging with Debian's and freedesktop's own tools.
# Quick (in the CTest suite):
#   check-package.sh desktop     desktop-file-validate on packaging/Sorvex.desktop
#   check-package.sh appstream   appstreamcli validate --no-net on the metainfo file
#   check-package.sh manpages    the manual pages format without a warning
#   check-package.sh udev        the udev rules: their syntax, the uaccess tag,
#                                the ids against what the driver opens
#   check-package.sh symbols BUILD
#                                debian/libnivora1.symbols names exactly the
#                                exports of BUILD/lib/libNivora.so
# Slow (a full package build each; not in the suite):
#   check-package.sh debs OUT [REV]
#       dpkg-buildpackage -b of a commit (HEAD; exported to OUT/src) into OUT, then every package: lintian
#       without errors and without the tags Debian's split avoids, no
#       RUNPATH, bind-now, no source path, the declared Installed-Size
#   check-package.sh lint OUT SRC   those checks alone, on the packages in OUT
#       built from the sources in SRC
#   check-package.sh repro OUT [REV]
#       two such builds of one commit, in different folders, give
#       byte-identical packages
#   check-package.sh chroot OUT  in a fresh Debian chroot (mmdebstrap), the
#       packages of OUT: libnivora-dev alone pulls no Qt package, a
#       pkg-config and a CMake consumer build and stream from the installed
#       simulator, Sorvex starts from its desktop entry under Xvfb, and a
#       purge leaves none of the packages' files
# Exit code 77: the tool is missing (CTest counts the check as skipped).
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
PKG="$SOURCE/packaging"

fail() {
    echo "check-package: $*" >&2
    exit 1
}
is_elf() {
    [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]
}
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 ||
            { echo "check-package: skipped: $tool is missing (tools/install-deps.sh installs it)"; exit 77; }
    done
}

desktop() {
    need desktop-file-validate
    # It prints hints and errors alike; any line is a finding.
    out=$(desktop-file-validate "$PKG/Sorvex.desktop" 2>&1) || { echo "$out"; fail "desktop-file-validate failed"; }
    [ -z "$out" ] || { echo "$out"; fail "desktop-file-validate reported findings"; }
    echo "check-package: desktop-file-validate: Sorvex.desktop passes"
}

appstream() {
    need appstreamcli
    for f in "$PKG"/*.metainfo.xml; do
        appstreamcli validate --no-net "$f" || fail "appstreamcli validate failed on $f"
        grep -q '<launchable type="desktop-id">Sorvex.desktop</launchable>' "$f" || fail "$f launches no Sorvex.desktop"
        grep -q '<screenshot type="default">' "$f" || fail "$f has no screenshot"
    done
}

manpages() {
    need man
    for page in "$PKG"/man/*.[0-9]; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { echo "$warnings"; fail "$(basename "$page") formats with warnings"; }
    done
    echo "check-package: the manual pages format without warnings"
}

# A udev rule line: comma-separated KEY OP "VALUE" assignments and matches.
udev_line_ok() {
    printf '%s\n' "$1" | awk '
        BEGIN { ok = 1 }
        {
            n = split($0, parts, /", */)
            for (i = 1; i <= n; i++) {
                p = parts[i]
                if (i < n) p = p "\""
                if (p !~ /^(ACTION|SUBSYSTEM|SUBSYSTEMS|KERNEL|DRIVER|ENV\{[A-Z_]+\}|ATTR\{[A-Za-z_]+\}|ATTRS\{[A-Za-z_]+\}|TAG|GOTO|LABEL|MODE|GROUP)(==|!=|\+=|=)"[^"]*"$/) ok = 0
            }
        }
        END { exit ok ? 0 : 1 }'
}

udev() {
    rules="$PKG/udev/60-nivora.rules"
    [ -f "$rules" ] || fail "no $rules"
    if command -v udevadm >/dev/null 2>&1 && udevadm verify --help >/dev/null 2>&1; then
        udevadm verify "$rules" || fail "udevadm verify rejects $rules"
    fi
    labels=$(sed -n 's/^LABEL="\([^"]*\)"$/\1/p' "$rules")
    grep -v '^[[:space:]]*\(#\|$\)' "$rules" | while IFS= read -r line; do
        udev_line_ok "$line" || fail "not a udev rule: $line"
        case "$line" in *'MODE="0666"'* | *'MODE="666"'*) fail "a device for every user: $line" ;; esac
        case "$line" in
        *idVendor*) case "$line" in *'TAG+="uaccess"'*) ;; *) fail "no uaccess tag: $line" ;; esac ;;
        esac
        goto=$(printf '%s\n' "$line" | sed -n 's/.*GOTO="\([^"]*\)".*/\1/p')
        [ -z "$goto" ] || printf '%s\n' "$labels" | grep -qx "$goto" || fail "GOTO to no label: $line"
    done
    # The FTDI search asks libftdi for vendor and product 0, which finds the
    # chips of libftdi's own table: exactly those have a rule.
    grep -q 'm_FindAll(m_ListContext, &list, 0, 0)' "$SOURCE/Driver/Nivora/Platform/PlatformFtdi.cpp" ||
        fail "the FTDI search no longer uses libftdi's table: list its ids in $rules"
    ids=$(sed -n 's/.*ATTR{idVendor}=="\([0-9a-f]\{4\}\)", ATTR{idProduct}=="\([0-9a-f]\{4\}\)".*/\1:\2/p' "$rules" | sort | tr '\n' ' ')
    [ "$ids" = "0403:6001 0403:6010 0403:6011 0403:6014 0403:6015 " ] || fail "rules for $ids, not libftdi's chips"
    # Ids fixed in the driver's code (a table, a constant) need their rule too.
    fixed=$(grep -rhoiE '(vendor|product)[a-z_]*(id)?[[:space:]]*[=,{][[:space:]]*0x[0-9a-f]{4}' "$SOURCE/Driver" || true)
    [ -z "$fixed" ] || fail "ids fixed in the driver without a rule: $fixed"
    # The others are the user's: the README shows the rule line to add.
    line=$(sed -n 's/^ *\(SUBSYSTEM=="usb", .*idVendor.*\)$/\1/p' "$SOURCE/README.md" | head -n 1)
    [ -n "$line" ] || fail "the README shows no rule line for the user's ids"
    udev_line_ok "$line" || fail "the README's rule line is no udev rule: $line"
    case "$line" in *'TAG+="uaccess"'*) ;; *) fail "the README's rule line has no uaccess tag" ;; esac
    grep -q 'udevadm control --reload' "$SOURCE/README.md" || fail "the README does not say udevadm control --reload"
    echo "check-package: $(basename "$rules"): FTDI ids $ids with uaccess; the README's line for the user's ids"
}

symbols() {
    lib="$1/lib/libNivora.so"
    need nm
    [ -f "$lib" ] || fail "no $lib"
    nm -D --defined-only "$lib" | awk '$2 == "T" { print $3 }' | LC_ALL=C sort >"${TMPDIR:-/tmp}/nivora-exports.$$"
    sed -n 's/^ \([^@]*\)@Base .*/\1/p' "$SOURCE/debian/libnivora1.symbols" | LC_ALL=C sort >"${TMPDIR:-/tmp}/nivora-symbols.$$"
    diff=$(diff "${TMPDIR:-/tmp}/nivora-symbols.$$" "${TMPDIR:-/tmp}/nivora-exports.$$" || true)
    count=$(wc -l <"${TMPDIR:-/tmp}/nivora-exports.$$")
    rm -f "${TMPDIR:-/tmp}/nivora-exports.$$" "${TMPDIR:-/tmp}/nivora-symbols.$$"
    [ -z "$diff" ] || { echo "$diff"; fail "debian/libnivora1.symbols (<) differs from the exports (>)"; }
    echo "check-package: debian/libnivora1.symbols names the $count exports"
}

# Lintian's tags for what Debian's split avoids; any one fails.
AVOIDED='package-name-doesnt-match-sonames|link-to-shared-library-in-wrong-package|maintscript-calls-ldconfig|pkg-config-unavailable-for-cross-compilation|hardening-no-fortify-functions|hardening-no-relro|binary-or-shlib-defines-rpath|custom-library-search-path'

debs() {
    need git dpkg-buildpackage dh lintian readelf
    mkdir -p "$1"
    OUT=$(cd "$1" && pwd)
    rev=$(git -C "$SOURCE" rev-parse --verify "${2:-HEAD}^{commit}")
    rm -rf "$OUT/src" "$OUT/x"
    rm -f "$OUT"/*.deb "$OUT"/*.ddeb "$OUT"/*.buildinfo "$OUT"/*.changes
    mkdir "$OUT/src"
    git -C "$SOURCE" archive "$rev" | tar -x -C "$OUT/src"
    echo "check-package: dpkg-buildpackage -b of $(git -C "$SOURCE" rev-parse --short "$rev") in $OUT/src"
    (cd "$OUT/src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-4} ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -uc -us) \
        >"$OUT/build.log" 2>&1 || { tail -n 60 "$OUT/build.log"; fail "dpkg-buildpackage failed"; }
    lint "$OUT" "$OUT/src"
}

# The packages of OUT, built from the sources in SRC.
lint() {
    need lintian readelf
    OUT=$(cd "$1" && pwd)
    src=$2
    rm -rf "$OUT/x"
    bad=""
    for deb in "$OUT"/*.deb; do
        name=$(dpkg-deb -f "$deb" Package)
        case "$name" in *-dbgsym) continue ;; esac
        set +e
        lintian --fail-on error -I --tag-display-limit 0 "$deb" >"$OUT/lintian-$name.txt" 2>&1
        rc=$?
        set -e
        [ $rc -eq 0 ] || bad="$bad $name:lintian-errors"
        ! grep -qE "$AVOIDED" "$OUT/lintian-$name.txt" || bad="$bad $name:$(grep -oE "$AVOIDED" "$OUT/lintian-$name.txt" | sort -u | tr '\n' ',')"
        mkdir -p "$OUT/x/$name"
        dpkg-deb -x "$deb" "$OUT/x/$name"
        elves=0
        for f in $(find "$OUT/x/$name" -type f); do
            is_elf "$f" || continue
            elves=$((elves + 1))
            ! readelf -d "$f" | grep -qE '\((RUNPATH|RPATH)\)' || bad="$bad ${f#"$OUT/x/"}:RUNPATH"
            readelf -d "$f" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' || bad="$bad ${f#"$OUT/x/"}:no-bind-now"
            ! grep -qaF "$src" "$f" || bad="$bad ${f#"$OUT/x/"}:source-path"
        done
        # dpkg's own count: each started KiB of a file or link, 1 KiB for a
        # folder; its control files add a few.
        actual=$(find "$OUT/x/$name" -printf '%s %y\n' |
            awk '{ s += ($2 == "d") ? 1 : int(($1 + 1023) / 1024) } END { print s + 0 }')
        declared=$(dpkg-deb -f "$deb" Installed-Size)
        [ $((declared - actual)) -le $((actual / 50 + 8)) ] && [ $((actual - declared)) -le $((actual / 50 + 8)) ] ||
            bad="$bad $name:Installed-Size-$declared-for-$actual"
        printf 'check-package: %-22s %5s KiB, %2s ELF files, lintian: %s\n' "$name" "$declared" "$elves" \
            "$(grep -cE '^[EW]:' "$OUT/lintian-$name.txt" || true) errors/warnings, $(grep -c '^I:' "$OUT/lintian-$name.txt" || true) notes"
    done
    grep -hv 'running with root\|tag-display-limit' "$OUT"/lintian-*.txt || true
    dpkg-deb -f "$OUT"/libnivora-dev_*.deb Depends | grep -qi qt && bad="$bad libnivora-dev:depends-on-Qt"
    dpkg-deb -I "$OUT"/libnivora1_*.deb symbols >/dev/null 2>&1 || bad="$bad libnivora1:no-symbols-file"
    [ -z "$bad" ] || fail "findings:$bad"
    echo "check-package: $(ls "$OUT"/*.deb | grep -vc dbgsym) packages; lintian: no error, none of the avoided tags; no RUNPATH, bind-now, no source path"
}

repro() {
    mkdir -p "$1"
    twice=$(cd "$1" && pwd)
    commit=$(git -C "$SOURCE" rev-parse --verify "${2:-HEAD}^{commit}")
    debs "$twice/a" "$commit"
    debs "$twice/b" "$commit"
    (cd "$twice/a" && sha256sum ./*.deb) >"$twice/a.sha256"
    (cd "$twice/b" && sha256sum ./*.deb) >"$twice/b.sha256"
    cat "$twice/a.sha256"
    diff "$twice/a.sha256" "$twice/b.sha256" || fail "the two builds differ"
    echo "check-package: two builds in different folders give byte-identical packages"
}

in_chroot() {
    need mmdebstrap unshare chroot
    OUT=$(cd "$1" && pwd)
    ls "$OUT"/libnivora1_*.deb >/dev/null 2>&1 || fail "no packages in $OUT (check-package.sh debs $OUT first)"
    ROOT="$OUT/chroot"
    ! grep -qF " $ROOT/" /proc/mounts || fail "$ROOT has mounts"
    rm -rf "$ROOT"
    # The chroot reaches the archive the way this machine's apt does.
    aptopts=""
    for f in /etc/apt/apt.conf.d/*; do
        [ -f "$f" ] && aptopts="$aptopts --aptopt=$f"
    done
    # shellcheck disable=SC2086
    mmdebstrap --variant=apt $aptopts bookworm "$ROOT" >"$OUT/mmdebstrap.log" 2>&1 ||
        { tail -n 30 "$OUT/mmdebstrap.log"; fail "mmdebstrap failed"; }
    mkdir -p "$ROOT/debs"
    for deb in "$OUT"/*.deb; do
        case "$deb" in *-dbgsym_*) ;; *) cp "$deb" "$ROOT/debs/" ;; esac
    done
    cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
    cp "$SOURCE/tools/check-package-chroot.sh" "$ROOT/debs/run.sh"
    unshare -m sh -c "mount --make-rprivate / && mount --rbind /dev '$ROOT/dev' && mount -t proc proc '$ROOT/proc' &&
        mount -t sysfs sys '$ROOT/sys' && mount -t tmpfs tmp '$ROOT/tmp' && chroot '$ROOT' sh /debs/run.sh" 2>&1 | tee "$OUT/chroot.log" || true
    # The mounts lived in the private namespace only; never remove through one.
    if [ "${KEEP:-0}" != 1 ] && ! grep -qF " $ROOT/" /proc/mounts; then
        rm -rf "$ROOT"
    fi
    grep -q '^chroot: purged, nothing left' "$OUT/chroot.log" || fail "the chroot checks failed"
}

case "${1:-}" in
desktop) desktop ;;
appstream) appstream ;;
manpages) manpages ;;
udev) udev ;;
symbols) symbols "$2" ;;
debs) debs "$2" "${3:-HEAD}" ;;
lint) lint "$2" "$3" ;;
repro) repro "$2" "${3:-HEAD}" ;;
chroot) in_chroot "$2" ;;
*) fail "usage: check-package.sh desktop|appstream|manpages|udev|symbols BUILD|debs OUT [REV]|lint OUT SRC|repro OUT [REV]|chroot OUT" ;;
esac
