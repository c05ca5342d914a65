#!/bin/sh
# Reads back the version record that went into Kelvane.scr, from the compiled
# resource script among the program's objects, as Windows will read it.
#   version-record.sh <version> <objects...>
set -eu
version=$1
shift
for object in "$@"; do
    case $object in
        *.rc.res) resource=$object ;;
    esac
done
record=$(x86_64-w64-mingw32-windres -J coff -i "$resource" -O rc | sed 's/^ *//')
numbers="$(echo "$version" | sed 's/\./, /g'), 0"
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
            "VALUE \"FileVersion\", \"$version.0\"" "VALUE \"ProductVersion\", \"$version.0\"" \
            "VALUE \"OriginalFilename\", \"Kelvane.scr\"" "VALUE \"ProductName\", \"Kelvane\""; do
    echo "$record" | grep -qxF "$line" || { echo "version record lacks: $line"; exit 1; }
done
echo "version record of Kelvane.scr: $version"
