#!/bin/sh
# Installs what Kelvane needs to build, run and be tested on Debian 12.
set -eu
packages="
    build-essential cmake
    qtbase5-dev qtbase5-dev-tools libgl-dev libxcb1-dev libxcb-xfixes0-dev
    xvfb xauth xserver-xephyr openbox xdotool x11-utils imagemagick
    libgl1-mesa-dri mesa-utils glslang-tools
    fonts-dejavu-core
    clang libclang-rt-14-dev
    x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy valgrind
    xscreensaver icoutils dpkg-dev desktop-file-utils lintian
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 nsis
"
if [ "$(id -u)" -eq 0 ]; then sudo=; else sudo=sudo; fi
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $packages
