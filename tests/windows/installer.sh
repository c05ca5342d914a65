#!/bin/sh
# The installer as an administrator runs it, on a Wine prefix of its own: a
# silent installation puts the Windows folder into Program Files\Kelvane,
# stripped, with the uninstall entry and the Start-menu entry for the
# settings; Kelvane.scr /s from there covers the screen with rain and ends on
# a key with 0 (the end-to-end driver's own test); a silent uninstallation
# takes all of it away again and leaves the user's setting alone; /D=
# installs elsewhere. Windows lists the screensavers of its system folder:
# the small Kelvane.scr there runs the installed one in every mode, with the
# installed one's setting. A second installation elsewhere uninstalls the
# first; an uninstaller leaves the entries that name another folder alone,
# and one run while the saver runs removes nothing. Runs inside
# tests/with-wine.
#   installer.sh <version> <setup.exe> <Windows folder> <tst_winemodes driver>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
version=$1
setup=$2
folder=$3
driver=$4
fail() { echo "$*"; exit 1; }
[ -f "$setup" ] || fail "no $setup: cpack -G NSIS in the Windows build makes it"

installed="$WINEPREFIX/drive_c/Program Files/Kelvane"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvane settings.lnk"
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
# "wine reg query" lines as name|type|data.
query() { wine reg query "$@" 2>/dev/null | tr -d '\r' | sed -E 's/^ +//; s/ {4}/|/g'; }

wine "$setup" /S
[ -d "$installed" ] || fail "nothing in Program Files\\Kelvane"
(cd "$folder" && find . -type f | sort) >"$WINEPREFIX/expected-files"
(cd "$installed" && find . -type f ! -name Uninstall.exe | sort) >"$WINEPREFIX/installed-files"
diff "$WINEPREFIX/expected-files" "$WINEPREFIX/installed-files" || fail "the installed files are not the Windows folder's"
[ -f "$installed/Uninstall.exe" ] || fail "no Uninstall.exe"
"$here/stripped.sh" "$installed" "$installed/Kelvane.scr"

# The settings: Kelvane.scr started with /c.
[ -f "$shortcut" ] || fail "no Start-menu entry \"Kelvane settings\""
link=$(strings "$shortcut"; strings -el -n 2 "$shortcut")
echo "$link" | grep -qF 'C:\Program Files\Kelvane\Kelvane.scr' || fail "the Start-menu entry does not start Kelvane.scr"
echo "$link" | grep -qx '/c' || fail "the Start-menu entry does not open the settings"

values=$(query "$entry")
echo "$values"
for line in "DisplayName|REG_SZ|Kelvane" "DisplayVersion|REG_SZ|$version" "Publisher|REG_SZ|The Kelvane developers" \
            'DisplayIcon|REG_SZ|C:\Program Files\Kelvane\Kelvane.scr' \
            'UninstallString|REG_SZ|"C:\Program Files\Kelvane\Uninstall.exe"'; do
    echo "$values" | grep -qxF "$line" || fail "the uninstall entry lacks $line"
done
size=$(echo "$values" | sed -n 's/^EstimatedSize|REG_DWORD|//p')
[ -n "$size" ] && [ "$(printf '%d' "$size")" -ge 1024 ] || fail "the uninstall entry gives no size"

KELVANE_WINDOWS_FOLDER=$installed "$driver" saverCoversTheScreenAndEndsOnAKey

system="$WINEPREFIX/drive_c/windows/system32"
[ -f "$system/Kelvane.scr" ] || fail "no Kelvane.scr in the system folder"
imports=$(x86_64-w64-mingw32-objdump -p "$system/Kelvane.scr" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "the system folder's Kelvane.scr loads:" $imports
for dll in $imports; do
    case $dll in kernel32.dll|advapi32.dll|msvcrt.dll|user32.dll) ;; *) fail "it needs $dll" ;; esac
done
KELVANE_WINDOWS_FOLDER=$system "$driver" saverCoversTheScreenAndEndsOnAKey manualCloseIgnoresInputAndEndsOnAltF4 \
    previewBecomesTheHostsChildAndEndsWithIt

wine reg add 'HKCU\Software\Kelvane' /v ManualClose /t REG_SZ /d true /f >/dev/null
# The uninstaller runs from a copy of itself, so that it can remove itself:
# it has ended when Wine's last process has.
wine "$installed/Uninstall.exe" /S
wineserver -w
[ ! -e "$installed" ] || { echo "left behind:"; find "$installed"; exit 1; }
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
[ ! -e "$system/Kelvane.scr" ] || fail "the system folder's Kelvane.scr is still there"
! wine reg query "$entry" >/dev/null 2>&1 || fail "the uninstall entry is still there"
query 'HKCU\Software\Kelvane' /v ManualClose | grep -qxF 'ManualClose|REG_SZ|true' \
    || fail "uninstalling took the user's setting"

# Elsewhere, as /D= says.
wine "$setup" /S '/D=C:\Apps\Kelvane'
[ -f "$WINEPREFIX/drive_c/Apps/Kelvane/Kelvane.scr" ] || fail "/D= did not choose the folder"
[ ! -e "$installed" ] || fail "/D= installed into Program Files too"
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Apps\Kelvane' || fail "the uninstall entry names another folder"

# A second installation elsewhere takes the first away.
first="$WINEPREFIX/drive_c/Apps/Kelvane"
second="$WINEPREFIX/drive_c/Other/Kelvane"
wine "$setup" /S '/D=C:\Other\Kelvane'
wineserver -w
[ -f "$second/Kelvane.scr" ] || fail "the second installation is not there"
[ ! -e "$first" ] || { echo "the first installation is left:"; find "$first"; exit 1; }
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Other\Kelvane' || fail "the uninstall entry does not name the second folder"
[ -f "$system/Kelvane.scr" ] || fail "no Kelvane.scr in the system folder"

# An uninstaller of another folder (as an older installer left one behind)
# leaves the entries alone.
mkdir -p "$first"
cp "$second/Uninstall.exe" "$first/"
wine "$first/Uninstall.exe" /S '_?=C:\Apps\Kelvane'
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Other\Kelvane' || fail "another folder's uninstaller took the entry"
[ -f "$shortcut" ] || fail "another folder's uninstaller took the Start-menu entry"
[ -f "$system/Kelvane.scr" ] || fail "another folder's uninstaller took the system folder's Kelvane.scr"
rm -rf "$first"

# Uninstalling while the saver runs removes nothing and says so; once the
# saver has ended it removes everything. Run in place (_?=), the uninstaller
# reports its exit code and leaves only itself.
(cd "$second" && find . -type f | sort) >"$WINEPREFIX/second-files"
wine "$second/Kelvane.scr" /s &
saver=$!
start=$(date +%s)
until xdotool search --onlyvisible --class kelvane >/dev/null 2>&1; do
    [ $(( $(date +%s) - start )) -lt 60 ] || fail "the saver did not show"
    sleep 0.2
done
status=0
wine "$second/Uninstall.exe" /S '_?=C:\Other\Kelvane' || status=$?
[ "$status" -eq 2 ] || fail "the uninstaller ended with $status while the saver ran"
(cd "$second" && find . -type f | sort) | diff "$WINEPREFIX/second-files" - || fail "files went while the saver ran"
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Other\Kelvane' || fail "the entry went while the saver ran"
# Ended from outside: the uninstaller's run may have left the focus elsewhere.
kill "$saver"
wait "$saver" || true
wineserver -w
wine "$second/Uninstall.exe" /S '_?=C:\Other\Kelvane'
[ "$(cd "$second" && find . -type f)" = ./Uninstall.exe ] || { echo "left behind:"; find "$second"; exit 1; }
! wine reg query "$entry" >/dev/null 2>&1 || fail "the uninstall entry is still there"
[ ! -e "$system/Kelvane.scr" ] || fail "the system folder's Kelvane.scr is still there"
echo "installed, ran, uninstalled, installed elsewhere and over it, uninstalled while running and after"
