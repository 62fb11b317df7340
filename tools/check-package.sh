#!/bin/sh
# Checks the packaging data with Debian's and freedesktop's own tools:
#   check-package.sh desktop     desktop-file-validate on packaging/Sorvex.desktop
#   check-package.sh appstream   appstreamcli validate --no-net on the metainfo file
#   check-package.sh manpages    the manual pages format without a warning
#   check-package.sh deb BUILD OUT
#       cpack -G DEB of the built tree into OUT (nothing is compiled), its
#       files listed by dpkg-deb -c, the installed AppStream data checked
#       with its desktop entry and icon, then lintian: no error
# Exit code 77: the tool is missing (CTest counts the check as skipped).
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
PKG="$SOURCE/packaging"

fail() {
    echo "check-package: $*" >&2
    exit 1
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

deb() {
    BUILD=$(cd "$1" && pwd)
    OUT=$2
    need cpack dpkg-deb dpkg-shlibdeps lintian
    rm -rf "$OUT"
    mkdir -p "$OUT"
    (cd "$OUT" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$OUT") >"$OUT/cpack.log" 2>&1 ||
        { cat "$OUT/cpack.log"; fail "cpack -G DEB failed"; }
    package=$(ls "$OUT"/nivora_*.deb 2>/dev/null | head -n 1)
    [ -n "$package" ] || { cat "$OUT/cpack.log"; fail "cpack made no nivora_*.deb"; }
    dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./|/|' >"$OUT/files.txt"
    missing=""
    for f in /usr/lib/libNivora.so.1 /usr/lib/libNivora.so /usr/include/nivora/Nivora.h \
        /usr/lib/pkgconfig/nivora.pc /usr/lib/cmake/Nivora/NivoraConfig.cmake \
        /usr/lib/cmake/Nivora/NivoraTargets.cmake /usr/bin/Sorvex /usr/bin/nivora-generic-sim \
        /usr/bin/nivora-ascii-sim /usr/share/applications/Sorvex.desktop \
        /usr/share/metainfo/com.veltrana.Sorvex.metainfo.xml /usr/share/icons/hicolor/scalable/apps/Sorvex.svg \
        /usr/share/icons/hicolor/48x48/apps/Sorvex.png /usr/share/icons/hicolor/256x256/apps/Sorvex.png \
        /usr/share/man/man1/Sorvex.1.gz /usr/share/man/man3/nivora.3.gz \
        /usr/share/man/man1/nivora-generic-sim.1.gz /usr/share/doc/nivora/copyright \
        /usr/share/sorvex/translations/translation_en.qm; do
        case "$f" in
        /usr/lib/*) grep -qx "/usr/lib/\(.*/\)\{0,1\}${f#/usr/lib/}" "$OUT/files.txt" || missing="$missing $f" ;;
        *) grep -qxF "$f" "$OUT/files.txt" || missing="$missing $f" ;;
        esac
    done
    [ -z "$missing" ] || fail "$(basename "$package") lacks:$missing"
    depends=$(dpkg-deb -f "$package" Depends)
    case "$depends" in
    *libc6*) ;;
    *) fail "no computed dependencies (Depends: $depends)" ;;
    esac
    echo "check-package: $(basename "$package"): $(wc -l <"$OUT/files.txt") entries; Depends: $depends"
    # As installed: the metainfo file with the desktop entry and icon it names.
    if command -v appstreamcli >/dev/null 2>&1; then
        dpkg-deb -x "$package" "$OUT/root"
        tree=$(appstreamcli validate-tree --no-net "$OUT/root" 2>&1) || { echo "$tree"; fail "appstreamcli validate-tree failed"; }
        echo "$tree"
        echo "$tree" | grep -q 'com.veltrana.Sorvex.metainfo.xml' || fail "validate-tree found no metainfo file"
    fi
    set +e
    lintian --fail-on error --no-tag-display-limit "$package" >"$OUT/lintian.txt" 2>&1
    rc=$?
    set -e
    cat "$OUT/lintian.txt"
    [ $rc -eq 0 ] || fail "lintian reports errors"
    echo "check-package: lintian: no error ($(grep -c '^W:' "$OUT/lintian.txt" || true) warnings)"
}

case "${1:-}" in
desktop) desktop ;;
appstream) appstream ;;
manpages) manpages ;;
deb)
    shift
    deb "$@"
    ;;
*) fail "usage: check-package.sh desktop|appstream|manpages|deb BUILD OUT" ;;
esac
