#!/bin/sh
# Keeps the Windows-only code compiling without a Windows machine: the Win32
# parts of the platform layer that need no toolkit are compiled and their
# objects checked for the Win32 calls; every other source that a Windows
# build takes is compiled for Windows against the toolkit's headers; and the
# resource script goes through windres, its version record carrying the
# project's version.
#   windows-cross-check.sh <source dir> <toolkit include dir> <dir of kelvane-version.h> <version>
set -eu
source=$1
qt=$2
generated=$3
version=$4
cxx=x86_64-w64-mingw32-g++
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags="-std=c++17 -Wall -Wextra -Werror -I$source"

for file in platform/PlatformWindowWin.cpp platform/PlatformSystem.cpp; do
    echo "compile  $file"
    $cxx $flags -c "$source/$file" -o "$work/$(basename "$file" .cpp).o"
done
x86_64-w64-mingw32-nm "$work/PlatformWindowWin.o" | grep -q SetParent
x86_64-w64-mingw32-nm "$work/PlatformWindowWin.o" | grep -q IsWindow
x86_64-w64-mingw32-nm "$work/PlatformWindowWin.o" | grep -q GetClientRect

# The toolkit's headers are the Linux ones, whose export macros differ.
qtflags="-Wno-attributes -I$qt -I$qt/QtCore -I$qt/QtGui -I$qt/QtWidgets"
for file in $(cd "$source" && ls app/*.cpp render/*.cpp saver/*.cpp dialogs/*.cpp widgets/*.cpp platform/*.cpp); do
    case $file in
        app/hack_main.cpp) continue ;;  # the X11 daemons' adapter is not built for Windows
        platform/*Posix.cpp | platform/*Linux.cpp | platform/*X11.cpp) continue ;;  # other systems' twins
    esac
    echo "syntax   $file"
    $cxx $flags $qtflags -fsyntax-only "$source/$file"
done

echo "windres  dist/windows/kelvane.rc"
x86_64-w64-mingw32-windres -I "$generated" "$source/dist/windows/kelvane.rc" -O coff -o "$work/kelvane.res.o"
x86_64-w64-mingw32-objdump -h "$work/kelvane.res.o" | grep -q '\.rsrc'
# The record read back from the object, as Windows will read it.
x86_64-w64-mingw32-windres -J coff -i "$work/kelvane.res.o" -O rc | sed 's/^ *//' >"$work/record"
numbers="$(echo "$version" | sed 's/\./, /g'), 0"
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
            "VALUE \"FileVersion\", \"$version.0\"" "VALUE \"ProductVersion\", \"$version.0\""; do
    grep -qxF "$line" "$work/record" || { echo "version record lacks: $line"; exit 1; }
done
echo "Windows cross-check passed"
