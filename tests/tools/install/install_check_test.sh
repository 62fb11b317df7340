#!/bin/sh
# The install's first step (cmake/NivoraInstallCheck.cmake) in a small
# project: an install from a build that made only some of what it takes
# writes nothing and names what is missing; one component needs only its own.
set -u
source=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
fail() {
    echo "FAIL $1"
    [ ! -f "$dir/log" ] || cat "$dir/log"
    fails=$((fails + 1))
}

mkdir -p "$dir/src/sub"
cat >"$dir/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Demo C)
list(APPEND CMAKE_MODULE_PATH "$source/cmake")
include(NivoraInstallCheck)
nivora_install_check_first()
# Rules of a subfolder declared before the built files' rules run first.
add_subdirectory(sub)
add_executable(one one.c)
add_executable(two two.c)
add_custom_command(OUTPUT page.gz COMMAND sh -c "echo page | gzip -n > page.gz" VERBATIM)
add_custom_target(page ALL DEPENDS page.gz)
install(TARGETS one DESTINATION bin COMPONENT A)
install(FILES "\${CMAKE_BINARY_DIR}/page.gz" DESTINATION share COMPONENT A)
install(TARGETS two DESTINATION bin COMPONENT B)
nivora_install_needs(COMPONENT A TARGETS one FILES "\${CMAKE_BINARY_DIR}/page.gz")
nivora_install_needs(COMPONENT B TARGETS two)
nivora_install_check_write()
CMAKE
echo 'install(FILES data.txt DESTINATION share COMPONENT A)' >"$dir/src/sub/CMakeLists.txt"
echo data >"$dir/src/sub/data.txt"
echo 'int main(void) { return 0; }' >"$dir/src/one.c"
cp "$dir/src/one.c" "$dir/src/two.c"

generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
# shellcheck disable=SC2086
cmake -S "$dir/src" -B "$dir/build" $generator >"$dir/log" 2>&1 || { fail "configure"; exit 1; }

# install EXPECT CASE [cmake --install options]: into a fresh DESTDIR.
install() {
    expect=$1
    name=$2
    shift 2
    rm -rf "$dir/stage"
    DESTDIR="$dir/stage" cmake --install "$dir/build" --prefix /opt/demo "$@" >"$dir/log" 2>&1
    rc=$?
    [ "$rc" = 0 ] && [ "$expect" = 0 ] && return 0
    if [ "$rc" != 0 ] && [ "$expect" = 1 ]; then
        [ -z "$(written)" ] || fail "$name: the refused install wrote $(written)"
        return 0
    fi
    fail "$name: exit $rc"
    return 1
}
written() {
    find "$dir/stage" ! -type d 2>/dev/null | sed "s|^$dir/stage||" | LC_ALL=C sort | tr '\n' ' '
}

cmake --build "$dir/build" --target one >>"$dir/log" 2>&1 || fail "build one"
if install 1 "one built: the whole install"; then
    grep -q 'two' "$dir/log" && grep -q 'page.gz' "$dir/log" || fail "one built: the message names not two and page.gz"
    ! grep -q 'bin/one' "$dir/log" || fail "one built: the message names one, which is built"
fi
install 1 "one built: component A (its page is not)" --component A
install 1 "one built: component B" --component B

cmake --build "$dir/build" --target page >>"$dir/log" 2>&1 || fail "build page"
install 0 "one and page built: component A" --component A &&
    { [ "$(written)" = "/opt/demo/bin/one /opt/demo/share/data.txt /opt/demo/share/page.gz " ] ||
        fail "component A wrote $(written)"; }
install 1 "one and page built: component B" --component B

cmake --build "$dir/build" >>"$dir/log" 2>&1 || fail "build all"
install 0 "all built" &&
    { [ "$(written)" = "/opt/demo/bin/one /opt/demo/bin/two /opt/demo/share/data.txt /opt/demo/share/page.gz " ] ||
        fail "the install wrote $(written)"; }

[ "$fails" = 0 ] && echo "install check: all cases pass"
exit $((fails != 0))
