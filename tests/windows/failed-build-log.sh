#!/bin/sh
# Kelvane.scr /s where no OpenGL context can be made, so its shader program
# cannot be built: the log goes beside the program and nowhere else, and the
# saver still ends on a key with 0. With read-only, the user may not write
# beside the program, as in Program Files: the log goes to the user's local
# application data instead. Runs inside tests/with-wine --no-glx.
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

xdotool key a
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || { echo "the saver ended with $status"; exit 1; }
