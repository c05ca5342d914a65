#!/bin/sh
# Renders Kelvane's application icon from the rain itself: one frame of the
# shader, seen close up, at every icon size, for the Linux desktop (hicolor
# PNGs) and for the Windows executable (kelvane.ico).
#   tools/app-icon/make-app-icon.sh [build directory]
# Needs kelvane-render built, Xvfb, ImageMagick and icoutils.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
renderer=$build/tools/render/kelvane-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A moment when near strips with large glyphs cross the view.
time=12
"$root/tests/with-xvfb" "$renderer" 1024 1024 "$time" "$work/frame.png"

for size in 256 128 64 48 32 16; do
    # Small icons show a closer crop, so that their glyph columns stay visible.
    if [ "$size" -ge 64 ]; then crop=512; else crop=256; fi
    mkdir -p "$root/dist/icons/${size}x${size}"
    convert "$work/frame.png" -gravity center -crop "${crop}x${crop}+0+0" +repage \
        -filter Box -resize "${size}x${size}" -level 0%,70% \
        -define png:exclude-chunks=date,time PNG32:"$root/dist/icons/${size}x${size}/kelvane.png"
done

# The 256-pixel image is stored as PNG, the others as 32-bit bitmaps.
icotool -c -b 32 -o "$root/dist/windows/kelvane.ico" \
    --raw="$root/dist/icons/256x256/kelvane.png" \
    "$root/dist/icons/128x128/kelvane.png" "$root/dist/icons/64x64/kelvane.png" \
    "$root/dist/icons/48x48/kelvane.png" "$root/dist/icons/32x32/kelvane.png" \
    "$root/dist/icons/16x16/kelvane.png"
