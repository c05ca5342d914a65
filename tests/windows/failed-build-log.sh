#!/bin/sh
# Kelvane.scr /s where no OpenGL context can be made, so its shader program
# cannot be built: the log goes beside the program and nowhere else and says
# why, the screen is covered black all the same, and the saver still ends on
# a key with 0. With read-only, the user may not write beside the program, as
# in Program Files: the log goes to the user's local application data
# instead. Runs inside tests/with-wine --no-glx.
#   failed-build-log.sh <installed Windows folder> [read-only]
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-log.XXXXXX")
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
# A copy, so the log found is this run's.
cp -a "$1" "$scratch/Kelvane"
mkdir "$scratch/work"
cd "$scratch/work"
log="$scratch/Kelvane/Kelvane.log"
if [ "${2:-}" = read-only ]; then
    chmod a-w "$scratch/Kelvane"
    log="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Kelvane/Kelvane.log"
fi

# What the saver must hide: a screen of one strong colour.
xsetroot -solid magenta
wine "$scratch/Kelvane/Kelvane.scr" /s &
program=$!
waited=0
until [ -f "$log" ]; do
    kill -0 "$program" 2>/dev/null || { echo "the saver ended before writing its log"; exit 1; }
    [ "$waited" -lt 120 ] || { echo "no $log after $waited s"; exit 1; }
    sleep 1
    waited=$((waited + 1))
done
echo "$log after about $waited s"
[ -z "$(ls -A "$scratch/work")" ] || { echo "the saver wrote into its working directory:"; ls -A "$scratch/work"; exit 1; }
# One log; the program's folder is otherwise as installed.
diff -r -x Kelvane.log "$1" "$scratch/Kelvane"
[ "$log" = "$scratch/Kelvane/Kelvane.log" ] || [ ! -e "$scratch/Kelvane/Kelvane.log" ] \
    || { echo "a log beside Kelvane.scr too"; exit 1; }
printf 'No OpenGL context could be made.\n' | cmp - "$log" ||
    { echo "the log does not say that there is no OpenGL context:"; cat "$log"; exit 1; }

# Every pixel black: one colour, of intensity 0.
waited=0
until [ "$(import -window root png:- | convert png:- -format '%k %[max]' info:)" = "1 0" ]; do
    [ "$waited" -lt 20 ] || { echo "the screen is not covered black after $waited s"; exit 1; }
    sleep 1
    waited=$((waited + 1))
done
echo "the screen is black"

xdotool key a
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || { echo "the saver ended with $status"; exit 1; }
