#!/bin/sh
# Kelvane.scr /s where this machine's OpenGL cannot draw the picture: the
# screen is covered black, nothing crashes, the log says why and goes to one
# place only, and the saver still ends on a key with 0. Each row is one such
# OpenGL:
#   no-glx         no OpenGL context at all (run inside tests/with-wine --no-glx)
#   gl1.4-shaders  OpenGL 1.4 that offers shaders as extensions only
#   gl1.4          OpenGL 1.4 without them
#   gl1.1          OpenGL 1.1, what Windows has without a graphics driver
# The program runs from a copy of the folder: one the user may write in, one
# the user may not (the log then goes to the local application data), or
# one in Program Files as the installer lays it out.
#   black-saver.sh <Windows folder> <row> writable|read-only|installed
set -eu
folder=$1
row=$2
place=$3
fail() { echo "$*"; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-black.XXXXXX")
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT

# The shader objects stay: Mesa cannot take them away.
extensions="-GL_ARB_vertex_shader -GL_ARB_fragment_shader"
case $row in
    no-glx) expected='^No OpenGL context could be made\.$' ;;
    gl1.4-shaders) export MESA_GL_VERSION_OVERRIDE=1.4 ;;
    gl1.4) export MESA_GL_VERSION_OVERRIDE=1.4 MESA_EXTENSION_OVERRIDE="$extensions" ;;
    gl1.1) export MESA_GL_VERSION_OVERRIDE=1.1 ;;
    *) fail "no row $row" ;;
esac
[ "$row" = no-glx ] || expected="^OpenGL ${MESA_GL_VERSION_OVERRIDE} .* found \(.+\): shaders unsupported\.$"

local_log="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Kelvane/Kelvane.log"
case $place in
    writable|read-only) program="$scratch/Kelvane" ;;
    installed) program="$WINEPREFIX/drive_c/Program Files/Kelvane" ;;
    *) fail "no place $place" ;;
esac
# A copy, so the log found is this run's.
cp -a "$folder" "$program"
log="$program/Kelvane.log"
if [ "$place" != writable ]; then
    chmod a-w "$program"
    log=$local_log
fi
mkdir "$scratch/work"
cd "$scratch/work"

# What the saver must hide: a screen of one strong colour.
xsetroot -solid magenta
wine "$program/Kelvane.scr" /s 2>"$scratch/stderr" &
saver=$!
crashed() {
    ! grep -E 'Unhandled|page fault|exception' "$scratch/stderr" || { echo "the saver crashed"; return 0; }
    return 1
}
# Waits are polls, a fraction of a second apart, bounded in seconds.
since() { echo $(( $(date +%s) - $1 )); }
start=$(date +%s)
until [ -f "$log" ]; do
    kill -0 "$saver" 2>/dev/null || { crashed || true; fail "the saver ended before writing its log"; }
    [ "$(since "$start")" -lt 120 ] || fail "no $log after $(since "$start") s"
    sleep 0.2
done
echo "$log after about $(since "$start") s"
[ -z "$(ls -A "$scratch/work")" ] || { echo "the saver wrote into its working directory:"; ls -A "$scratch/work"; exit 1; }
# One log; the program's folder is otherwise as installed.
diff -r -x Kelvane.log "$folder" "$program"
[ "$log" = "$program/Kelvane.log" ] || [ ! -e "$program/Kelvane.log" ] || fail "a log beside Kelvane.scr too"
[ "$log" = "$local_log" ] || [ ! -e "$local_log" ] || fail "a log in the local application data too"
[ "$(wc -l <"$log")" -eq 1 ] && grep -Eq "$expected" "$log" ||
    { echo "the log does not say why, as $expected:"; cat "$log"; exit 1; }

# Every pixel black: one colour, of intensity 0. The toolkit composed the
# window by then, where it used to crash.
start=$(date +%s)
until [ "$(import -window root png:- | convert png:- -format '%k %[max]' info:)" = "1 0" ]; do
    [ "$(since "$start")" -lt 20 ] || fail "the screen is not covered black after $(since "$start") s"
    sleep 0.5
done
echo "the screen is black"
sleep 2
kill -0 "$saver" 2>/dev/null || { crashed || true; fail "the saver ended by itself"; }

xdotool key a
status=0
wait "$saver" || status=$?
crashed && exit 1
[ "$status" -eq 0 ] || fail "the saver ended with $status"
echo "row $row from $place: black, logged, ended on a key"
