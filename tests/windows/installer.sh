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
# and one run while the saver runs removes nothing and fails, as registered
# for a silent removal too. An installation over a running Kelvane replaces
# nothing and fails. Uninstalling forgets the system's choice of screensaver
# where it named a removed file. Runs inside tests/with-wine.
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
desktop='HKCU\Control Panel\Desktop'
# "wine reg query" lines as name|type|data.
query() { wine reg query "$@" 2>/dev/null | tr -d '\r' | sed -E 's/^ +//; s/ {4}/|/g'; }
# The system's choice of screensaver, as the screen saver settings store it.
choose_screensaver() { wine reg add "$desktop" /v SCRNSAVE.EXE /t REG_SZ /d "$1" /f >/dev/null; }
chosen_screensaver() { query "$desktop" /v SCRNSAVE.EXE | sed -n 's/^SCRNSAVE\.EXE|REG_SZ|//p'; }
# Waits until a window of Kelvane.scr shows.
wait_shown() {
    start=$(date +%s)
    until xdotool search --onlyvisible --class kelvane >/dev/null 2>&1; do
        [ $(( $(date +%s) - start )) -lt 60 ] || fail "$1 did not show"
        sleep 0.2
    done
}
# Runs the uninstaller as the entry registers it for a silent removal (a
# folder without spaces: the words are split here as Windows would).
quiet_uninstall() (
    quiet=$(query "$entry" /v QuietUninstallString | sed -n 's/^QuietUninstallString|REG_SZ|//p')
    program=$(printf "%s\n" "$quiet" | sed -n 's/^"\([^"]*\)" .*/\1/p')
    [ -n "$program" ] || fail "no quiet uninstall command: $quiet"
    set -f
    # shellcheck disable=SC2046 # the words of the command line
    wine "$program" $(printf "%s\n" "$quiet" | sed 's/^"[^"]*" //')
)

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
            'UninstallString|REG_SZ|"C:\Program Files\Kelvane\Uninstall.exe"' \
            'QuietUninstallString|REG_SZ|"C:\Program Files\Kelvane\Uninstall.exe" /S _?=C:\Program Files\Kelvane'; do
    echo "$values" | grep -qxF "$line" || fail "the uninstall entry lacks $line"
done
size=$(echo "$values" | sed -n 's/^EstimatedSize|REG_DWORD|//p')
[ -n "$size" ] && [ "$(printf '%d' "$size")" -ge 1024 ] || fail "the uninstall entry gives no size"

# Each format that a plugin of the folder reads.
KELVANE_WINDOWS_FOLDER=$installed "$driver" saverCoversTheScreenAndEndsOnAKey saverDrawsABackgroundOfEachFormat:blue.jpg \
    saverDrawsABackgroundOfEachFormat:blue.gif saverDrawsABackgroundOfEachFormat:blue.ico

# Installing again while the settings are open fails and leaves the
# installation as it was, entry included; once they are closed, it replaces
# every file. The files' dates tell the copies apart.
find "$installed" -type f -exec touch -d 2001-01-01 {} +
wine "$installed/Kelvane.scr" /c &
settings=$!
wait_shown "the settings"
status=0
wine "$setup" /S || status=$?
[ "$status" -eq 2 ] || fail "the installation over the open settings ended with $status"
[ -z "$(find "$installed" -type f -newermt 2001-01-02)" ] || fail "the installation over the open settings replaced files"
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Program Files\Kelvane' || fail "the entry went"
kill "$settings"
wait "$settings" || true
wineserver -w
wine "$setup" /S
[ -z "$(find "$installed" -type f ! -newermt 2001-01-02)" ] || fail "the installation did not replace every file"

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
# Chosen as Windows' Install verb does, by the system folder's copy.
choose_screensaver 'C:\Windows\System32\Kelvane.scr'
# The uninstaller runs from a copy of itself, so that it can remove itself:
# it has ended when Wine's last process has.
wine "$installed/Uninstall.exe" /S
wineserver -w
[ ! -e "$installed" ] || { echo "left behind:"; find "$installed"; exit 1; }
[ -z "$(chosen_screensaver)" ] || fail "the chosen screensaver still names the removed $(chosen_screensaver)"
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

# A second installation elsewhere takes the first away, and another
# screensaver stays the chosen one.
first="$WINEPREFIX/drive_c/Apps/Kelvane"
second="$WINEPREFIX/drive_c/Other/Kelvane"
choose_screensaver 'C:\windows\system32\scrnsave.scr'
wine "$setup" /S '/D=C:\Other\Kelvane'
wineserver -w
[ "$(chosen_screensaver)" = 'C:\windows\system32\scrnsave.scr' ] || fail "the chosen screensaver changed"
[ -f "$second/Kelvane.scr" ] || fail "the second installation is not there"
[ ! -e "$first" ] || { echo "the first installation is left:"; find "$first"; exit 1; }
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Other\Kelvane' || fail "the uninstall entry does not name the second folder"
[ -f "$system/Kelvane.scr" ] || fail "no Kelvane.scr in the system folder"

# An uninstaller of another folder (as an older installer left one behind)
# leaves the entries alone.
mkdir -p "$first"
cp "$second/Uninstall.exe" "$first/"
choose_screensaver 'C:\windows\system32\Kelvane.scr'
wine "$first/Uninstall.exe" /S '_?=C:\Apps\Kelvane'
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Other\Kelvane' || fail "another folder's uninstaller took the entry"
[ -f "$shortcut" ] || fail "another folder's uninstaller took the Start-menu entry"
[ -f "$system/Kelvane.scr" ] || fail "another folder's uninstaller took the system folder's Kelvane.scr"
[ -n "$(chosen_screensaver)" ] || fail "another folder's uninstaller forgot the chosen screensaver"
rm -rf "$first"

# Uninstalling while the saver runs removes nothing and says so, by the
# command registered for a silent removal, which runs it in place (_?=):
# its exit code is the uninstallation's. Once the saver has ended it
# removes everything, itself at the latest at the next start.
(cd "$second" && find . -type f | sort) >"$WINEPREFIX/second-files"
# Chosen as Install on the unpacked program does.
choose_screensaver 'C:\Other\Kelvane\Kelvane.scr'
wine "$second/Kelvane.scr" /s &
saver=$!
wait_shown "the saver"
status=0
quiet_uninstall || status=$?
[ "$status" -eq 2 ] || fail "the registered silent uninstallation ended with $status while the saver ran"
(cd "$second" && find . -type f | sort) | diff "$WINEPREFIX/second-files" - || fail "files went while the saver ran"
query "$entry" | grep -qxF 'InstallLocation|REG_SZ|C:\Other\Kelvane' || fail "the entry went while the saver ran"
[ -n "$(chosen_screensaver)" ] || fail "the chosen screensaver was forgotten while the saver ran"
# Ended from outside: the uninstaller's run may have left the focus elsewhere.
kill "$saver"
wait "$saver" || true
wineserver -w
quiet_uninstall || fail "the registered silent uninstallation failed"
# The running uninstaller moves out of the folder; where it cannot (Wine
# does not let a running program move), it and its folder go when Windows
# starts next.
if [ -e "$second" ]; then
    [ "$(cd "$second" && find . -type f)" = ./Uninstall.exe ] || { echo "left behind:"; find "$second"; exit 1; }
    pending=$(query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations)
    for file in 'C:\Other\Kelvane\Uninstall.exe' 'C:\Other\Kelvane\'; do
        printf "%s\n" "$pending" | grep -qF "\\??\\$file\\0" || fail "$file is not removed at the next start: $pending"
    done
fi
! wine reg query "$entry" >/dev/null 2>&1 || fail "the uninstall entry is still there"
[ ! -e "$system/Kelvane.scr" ] || fail "the system folder's Kelvane.scr is still there"
[ -z "$(chosen_screensaver)" ] || fail "the chosen screensaver still names the removed $(chosen_screensaver)"
echo "installed, ran, refused to install over the running settings, uninstalled, installed elsewhere and over it, uninstalled while running and after"
