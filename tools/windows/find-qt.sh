#!/bin/sh
# Prints the folder of a Qt 5.15 for Windows (mingw-w64) to build against,
# taken from $KELVANE_QT_WINDOWS, else from ../shared/windows/ beside the
# project. Either may be the unpacked folder or its .tar.xz, which is
# unpacked once into build-cache/. Fails quietly when there is none.
#   find-qt.sh <project dir>
set -eu
project=$(cd "$1" && pwd)
for candidate in "${KELVANE_QT_WINDOWS:-}" "$project/../shared/windows"; do
    [ -n "$candidate" ] && [ -e "$candidate" ] || continue
    if [ -d "$candidate" ] && [ -f "$candidate/lib/cmake/Qt5/Qt5Config.cmake" ]; then
        cd "$candidate" && pwd
        exit 0
    fi
    if [ -d "$candidate" ]; then
        candidate=$(find "$candidate" -maxdepth 1 -name 'qt-5.15*-mingw-w64.tar.xz' | sort | tail -n 1)
        [ -n "$candidate" ] || continue
    fi
    name=$(basename "$candidate" .tar.xz)
    cache=$project/build-cache
    if [ ! -f "$cache/$name/lib/cmake/Qt5/Qt5Config.cmake" ]; then
        mkdir -p "$cache"
        rm -rf "$cache/$name"
        tar -xJf "$candidate" -C "$cache"
    fi
    [ -f "$cache/$name/lib/cmake/Qt5/Qt5Config.cmake" ] || continue
    echo "$cache/$name"
    exit 0
done
exit 1
