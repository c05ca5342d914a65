#!/bin/sh
# Reads back what Windows reads from Kelvane.scr: the subsystem from the
# linked program (a GUI program opens no console), and the icon group and
# version record from the compiled resource script among its objects.
#   program-record.sh <version> <program> <objects...>
set -eu
version=$1
program=$2
shift 2
for object in "$@"; do
    case $object in
        *.rc.res) resource=$object ;;
    esac
done

x86_64-w64-mingw32-objdump -p "$program" | grep -qE '^Subsystem[[:space:]]+0+2[[:space:]]+\(Windows GUI\)$' \
    || { echo "Kelvane.scr is not a GUI program"; exit 1; }

record=$(x86_64-w64-mingw32-windres -J coff -i "$resource" -O rc | sed 's/^ *//')
numbers="$(echo "$version" | sed 's/\./, /g'), 0"
for line in '"IDI_ICON1" 14 /* RT_GROUP_ICON */' \
            "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
            "VALUE \"FileVersion\", \"$version.0\"" "VALUE \"ProductVersion\", \"$version.0\"" \
            "VALUE \"OriginalFilename\", \"Kelvane.scr\"" "VALUE \"ProductName\", \"Kelvane\""; do
    echo "$record" | grep -qxF "$line" || { echo "Kelvane.scr's resources lack: $line"; exit 1; }
done
echo "Kelvane.scr: GUI program, icon group IDI_ICON1, version record $version"
