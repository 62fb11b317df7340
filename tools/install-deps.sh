#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only missing packages are installed; apt-get update runs only when needed.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config git clang-format-14
libgtest-dev libgmock-dev googletest libbenchmark-dev
libssl-dev zlib1g-dev nlohmann-json3-dev libfftw3-dev libdeflate-dev libisal-dev
libusb-1.0-0-dev libftdi1-2 libpcap0.8
qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5serialport5-dev
qttools5-dev qttools5-dev-tools libqt5designer5
qtwebengine5-dev
libqwt-qt5-dev libqcustomplot-dev
xvfb xauth xdotool
socat tftpd-hpa tftp-hpa curl python3 procps iproute2
lrzsz stress-ng
tshark aravis-tools
python3-colormath python3-colorspacious
locales
"
# The packages (dpkg-buildpackage with debhelper) and their checks: the
# desktop entry, the AppStream data, lintian, a fresh chroot (mmdebstrap)
# and this machine's package versions repacked for it (dpkg-repack).
PACKAGES="$PACKAGES desktop-file-utils appstream dpkg-dev debhelper file lintian mmdebstrap dpkg-repack"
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

# The number-format tests switch to a German locale, which has a decimal comma.
ensure_locale() {
    if locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
        return 0
    fi
    if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null 2>&1; then
        $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
        $SUDO locale-gen
    fi
}

if [ -z "$missing" ]; then
    ensure_locale
    exit 0
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
ensure_locale
