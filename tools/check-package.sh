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
#   check-package.sh install-lines
#                                the README's install lines after the build,
#                                one command a line (continued lines joined,
#                                comments dropped); the first names the
#                                .changes, each other one installs
# Slow (a full package build each; not in the suite):
#   check-package.sh debs OUT [REV]
#       dpkg-buildpackage -b of a commit (HEAD; exported to OUT/src) into
#       OUT and its source package, then lint (and versions OUT LAST, with
#       LAST set)
#   check-package.sh lint OUT SRC   on the packages in OUT built from the
#       sources in SRC, and the source package there: lintian without errors,
#       warnings or the tags Debian's split avoids, no RUNPATH, bind-now, no
#       source path, the declared Installed-Size, full debug information
#   check-package.sh repro OUT [REV]
#       a commit built as a rebuilder would, in a fresh Debian 12 chroot
#       with only the Build-Depends (OUT/chroot), and again here with
#       debs (OUT/here): every .deb byte-identical. The chroot's packages
#       get this machine's versions first, as a rebuilder installs those of
#       the .buildinfo (MATCH=0: the archive's, which may have moved on)
#   check-package.sh chroot OUT [BUILD]  in a fresh Debian chroot
#       (mmdebstrap), the packages of OUT (-dbgsym ones included): the
#       README's install lines, with other builds' packages and .changes
#       beside, take this build's named packages (Sorvex's: its libraries,
#       no -dbgsym or -dev package), libnivora-dev alone pulls no Qt
#       package, a pkg-config and a CMake consumer build and stream from the
#       installed simulator, Sorvex starts from its desktop entry under Xvfb,
#       and a purge leaves none of the packages' files. With BUILD (a build
#       tree of this checkout): its install into /usr/local beside the
#       packages, and the README's uninstall, leave the packages' files as
#       they were (rewrites BUILD/install_manifest.txt, given back to the
#       build's owner as the README does)
#   check-package.sh versions OUT LAST  the packages of OUT against those
#       last shipped (the .deb files in LAST or below it, as in a
#       repository's pool/; the newest of a package's versions there): a
#       package whose contents (files, links, control files) differ from its
#       last one has a version dpkg orders above it, so that apt offers the
#       upgrade; none goes back. Fails on a package dpkg-deb cannot read
#       (naming it), on an OUT or LAST without packages, and on a LAST that
#       holds none of OUT's
#   check-package.sh upgrade OUT OLD  in a fresh Debian chroot, a local
#       repository with the old single package OLD (nivora 1.0.0) and the
#       packages of OUT: apt full-upgrade from OLD, and apt install
#       libnivora-dev over it, end with the new packages and nothing of OLD
#   check-package.sh upgrade-last OUT LAST  versions OUT LAST, then in a
#       fresh Debian chroot a local repository with the packages of LAST (an
#       earlier build), all installed, then OUT's beside them: apt upgrade
#       brings each package (-dbgsym ones too) to OUT's version and files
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

# The version Sorvex calls itself (its title bar, its about text).
sorvex_version() {
    v=$(sed -n 's/^const char\* const QtSorvex::kVersion = "\([^"]*\)";$/\1/p' "$SOURCE/src/General/QtSorvex/QtSorvex.cpp")
    [ -n "$v" ] || fail "no QtSorvex::kVersion in src/General/QtSorvex/QtSorvex.cpp"
    echo "$v"
}

appstream() {
    need appstreamcli
    version=$(sorvex_version)
    for f in "$PKG"/*.metainfo.xml; do
        appstreamcli validate --no-net "$f" || fail "appstreamcli validate failed on $f"
        grep -q '<launchable type="desktop-id">Sorvex.desktop</launchable>' "$f" || fail "$f launches no Sorvex.desktop"
        grep -q '<screenshot type="default">' "$f" || fail "$f has no screenshot"
        # The newest release (the first listed) is the program's own version.
        release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$f" | head -n 1)
        [ "$release" = "$version" ] || fail "$f releases '$release', Sorvex calls itself $version"
    done
    echo "check-package: the AppStream data validates and releases Sorvex $version"
}

manpages() {
    need man
    for page in "$PKG"/man/*.[0-9]; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { echo "$warnings"; fail "$(basename "$page") formats with warnings"; }
    done
    footer=$(sed -n '1s/^\.TH [^ ]* [0-9] [^ ]* "\([^"]*\)".*/\1/p' "$PKG/man/Sorvex.1")
    [ "$footer" = "Sorvex $(sorvex_version)" ] || fail "Sorvex.1 says '$footer', Sorvex calls itself $(sorvex_version)"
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

# The README's install lines in the block that starts with the package
# build, one command a line; the first sets the .changes the others name.
install_lines() {
    lines=$(awk '
        /^    dpkg-buildpackage -b -uc -us$/ { on = 1; next }
        on && !/^    / { exit }
        on {
            sub(/^ +/, "")
            line = line $0
            if (line ~ /\\$/) { sub(/\\$/, "", line); next }
            sub(/ +#.*$/, "", line)
            print line
            line = ""
        }' "$SOURCE/README.md")
    case "$lines" in
    changes=*) ;;
    *) fail "the README's lines after 'dpkg-buildpackage -b -uc -us' name no .changes first (changes=...): $lines" ;;
    esac
    [ "$(printf '%s\n' "$lines" | wc -l)" -gt 1 ] || fail "the README has no install line after its changes= line"
    printf '%s\n' "$lines"
}

# Lintian's tags for what Debian's split avoids; any one fails.
AVOIDED='package-name-doesnt-match-sonames|link-to-shared-library-in-wrong-package|maintscript-calls-ldconfig|pkg-config-unavailable-for-cross-compilation|hardening-no-fortify-functions|hardening-no-relro|binary-or-shlib-defines-rpath|custom-library-search-path'

# The sources of a commit, exported to the folder $2, with the commit's count
# for the packages' version (no .git there).
export_sources() {
    rm -rf "$2"
    mkdir -p "$2"
    git -C "$SOURCE" archive "$1" | tar -x -C "$2"
    sh "$SOURCE/tools/package-version.sh" stamp "$1" "$2"
}

clean_out() {
    rm -rf "$1/src" "$1/source" "$1/x"
    rm -f "$1"/*.deb "$1"/*.ddeb "$1"/*.buildinfo "$1"/*.changes "$1"/*.dsc "$1"/*.tar.* "$1"/lintian-*.txt
}

debs() {
    need git dpkg-buildpackage dpkg-source dh lintian readelf
    mkdir -p "$1"
    OUT=$(cd "$1" && pwd)
    rev=$(git -C "$SOURCE" rev-parse --verify "${2:-HEAD}^{commit}")
    clean_out "$OUT"
    export_sources "$rev" "$OUT/src"
    echo "check-package: dpkg-buildpackage -b of $(git -C "$SOURCE" rev-parse --short "$rev") in $OUT/src"
    (cd "$OUT/src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-4} ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -uc -us) \
        >"$OUT/build.log" 2>&1 || { tail -n 60 "$OUT/build.log"; fail "dpkg-buildpackage failed"; }
    # The source package, for lintian, from sources that no build has touched.
    export_sources "$rev" "$OUT/source"
    (cd "$OUT" && dpkg-source -b source) >"$OUT/source.log" 2>&1 || { cat "$OUT/source.log"; fail "dpkg-source -b failed"; }
    rm -rf "$OUT/source"
    lint "$OUT" "$OUT/src"
    # LAST: the packages last shipped, which a changed one must not keep the version of.
    if [ -n "${LAST:-}" ]; then
        versions "$OUT" "$LAST"
    else
        echo "check-package: LAST unset: no versions compared with the packages last shipped"
    fi
}

# Lintian on $1 into $2: no error, no warning, none of the avoided tags.
lintian_clean() {
    set +e
    lintian --fail-on error,warning -I --tag-display-limit 0 "$1" >"$2" 2>&1
    rc=$?
    set -e
    [ $rc -eq 0 ] || bad="$bad $3:lintian-errors-or-warnings"
    ! grep -qE "$AVOIDED" "$2" || bad="$bad $3:$(grep -oE "$AVOIDED" "$2" | sort -u | tr '\n' ',')"
}

# The packages of OUT, built from the sources in SRC (and the source package
# of OUT, when there).
lint() {
    need lintian readelf
    OUT=$(cd "$1" && pwd)
    src=$2
    rm -rf "$OUT/x"
    bad=""
    for deb in "$OUT"/*.deb; do
        name=$(dpkg-deb -f "$deb" Package)
        lintian_clean "$deb" "$OUT/lintian-$name.txt" "$name"
        mkdir -p "$OUT/x/$name"
        dpkg-deb -x "$deb" "$OUT/x/$name"
        elves=0
        for f in $(find "$OUT/x/$name" -type f); do
            is_elf "$f" || continue
            elves=$((elves + 1))
            ! grep -qaF "$src" "$f" || bad="$bad ${f#"$OUT/x/"}:source-path"
            # Detached debug information has no dynamic section.
            case "$name" in *-dbgsym) continue ;; esac
            ! readelf -d "$f" | grep -qE '\((RUNPATH|RPATH)\)' || bad="$bad ${f#"$OUT/x/"}:RUNPATH"
            readelf -d "$f" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' || bad="$bad ${f#"$OUT/x/"}:no-bind-now"
        done
        # dpkg's own count: each started KiB of a file or link, 1 KiB for a
        # folder; its control files add a few.
        actual=$(find "$OUT/x/$name" -printf '%s %y\n' |
            awk '{ s += ($2 == "d") ? 1 : int(($1 + 1023) / 1024) } END { print s + 0 }')
        declared=$(dpkg-deb -f "$deb" Installed-Size)
        [ $((declared - actual)) -le $((actual / 50 + 8)) ] && [ $((actual - declared)) -le $((actual / 50 + 8)) ] ||
            bad="$bad $name:Installed-Size-$declared-for-$actual"
        printf 'check-package: %-28s %6s KiB, %2s ELF files, lintian: %s\n' "$name" "$declared" "$elves" \
            "$(grep -cE '^[EW]:' "$OUT/lintian-$name.txt" || true) errors/warnings, $(grep -c '^I:' "$OUT/lintian-$name.txt" || true) notes"
    done
    for dsc in "$OUT"/*.dsc; do
        [ -f "$dsc" ] || continue
        lintian_clean "$dsc" "$OUT/lintian-source.txt" source
        printf 'check-package: %-28s lintian: %s\n' "$(basename "$dsc")" \
            "$(grep -cE '^[EW]:' "$OUT/lintian-source.txt" || true) errors/warnings, $(grep -c '^I:' "$OUT/lintian-source.txt" || true) notes"
    done
    grep -hv 'running with root\|tag-display-limit' "$OUT"/lintian-*.txt || true
    dpkg-deb -f "$OUT"/libnivora-dev_*.deb Depends | grep -qi qt && bad="$bad libnivora-dev:depends-on-Qt"
    dpkg-deb -I "$OUT"/libnivora1_*.deb symbols >/dev/null 2>&1 || bad="$bad libnivora1:no-symbols-file"
    # Full debug information, not line tables only: the types are there.
    dbg=$(ls "$OUT"/libnivora1-dbgsym_*.deb 2>/dev/null | head -n 1)
    if [ -n "$dbg" ]; then
        debug=$(find "$OUT/x/libnivora1-dbgsym" -name '*.debug' | head -n 1)
        [ -n "$debug" ] && readelf --debug-dump=info "$debug" 2>/dev/null | grep -q -m 1 'DW_TAG_structure_type\|DW_TAG_class_type' ||
            bad="$bad libnivora1-dbgsym:line-tables-only"
    fi
    [ -z "$bad" ] || fail "findings:$bad"
    echo "check-package: $(ls "$OUT"/*.deb | wc -l) packages; lintian: no error, no warning, none of the avoided tags; no RUNPATH, bind-now, no source path"
}

# The archive options this machine's apt uses, for mmdebstrap.
apt_options() {
    for f in /etc/apt/apt.conf.d/*; do
        [ -f "$f" ] && printf ' --aptopt=%s' "$f"
    done
}

# Run by mmdebstrap with the chroot as $1: each of its packages that this
# machine has at another version gets this machine's version, as a rebuilder
# installs the versions a .buildinfo names: from the archive where it still
# has them, else repacked from this machine's installed files (dpkg-repack).
match_versions() {
    root=$1
    log=$2
    : >"$root/tmp/archive" && : >"$root/tmp/repack"
    chroot "$root" dpkg-query -W -f '${Package}:${Architecture} ${Version}\n' | while read -r pkg version; do
        case "$pkg" in *:all) name=${pkg%:all} ;; *) name=$pkg ;; esac
        here=$(dpkg-query -W -f '${db:Status-Abbrev} ${Version}' "$name" 2>/dev/null | awk '$1 == "ii" { print $2 }')
        [ -n "$here" ] && [ "$here" != "$version" ] || continue
        if chroot "$root" apt-cache madison "${name%:*}" | awk -v v="$here" '$3 == v { f = 1 } END { exit !f }'; then
            echo "$name=$here" >>"$root/tmp/archive"
        else
            echo "$name" >>"$root/tmp/repack"
        fi
        echo "$name: $version -> $here" >>"$log"
    done
    if [ -s "$root/tmp/archive" ]; then
        # shellcheck disable=SC2046
        chroot "$root" apt-get install -y -q --allow-downgrades $(cat "$root/tmp/archive") >>"$log" 2>&1
    fi
    if [ -s "$root/tmp/repack" ]; then
        command -v dpkg-repack >/dev/null 2>&1 || { echo "dpkg-repack is missing" >>"$log"; return 1; }
        mkdir -p "$root/tmp/repacked"
        # shellcheck disable=SC2046
        # Uncompressed: they live only until installed.
        (cd "$root/tmp/repacked" && DPKG_DEB_COMPRESSOR_TYPE=none dpkg-repack $(cat "$root/tmp/repack")) >>"$log" 2>&1
        # A second pass for those whose pre-dependencies came later in the first.
        chroot "$root" sh -c 'dpkg -i /tmp/repacked/*.deb || dpkg -i /tmp/repacked/*.deb' >>"$log" 2>&1
        rm -rf "$root/tmp/repacked"
    fi
}

# Builds REV as a rebuilder would: in a fresh Debian 12 chroot holding the
# essential packages, build-essential and the Build-Depends alone, in a
# folder of its own (/build/nivora). Its packages and .buildinfo go to OUT.
# With MATCH=1 its packages first get this machine's versions (above).
chroot_build() {
    need git mmdebstrap
    mkdir -p "$1"
    OUT=$(cd "$1" && pwd)
    rev=$2
    clean_out "$OUT"
    export_sources "$rev" "$OUT/src"
    echo "check-package: dpkg-buildpackage -b of $(git -C "$SOURCE" rev-parse --short "$rev") in a fresh Debian 12 chroot"
    jobs=${JOBS:-4}
    # shellcheck disable=SC2046
    TMPDIR="$OUT" mmdebstrap --variant=buildd $(apt_options) \
        --customize-hook="mkdir -p \"\$1/build\" && cp -a '$OUT/src' \"\$1/build/nivora\"" \
        --customize-hook='chroot "$1" apt-get build-dep -y -q /build/nivora' \
        --customize-hook="[ '${MATCH:-0}' != 1 ] || sh '$SOURCE/tools/check-package.sh' match-versions \"\$1\" '$OUT/versions.log'" \
        --customize-hook="chroot \"\$1\" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/nonexistent \
            DEB_BUILD_OPTIONS='parallel=$jobs ${DEB_BUILD_OPTIONS:-}' \
            sh -c 'cd /build/nivora && dpkg-buildpackage -b -uc -us'" \
        --customize-hook="cp \"\$1\"/build/*.deb \"\$1\"/build/*.buildinfo '$OUT/'" \
        bookworm /dev/null >"$OUT/build.log" 2>&1 || { tail -n 60 "$OUT/build.log"; fail "the chroot build failed"; }
}

# The Installed-Build-Depends of a .buildinfo, one package a line.
build_depends() {
    awk '/^Installed-Build-Depends:/ { on = 1; next } /^[^ ]/ { on = 0 } on { sub(/^ /, ""); sub(/,$/, ""); print }' "$1"
}

repro() {
    mkdir -p "$1"
    twice=$(cd "$1" && pwd)
    commit=$(git -C "$SOURCE" rev-parse --verify "${2:-HEAD}^{commit}")
    [ "${MATCH:-1}" != 1 ] || command -v dpkg-repack >/dev/null 2>&1 ||
        fail "dpkg-repack is missing (tools/install-deps.sh installs it), or MATCH=0 for the archive's versions"
    # The two builds at once: each is a full build of its own. The chroot
    # takes this machine's versions of its packages (MATCH=0: the archive's).
    (MATCH=${MATCH:-1} chroot_build "$twice/chroot" "$commit") >"$twice/chroot.out" 2>&1 &
    chroot_pid=$!
    debs "$twice/here" "$commit"
    wait $chroot_pid || { cat "$twice/chroot.out"; fail "the chroot build failed"; }
    cat "$twice/chroot.out"
    (cd "$twice/chroot" && ls ./*.deb) >"$twice/chroot.list"
    (cd "$twice/here" && ls ./*.deb) >"$twice/here.list"
    diff "$twice/chroot.list" "$twice/here.list" || fail "the two builds made other packages"
    differ=""
    while IFS= read -r deb; do
        if cmp -s "$twice/chroot/$deb" "$twice/here/$deb"; then
            printf 'check-package: identical %s %s\n' "$(sha256sum <"$twice/here/$deb" | cut -c1-16)" "${deb#./}"
        else
            printf 'check-package: DIFFERS   %s\n' "${deb#./}"
            differ="$differ ${deb#./}"
        fi
    done <"$twice/here.list"
    if [ -n "$differ" ]; then
        build_depends "$twice/chroot"/*.buildinfo >"$twice/chroot.build-depends"
        build_depends "$twice/here"/*.buildinfo >"$twice/here.build-depends"
        echo "check-package: build environments (chroot <, here >):"
        diff "$twice/chroot.build-depends" "$twice/here.build-depends" || true
        if command -v diffoscope >/dev/null 2>&1; then
            first=${differ# }
            first=${first%% *}
            diffoscope --text "$twice/diffoscope.txt" "$twice/chroot/$first" "$twice/here/$first" >/dev/null 2>&1 || true
            echo "check-package: diffoscope of $first in $twice/diffoscope.txt"
        fi
        fail "the packages differ:$differ"
    fi
    echo "check-package: $(wc -l <"$twice/here.list") packages byte-identical from a fresh chroot and from $twice/here"
}

# A fresh Debian chroot with apt, in $1 (removed first), with the packages of
# OUT in /debs and the script $2 as /debs/run.sh; runs the script and keeps
# its output in OUT/$3.log. BIND, when set, is a folder mounted at the same
# path inside; OLD, when set, a package put beside them in /debs/old, and
# /debs is then a repository for apt (its Packages index). LASTDEBS, when
# set, a folder of an earlier build's packages, put in /debs/last: its index
# is /debs/Packages.last, and /debs/Packages.all that of both builds.
run_in_chroot() {
    need mmdebstrap unshare chroot
    ROOT=$1
    ! grep -qF " $ROOT/" /proc/mounts || fail "$ROOT has mounts"
    rm -rf "$ROOT"
    # shellcheck disable=SC2046
    mmdebstrap --variant=apt $(apt_options) bookworm "$ROOT" >"$OUT/$3-mmdebstrap.log" 2>&1 ||
        { tail -n 30 "$OUT/$3-mmdebstrap.log"; fail "mmdebstrap failed"; }
    mkdir -p "$ROOT/debs"
    cp "$OUT"/*.deb "$ROOT/debs/"
    # DBGSYM=1: beside the others, as dpkg-buildpackage leaves them for the
    # README's lines.
    [ "${DBGSYM:-0}" = 1 ] || rm -f "$ROOT"/debs/*-dbgsym_*.deb
    # The README's install lines, run in a checkout's place (/debs/src, its
    # changelog only), whose ../ holds the build's packages and .changes
    # with every file it lists (apt checks them all, the .buildinfo too).
    cp "$OUT"/*.changes "$OUT"/*.buildinfo "$ROOT/debs/" 2>/dev/null || true
    install_lines >"$ROOT/debs/install-lines"
    mkdir -p "$ROOT/debs/src/debian"
    cp "$SOURCE/debian/changelog" "$ROOT/debs/src/debian/"
    cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
    cp "$2" "$ROOT/debs/run.sh"
    if [ -n "${OLD:-}" ]; then
        mkdir -p "$ROOT/debs/old"
        cp "$OLD" "$ROOT/debs/old/"
        (cd "$ROOT/debs" && dpkg-scanpackages -m . >Packages 2>"$OUT/scanpackages.log") ||
            { cat "$OUT/scanpackages.log"; fail "dpkg-scanpackages failed"; }
    fi
    if [ -n "${LASTDEBS:-}" ]; then
        mkdir -p "$ROOT/debs/last"
        find "$LASTDEBS" -name '*.deb' -exec cp {} "$ROOT/debs/last/" \;
        [ "${DBGSYM:-0}" = 1 ] || rm -f "$ROOT"/debs/last/*-dbgsym_*.deb
        (cd "$ROOT/debs" && dpkg-scanpackages -m last >Packages.last && dpkg-scanpackages -m . >Packages.all) \
            2>"$OUT/scanpackages.log" || { cat "$OUT/scanpackages.log"; fail "dpkg-scanpackages failed"; }
    fi
    bind=""
    if [ -n "${BIND:-}" ]; then
        # Its mount point is made once the chroot's /tmp is mounted: a folder
        # below /tmp made before would be hidden by it.
        bind="mkdir -p '$ROOT$BIND' && mount --bind '$BIND' '$ROOT$BIND' &&"
    fi
    unshare -m sh -c "mount --make-rprivate / && mount --rbind /dev '$ROOT/dev' && mount -t proc proc '$ROOT/proc' &&
        mount -t sysfs sys '$ROOT/sys' && mount -t tmpfs tmp '$ROOT/tmp' && $bind chroot '$ROOT' sh /debs/run.sh ${4:-}" 2>&1 |
        tee "$OUT/$3.log" || true
    # The mounts lived in the private namespace only; never remove through one.
    if [ "${KEEP:-0}" != 1 ] && ! grep -qF " $ROOT/" /proc/mounts; then
        rm -rf "$ROOT"
    fi
}

in_chroot() {
    OUT=$(cd "$1" && pwd)
    ls "$OUT"/libnivora1_*.deb >/dev/null 2>&1 || fail "no packages in $OUT (check-package.sh debs $OUT first)"
    build=""
    if [ -n "${2:-}" ]; then
        build=$(cd "$2" && pwd)
        [ -f "$build/cmake_install.cmake" ] || fail "$build is no build tree"
    fi
    # The build tree's install rules read the build and source trees.
    BIND=""
    [ -z "$build" ] || BIND=$SOURCE
    case "$build" in "$SOURCE"/*) ;; "") ;; *) fail "the build tree must be below $SOURCE" ;; esac
    DBGSYM=1 run_in_chroot "$OUT/chroot" "$SOURCE/tools/check-package-chroot.sh" chroot "${build:+$build $SOURCE}"
    grep -q '^chroot: purged, nothing left' "$OUT/chroot.log" || fail "the chroot checks failed"
}

# What a package installs and declares, without the times: its files with
# modes, owners, sizes and link targets, and its control files' checksums.
# Fails on a package dpkg-deb cannot read whole.
package_contents() {
    dpkg-deb -c "$1" >"$2.list" 2>/dev/null || return 1
    awk '{ $4 = ""; $5 = ""; print }' "$2.list"
    rm -rf "$2" "$2.list"
    dpkg-deb -e "$1" "$2" 2>/dev/null || return 1
    (cd "$2" && find . -type f | LC_ALL=C sort | xargs sha256sum)
    rm -rf "$2"
}

# "PACKAGE ARCHITECTURE VERSION FILE" for each .deb in $1 (below it too,
# as in a repository's pool/, with $4 = deep) into $2; the files dpkg-deb
# cannot read whole into $3.
package_table() {
    depth="-maxdepth 1"
    [ "${4:-}" != deep ] || depth=""
    : >"$3"
    # shellcheck disable=SC2086
    find "$1" $depth -name '*.deb' \( -type f -o -type l \) | LC_ALL=C sort | while IFS= read -r deb; do
        # The whole package, not its control member only: a cut one fails here.
        if fields=$(dpkg-deb -f "$deb" Package Architecture Version 2>/dev/null) &&
            dpkg-deb -c "$deb" >/dev/null 2>&1; then
            row=$(printf '%s\n' "$fields" | sed 's/^[A-Za-z]*: //' | tr '\n' ' ')
            # shellcheck disable=SC2086
            if [ "$(echo $row | wc -w)" = 3 ]; then
                printf '%s%s\n' "$row" "$deb"
                continue
            fi
        fi
        echo "$deb" >>"$3"
    done >"$2"
}

versions() {
    need dpkg-deb dpkg
    [ -n "$1" ] && [ -n "$2" ] || fail "usage: check-package.sh versions OUT LAST"
    [ -d "$1" ] || fail "no folder $1 (OUT)"
    [ -d "$2" ] || fail "no folder $2 (LAST)"
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/nivora-versions.XXXXXX")
    # OUT is a build's folder; LAST may be a repository (its pool/ below it).
    package_table "$1" "$tmp/out" "$tmp/out.unreadable"
    package_table "$2" "$tmp/last" "$tmp/last.unreadable" deep
    unreadable=$(cat "$tmp/out.unreadable" "$tmp/last.unreadable")
    [ -z "$unreadable" ] || { rm -rf "$tmp"; fail "dpkg-deb cannot read (a cut or unreadable package):" $unreadable; }
    [ -s "$tmp/out" ] || { rm -rf "$tmp"; fail "no .deb in $1"; }
    [ -s "$tmp/last" ] || { rm -rf "$tmp"; fail "no .deb in $2 or below it: nothing to compare with"; }
    bad=""
    new=""
    checked=0
    while read -r name arch version deb; do
        # The newest of them by dpkg's order, not the last file name: a
        # 1.0+1 sorts before 1.0 in a folder.
        last=""
        last_version=""
        while read -r old_name old_arch old_version old; do
            [ "$old_name" = "$name" ] && [ "$old_arch" = "$arch" ] || continue
            if [ -z "$last" ] || dpkg --compare-versions "$old_version" gt "$last_version"; then
                last=$old
                last_version=$old_version
            fi
        done <"$tmp/last"
        if [ -z "$last" ]; then
            new="$new $name"
            continue
        fi
        checked=$((checked + 1))
        if dpkg --compare-versions "$version" lt "$last_version"; then
            bad="$bad $name:$version-below-$last_version"
        # Equal to dpkg, not as text: 1.0+1-0 and 0:1.0+1 are 1.0+1.
        elif dpkg --compare-versions "$version" eq "$last_version"; then
            package_contents "$deb" "$tmp/control" >"$tmp/new" || bad="$bad $name:unreadable-$deb"
            package_contents "$last" "$tmp/control" >"$tmp/old" || bad="$bad $name:unreadable-$last"
            cmp -s "$tmp/new" "$tmp/old" || {
                diff "$tmp/old" "$tmp/new" | head -n 20
                bad="$bad $name:changed-under-$version"
            }
        fi
    done <"$tmp/out"
    rm -rf "$tmp"
    # A LAST that holds none of them is the wrong folder, not a first release.
    [ "$checked" -gt 0 ] || fail "$2 holds none of the packages of $1 (new:$new)"
    [ -z "$bad" ] || fail "findings:$bad (a package that changes needs a newer version: build it from its own commit)"
    echo "check-package: $checked packages against their last ones: each changed one has a newer version${new:+; new:$new}"
}

# From a local repository holding OLD (the single package nivora 1.0.0) and
# the packages of OUT: the old package installed, then apt full-upgrade.
upgrade() {
    need dpkg-scanpackages
    OUT=$(cd "$1" && pwd)
    OLD=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    [ "$(dpkg-deb -f "$OLD" Package)" = nivora ] || fail "$OLD is no nivora package"
    ls "$OUT"/nivora_*_all.deb >/dev/null 2>&1 || fail "no transitional nivora package in $OUT"
    run_in_chroot "$OUT/upgrade-chroot" "$SOURCE/tools/check-package-upgrade.sh" upgrade \
        "$(dpkg-deb -f "$OLD" Version)"
    grep -q '^upgrade: nothing of the old package left' "$OUT/upgrade.log" || fail "the upgrade checks failed"
}

# An earlier build's packages LAST installed from a local repository, then
# this build's (OUT) added to it: apt upgrade takes each one, -dbgsym and
# libnivora-dev included. versions OUT LAST first: a changed package under
# an old version fails before apt could pass it over.
upgrade_last() {
    need dpkg-scanpackages
    [ -d "${1:-}" ] && [ -d "${2:-}" ] || fail "usage: check-package.sh upgrade-last OUT LAST"
    OUT=$(cd "$1" && pwd)
    earlier=$(cd "$2" && pwd)
    versions "$OUT" "$earlier"
    LASTDEBS=$earlier DBGSYM=1 run_in_chroot "$OUT/upgrade-last-chroot" "$SOURCE/tools/check-package-upgrade.sh" upgrade-last last
    grep -q '^upgrade: apt upgrade took every package' "$OUT/upgrade-last.log" || fail "the upgrade from $earlier failed"
}

# Read whole before it runs: an edit of this file meanwhile cannot reach a
# running check.
main() {
    case "${1:-}" in
    desktop) desktop ;;
    appstream) appstream ;;
    manpages) manpages ;;
    udev) udev ;;
    symbols) symbols "$2" ;;
    install-lines) install_lines ;;
    debs) debs "$2" "${3:-HEAD}" ;;
    lint) lint "$2" "$3" ;;
    repro) repro "$2" "${3:-HEAD}" ;;
    chroot) in_chroot "$2" "${3:-}" ;;
    upgrade) upgrade "$2" "$3" ;;
    upgrade-last) upgrade_last "${2:-}" "${3:-}" ;;
    versions) versions "${2:-}" "${3:-}" ;;
    match-versions) match_versions "$2" "$3" ;;
    *) fail "usage: check-package.sh desktop|appstream|manpages|udev|symbols BUILD|install-lines|debs OUT [REV]|lint OUT SRC|repro OUT [REV]|chroot OUT [BUILD]|versions OUT LAST|upgrade OUT OLD|upgrade-last OUT LAST" ;;
    esac
}
main "$@"; exit
