#!/bin/sh
# Reads back the DLLs in a Windows folder (and any other files named) and
# fails on every one that still carries a debug section: what goes to users
# is stripped.
#   stripped.sh <folder> [<file>...]
set -eu
folder=$1
shift
list=$(mktemp)
trap 'rm -f "$list"' EXIT
find "$folder" -type f -iname '*.dll' >"$list"
[ -s "$list" ] || { echo "no DLL in $folder"; exit 1; }
for file in "$@"; do echo "$file" >>"$list"; done
status=0
while IFS= read -r file; do
    sections=$(x86_64-w64-mingw32-objdump -h "$file") || { echo "cannot read $file"; exit 1; }
    if echo "$sections" | grep -q '[[:space:]]\.debug_'; then
        echo "debug sections in $file"
        status=1
    fi
done <"$list"
[ "$status" -ne 0 ] || echo "$(wc -l <"$list") files, none with a debug section"
exit "$status"
