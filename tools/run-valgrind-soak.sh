#!/bin/sh
# Runs the full-screen saver for a while under valgrind's memcheck on a tiny
# private Xvfb, ends it with SIGTERM (its orderly way out) and fails on any
# memory error and on any definite leak that the suppressions do not cover.
# The suppressions (tools/valgrind/kelvane.supp) are for the graphics
# driver, the C library and the toolkit only, each with its reason.
#   run-valgrind-soak.sh [BUILD_DIR [SECONDS]]   (defaults: build, 60)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
program="$build/kelvane"
[ -x "$program" ] || { echo "run-valgrind-soak: no program at $program; build it first" >&2; exit 2; }

log=$(mktemp "${TMPDIR:-/tmp}/kelvane-valgrind.XXXXXX")
frames=$(mktemp "${TMPDIR:-/tmp}/kelvane-frames.XXXXXX")
trap 'rm -f "$log" "$frames"' EXIT

# One llvmpipe thread: memcheck runs the threads one at a time anyway.
# No shader cache on disk: whether the driver finds the program there
# depends on what ran on the machine before, and on a miss its writer
# thread compresses padding it never set, which memcheck reports; the run
# takes the same path every time.
status=0
MESA_SHADER_CACHE_DISABLE=true LP_NUM_THREADS=0 KELVANE_FRAME_LOG=1 tests/with-xvfb -s 64x48 sh -c '
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
             --errors-for-leak-kinds=definite --error-exitcode=99 --num-callers=40 \
             --child-silent-after-fork=yes --suppressions=tools/valgrind/kelvane.supp \
             --log-file="$1" "$2" /s 2>"$3" &
    pid=$!
    sleep "$4"
    kill -TERM "$pid"
    wait "$pid"' sh "$log" "$program" "$frames" "$seconds" || status=$?

grep -E "ERROR SUMMARY|definitely lost:|indirectly lost:|suppressed:" "$log" | sed 's/^==[0-9]*== *//'
echo "frames drawn: $(grep -c '^kelvane-frame' "$frames" || true) in about $seconds s"
if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "run-valgrind-soak: FAILED (exit status $status)" >&2
    exit 1
fi
echo "run-valgrind-soak: passed"
