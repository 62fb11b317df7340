#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only missing packages are installed; apt-get update runs only when needed.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config git
libgtest-dev libgmock-dev googletest libbenchmark-dev
libssl-dev zlib1g-dev nlohmann-json3-dev
libusb-1.0-0-dev libftdi1-2 libpcap0.8
qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5serialport5-dev
qttools5-dev qttools5-dev-tools libqt5designer5
qtwebengine5-dev
libqwt-qt5-dev libqcustomplot-dev
xvfb xauth
socat tftpd-hpa tftp-hpa curl python3 procps iproute2
python3-colormath python3-colorspacious
locales
"
# The fuzz harnesses are built with clang and its libFuzzer run time, only
# when asked for (NIVORA_FUZZ=ON).
if [ "${NIVORA_FUZZ:-OFF}" = "ON" ]; then
    PACKAGES="$PACKAGES clang-14 libclang-rt-14-dev"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        missing="$missing $p"
    fi
done

SUDO=""
if [ "$(id -u)" != "0" ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

if [ -n "$missing" ]; then
    echo "install-deps: installing$missing"
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

# A locale with a decimal comma: the tests check that numbers on the wire
# keep the point whatever locale the calling program set.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "install-deps: generating the locale de_DE.UTF-8"
    $SUDO localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
