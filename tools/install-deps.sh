#!/bin/sh
# Installs what Kelvane needs on Debian 12.
#   install-deps.sh          what building and running it need, with the
#                            compiler cache that lets the test command's
#                            build reuse this build's objects
#   install-deps.sh --test   that, and what the test suite needs: the
#                            private X servers and window manager, the
#                            sanitizers and valgrind, the screensaver daemon,
#                            the package checks, and the Windows cross
#                            compiler with Wine
set -eu
packages="
    build-essential cmake ninja-build ccache
    qtbase5-dev qtbase5-dev-tools libgl-dev libxcb1-dev libxcb-dpms0-dev libxcb-screensaver0-dev libxcb-xinerama0-dev
    libgl1-mesa-dri fonts-dejavu-core
"
test_packages="
    libxcb-xfixes0-dev lld
    xvfb xauth xserver-xephyr openbox xcompmgr xdotool x11-utils imagemagick
    mesa-utils glslang-tools libjpeg-turbo-progs
    clang libclang-rt-14-dev
    x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy valgrind
    xscreensaver libxml2-utils icoutils dpkg-dev desktop-file-utils lintian
    dbus-daemon at-spi2-core libatspi2.0-dev
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 nsis
"
case "${1:-}" in
    --test) packages="$packages $test_packages" ;;
    "") ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
if [ "$(id -u)" -eq 0 ]; then sudo=; else sudo=sudo; fi
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $packages
