#!/bin/sh
# Checks the installed tree as its users meet it. Installs what is built
# (no second build) into a staging folder and then:
#   check-install.sh stage BUILD STAGE PREFIX LIBDIR
#       cmake --install into DESTDIR=STAGE; every installed ELF file's
#       RUNPATH is $ORIGIN-relative or below PREFIX, never the build tree;
#       BUILD/install_manifest.txt stays as it was (the user's install's)
#   check-install.sh c-program BUILD STAGE PREFIX LIBDIR
#       the installed examples/stream_generic.c, compiled with pkg-config and
#       from a CMake project with find_package(Nivora), each run against the
#       installed generic simulator: values arrive
#   check-install.sh sorvex BUILD STAGE PREFIX LIBDIR
#       a copy of the installed tree, with the build and source trees hidden
#       (a private mount namespace, when allowed), starts Sorvex under Xvfb
#       with the installed PRX4986 simulator and plots (its picture is kept
#       as $NIVORA_CHECK_SCREENSHOT when that names a file)
# Exit code 77: a tool the check needs is missing (CTest counts it skipped).
set -eu
MODE=$1
if [ "$MODE" = sorvex-run ]; then
    # Inside the copy, from the copy of this script: only its folder is known.
    STAGE="" PREFIX="" LIBDIR="" SOURCE="" ROOT=""
    BUILD=$2
else
    BUILD=$(cd "$2" && pwd)
    STAGE=$3
    PREFIX=$4
    LIBDIR=$5
    SOURCE=$(cd "$(dirname "$0")/.." && pwd)
    ROOT="$STAGE$PREFIX"
fi

fail() {
    echo "check-install: $*" >&2
    exit 1
}
skip() {
    echo "check-install: skipped: $*"
    exit 77
}
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (tools/install-deps.sh installs it)"
    done
}

# Waits up to 30 s for the first line matching PATTERN in FILE, prints it.
wait_line() {
    i=0
    while [ $i -lt 300 ]; do
        line=$(grep -m 1 "$2" "$1" 2>/dev/null || true)
        if [ -n "$line" ]; then
            printf '%s\n' "$line"
            return 0
        fi
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

is_elf() {
    [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]
}

stage() {
    need readelf
    rm -rf "$STAGE"
    # The build's install_manifest.txt is the user's: the README's uninstall
    # reads it, and after a sudo install it belongs to root, which the staged
    # install could not write. It is set aside unchanged meanwhile (and put
    # back first, should an earlier check have been stopped before that).
    manifest="$BUILD/install_manifest.txt"
    kept="$STAGE.manifest-kept"
    [ ! -e "$kept" ] || mv -f "$kept" "$manifest"
    had=0
    if [ -e "$manifest" ] || [ -L "$manifest" ]; then
        mv -f "$manifest" "$kept"
        had=1
        trap 'mv -f "$kept" "$manifest"; exit 1' HUP INT TERM
    fi
    rm -f "$STAGE.written-manifest"
    set +e
    DESTDIR="$STAGE" cmake --install "$BUILD" --prefix "$PREFIX" >"$STAGE.log"
    rc=$?
    set -e
    [ ! -f "$manifest" ] || mv -f "$manifest" "$STAGE.written-manifest"
    if [ $had = 1 ]; then
        mv -f "$kept" "$manifest"
        trap - HUP INT TERM
    fi
    [ $rc -eq 0 ] || { cat "$STAGE.log"; fail "cmake --install failed"; }
    [ -f "$STAGE.written-manifest" ] || fail "cmake --install wrote no install_manifest.txt"
    [ -e "$ROOT/$LIBDIR/libNivora.so.1" ] || fail "no $LIBDIR/libNivora.so.1"
    [ -L "$ROOT/$LIBDIR/libNivora.so" ] || fail "no development link $LIBDIR/libNivora.so"
    [ -f "$ROOT/include/nivora/Nivora.h" ] || fail "no include/nivora/Nivora.h"
    [ -f "$ROOT/$LIBDIR/pkgconfig/nivora.pc" ] || fail "no nivora.pc"
    grep -qx "prefix=$PREFIX" "$ROOT/$LIBDIR/pkgconfig/nivora.pc" || fail "nivora.pc does not name the prefix $PREFIX"
    [ -f "$ROOT/$LIBDIR/cmake/Nivora/NivoraConfig.cmake" ] || fail "no CMake package"
    count=0
    bad=""
    find "$ROOT" -type f >"$STAGE.files"
    while IFS= read -r f; do
        is_elf "$f" || continue
        count=$((count + 1))
        runpath=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
        old_ifs=$IFS
        IFS=:
        for entry in $runpath; do
            case "$entry" in
            "\$ORIGIN" | "\$ORIGIN/"*) ;;
            "$PREFIX" | "$PREFIX/"*) ;;
            *) bad="$bad ${f#"$STAGE"}:$entry" ;;
            esac
            case "$entry" in
            *"$BUILD"* | *"$SOURCE"*) bad="$bad ${f#"$STAGE"}:$entry" ;;
            esac
        done
        IFS=$old_ifs
    done <"$STAGE.files"
    [ -z "$bad" ] || fail "RUNPATH entries outside the prefix:$bad"
    [ $count -gt 10 ] || fail "only $count ELF files installed"
    [ -f "$ROOT/lib/udev/rules.d/60-nivora.rules" ] || fail "no lib/udev/rules.d/60-nivora.rules"
    # The manifest names what was installed, as CMake writes it (without the
    # DESTDIR): exactly the files and links of the staged tree, so that the
    # README's uninstall removes all of them and nothing else.
    find "$STAGE" ! -type d | sed "s|^$STAGE||" | LC_ALL=C sort >"$STAGE.installed"
    LC_ALL=C sort "$STAGE.written-manifest" >"$STAGE.manifest"
    diff=$(diff "$STAGE.manifest" "$STAGE.installed" || true)
    [ -z "$diff" ] || { echo "$diff"; fail "install_manifest.txt (<) is not what was installed (>)"; }
    qmake=$(command -v qmake || echo /usr/lib/qt5/bin/qmake)
    qt_prefix=$([ -x "$qmake" ] && "$qmake" -query QT_INSTALL_PREFIX || true)
    # An install to another prefix than Qt's own stays below it.
    if [ "$PREFIX" != "$qt_prefix" ]; then
        outside=$(grep -v "^$PREFIX/" "$STAGE.manifest" || true)
        [ -z "$outside" ] || fail "installed outside the prefix $PREFIX: $outside"
    fi
    # The designer plug-in links are installed, and listed for uninstalling.
    if [ -f "$BUILD/bin/Sorvex" ]; then
        links=$(grep -cE '/designer/lib(Kestrine|Lumbrin|Chromaly|Surfane|Colophon)\.so$' "$STAGE.manifest" || true)
        [ "$links" = 5 ] || fail "install_manifest.txt lists $links of the 5 designer plug-in links"
        for link in $(grep -E '/designer/lib[A-Za-z]+\.so$' "$STAGE.manifest"); do
            [ -L "$STAGE$link" ] || fail "$link is no link"
            [ -f "$STAGE$link" ] || fail "$link points to no file"
        done
        if [ "$PREFIX" != "$qt_prefix" ] && [ -x "$qmake" ]; then
            plugins=$("$qmake" -query QT_INSTALL_PLUGINS)
            designer="$ROOT/${plugins#"$qt_prefix"/}/designer"
            [ -L "$designer/libKestrine.so" ] || fail "no designer plug-in link in $designer"
            designer=${designer#"$STAGE"}
            echo "check-install: the designer plug-ins are linked in $designer (QT_PLUGIN_PATH=${designer%/designer})"
        fi
    fi
    echo "check-install: installed into $ROOT; $count ELF files, RUNPATH \$ORIGIN-relative or in $PREFIX"
}

# Streams 2 s from a fresh generic simulator with the program $1.
stream_from_simulator() {
    program=$1
    log=$2
    "$ROOT/bin/nivora-generic-sim" --values 4 --rate 1000 >"$log.port" 2>"$log.sim" &
    sim=$!
    port=$(wait_line "$log.port" '^/') || { kill $sim 2>/dev/null; fail "the generic simulator printed no port"; }
    set +e
    LD_LIBRARY_PATH="$ROOT/$LIBDIR" "$program" "$port" 2 4 >"$log" 2>&1
    rc=$?
    set -e
    kill $sim 2>/dev/null || true
    wait $sim 2>/dev/null || true
    cat "$log"
    [ $rc -eq 0 ] || fail "$program failed ($rc)"
    grep -q '^frame 0:' "$log" || fail "$program printed no values"
    ! grep -q 'returned' "$log" || fail "$program reported an error"
}

# The program must take libNivora.so.1 from the staged tree.
check_resolves_staged() {
    where=$(LD_LIBRARY_PATH="$ROOT/$LIBDIR" LD_TRACE_LOADED_OBJECTS=1 "$1" | sed -n 's/^[[:space:]]*libNivora\.so\.1 => \([^ ]*\) .*/\1/p')
    [ "$where" = "$ROOT/$LIBDIR/libNivora.so.1" ] || fail "$1 loads libNivora.so.1 from '$where'"
}

c_program() {
    need cc pkg-config
    [ -f "$ROOT/$LIBDIR/pkgconfig/nivora.pc" ] || fail "nothing staged in $ROOT"
    work=$(mktemp -d "${TMPDIR:-/tmp}/nivora-c.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    example="$ROOT/share/doc/nivora/examples/stream_generic.c"
    [ -f "$example" ] || fail "the example is not installed ($example)"
    [ -f "$ROOT/share/doc/nivora/examples/CMakeLists.txt" ] || fail "the example's CMake project is not installed"

    # pkg-config finds the staged file; the sysroot puts its paths below STAGE.
    flags=$(PKG_CONFIG_PATH="$ROOT/$LIBDIR/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$STAGE" pkg-config --cflags --libs nivora)
    echo "check-install: pkg-config --cflags --libs nivora: $flags"
    # shellcheck disable=SC2086
    cc -std=c99 -Wall -Wextra -Werror -pedantic -o "$work/with-pkg-config" "$example" $flags ||
        fail "the example does not compile with pkg-config"
    # The header's folder-qualified name as well, under any prefix.
    printf '#include <nivora/Nivora.h>\nint main(void) { return 0; }\n' >"$work/probe.c"
    # shellcheck disable=SC2086
    cc -std=c99 -Wall -Werror -o "$work/probe" "$work/probe.c" $flags || fail "<nivora/Nivora.h> does not compile"
    check_resolves_staged "$work/with-pkg-config"
    stream_from_simulator "$work/with-pkg-config" "$work/pc.out"

    # The installed examples folder is a CMake project of its own.
    (cmake -S "$ROOT/share/doc/nivora/examples" -B "$work/project/build" -DCMAKE_PREFIX_PATH="$ROOT" &&
        cmake --build "$work/project/build") >"$work/cmake.log" 2>&1 ||
        { cat "$work/cmake.log"; fail "the example does not build with find_package(Nivora)"; }
    check_resolves_staged "$work/project/build/stream_generic"
    stream_from_simulator "$work/project/build/stream_generic" "$work/cmake.out"
    echo "check-install: the example built with pkg-config and with find_package(Nivora) streams values"
}

sorvex() {
    need xvfb-run xauth
    [ -x "$ROOT/bin/Sorvex" ] || fail "Sorvex is not installed in $ROOT/bin"
    work=$(mktemp -d "${TMPDIR:-/tmp}/nivora-sorvex.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # Another folder than the one installed into: only $ORIGIN-relative
    # paths can find the libraries and the data there.
    cp -a "$ROOT" "$work/moved"
    cp "$0" "$work/check-install.sh"
    # Installed into a folder the linker searches, the programs carry no
    # RUNPATH: the copy's libraries are then named as a user would.
    if ! readelf -d "$ROOT/bin/Sorvex" | grep -q '(RUNPATH)'; then
        echo "check-install: Sorvex has no RUNPATH ($PREFIX/$LIBDIR is searched anyway); the copy runs with LD_LIBRARY_PATH"
        echo "$work/moved/$LIBDIR" >"$work/library-path"
    fi
    if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 &&
        unshare -m sh -c "mount -t tmpfs -o size=1m nivora-hidden '$work'" 2>/dev/null; then
        echo "check-install: build tree $BUILD and sources $SOURCE hidden under empty folders"
        hide="mount -t tmpfs -o size=1m nivora-hidden '$BUILD' && mount -t tmpfs -o size=1m nivora-hidden '$SOURCE'"
        (cd "$work" && unshare -m sh -c "$hide && exec sh '$work/check-install.sh' sorvex-run '$work'")
    else
        echo "check-install: cannot hide the build tree (needs root and unshare); started from a copy only"
        (cd "$work" && sh "$work/check-install.sh" sorvex-run "$work")
    fi
}

# Inside the copy; the build tree may be hidden from here on.
sorvex_run() {
    work=$BUILD
    moved="$work/moved"
    unset LD_LIBRARY_PATH QT_PLUGIN_PATH
    if [ -f "$work/library-path" ]; then
        LD_LIBRARY_PATH=$(cat "$work/library-path")
        export LD_LIBRARY_PATH
    fi
    missing=$(LD_TRACE_LOADED_OBJECTS=1 "$moved/bin/Sorvex" | grep 'not found' || true)
    [ -z "$missing" ] || fail "the moved Sorvex misses libraries: $missing"
    # Every library of ours that it loads comes from the copy.
    LD_TRACE_LOADED_OBJECTS=1 "$moved/bin/Sorvex" >"$work/libs.txt"
    grep -q '^[[:space:]]*libNivora\.so\.1 => ' "$work/libs.txt" || fail "the moved Sorvex does not load libNivora.so.1"
    strays=$(grep -E '^[[:space:]]*lib(Nivora|Kestrine|Lumbrin|Chromaly|Surfane|Colophon|Flankpane|Quadrel|Framlet)\.so' \
        "$work/libs.txt" | grep -v "=> $moved/" || true)
    [ -z "$strays" ] || fail "the moved Sorvex loads libraries from elsewhere: $strays"

    "$moved/bin/nivora-ascii-sim" --model PRX4986 >"$work/sim.out" 2>"$work/sim.err" &
    sim=$!
    line=$(wait_line "$work/sim.out" '^PRX4986 on /dev/') ||
        { cat "$work/sim.err"; kill $sim 2>/dev/null; fail "the installed PRX4986 simulator did not start"; }
    pty=${line#PRX4986 on }
    mkdir -p "$work/config" "$work/data"
    # The free display is searched from a number of its own: other tests
    # start xvfb-run -a at the same time, and two searches from 99 can meet.
    set +e
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" SORVEX_SCREENSHOT="$work/shot.png" \
        timeout 150 xvfb-run -a -n $(($$ % 400 + 100)) -s "-screen 0 1600x1000x24" "$moved/bin/Sorvex" "/SENSOR=PRX4986,RS232,$pty,115200" \
        >"$work/sorvex.log" 2>&1
    rc=$?
    set -e
    kill $sim 2>/dev/null || true
    wait $sim 2>/dev/null || true
    if [ $rc -ne 0 ] || [ ! -s "$work/shot.png" ]; then
        tail -n 40 "$work/sorvex.log"
        fail "the installed Sorvex did not plot within 150 s (exit code $rc)"
    fi
    [ "$(head -c 4 "$work/shot.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "the screenshot is no PNG"
    if [ -n "${NIVORA_CHECK_SCREENSHOT:-}" ]; then
        cp "$work/shot.png" "$NIVORA_CHECK_SCREENSHOT"
    fi
    echo "check-install: the moved Sorvex plotted the simulated PRX4986 ($(wc -c <"$work/shot.png") bytes of screenshot)"
}

case "$MODE" in
stage) stage ;;
c-program) c_program ;;
sorvex) sorvex ;;
sorvex-run) sorvex_run ;;
*) fail "unknown mode $MODE" ;;
esac
