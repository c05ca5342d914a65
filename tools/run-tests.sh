#!/bin/sh
# Builds Kelvane and runs the whole test suite, in four stages:
#  1. the suite on a build by the system compiler (build/);
#  2. Kelvane.scr cross-built for Windows, its folder, ZIP and tests under
#     Wine (tools/run-windows-tests.sh, build-windows/);
#  3. the same suite built by clang with AddressSanitizer and
#     UndefinedBehaviorSanitizer, with the command-line fuzzer
#     (build-sanitize/);
#  4. a minute of the saver under valgrind (tools/run-valgrind-soak.sh).
# Every test starts its own Xvfb (tests/with-xvfb), so no display is needed.
# Each build and its tests are presets of CMakePresets.json, which treat
# warnings as errors and hold the sanitized tests' environment.
#
# The tests leave much of the processor idle while they wait for windows,
# frames and Wine, so the Windows and the sanitized builds run beside the
# Linux and the Windows tests, one after the other, at the lowest priority:
# they take only the time the tests leave, and the tests run as they would
# alone. Their output goes to build-logs/ and is shown when a stage needs
# the build.
#
# Leaks are the valgrind run's to find: Mesa's driver is unloaded when the X
# connection closes, before LeakSanitizer looks, so the memory it still
# holds from its own globals looks leaked, in frames that cannot be named or
# suppressed. KELVANE_LEAK_CHECK=1 has the sanitized stage check leaks all
# the same, with the driver loaded from the start so that it stays until
# the end (tools/sanitizers/lsan.supp names what is left, all below the
# toolkit); that makes process ends slower than some tests allow for on a
# busy machine.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
start=$(date +%s)
stage_start=$start

stage_done() {
    now=$(date +%s)
    echo "$1 took $(( now - stage_start )) s ($(( now - start )) s in all)"
    stage_start=$now
}

# Waits for the builds beside the tests up to the one named, and shows its
# output (the last lines; all of it when it failed).
wait_for_build() {
    while [ ! -e "build-logs/$1.status" ]; do
        if ! kill -0 "$builds" 2>/dev/null && [ ! -e "build-logs/$1.status" ]; then
            echo "the builds beside the tests ended before the $1 build" >&2
            exit 1
        fi
        sleep 1
    done
    status=$(cat "build-logs/$1.status")
    if [ "$status" -ne 0 ]; then
        cat "build-logs/$1.log" >&2
        echo "the $1 build failed (exit status $status)" >&2
        exit 1
    fi
    tail -n 3 "build-logs/$1.log"
}

cmake --preset linux
cmake --build --preset linux -j"$jobs"
stage_done "Linux build"

rm -rf build-logs
mkdir build-logs
setsid nice -n 19 sh -c '
    tools/run-windows-tests.sh --build-only build >build-logs/windows.log 2>&1
    echo $? >build-logs/windows.tmp && mv build-logs/windows.tmp build-logs/windows.status
    { cmake --preset sanitize && cmake --build --preset sanitize -j"$1"; } >build-logs/sanitize.log 2>&1
    echo $? >build-logs/sanitize.tmp && mv build-logs/sanitize.tmp build-logs/sanitize.status' sh "$jobs" &
builds=$!
trap 'kill -- "-$builds" 2>/dev/null || true' EXIT

ctest --preset linux -j"$jobs"
stage_done "Linux tests"

wait_for_build windows
tools/run-windows-tests.sh --test-only build
stage_done "Windows stage"

wait_for_build sanitize
wait "$builds"
trap - EXIT
if [ "${KELVANE_LEAK_CHECK:-0}" = 1 ]; then
    driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
    [ -z "$driver" ] || export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"
    ctest --preset sanitize-leaks -j"$jobs"
    unset LD_PRELOAD
else
    ctest --preset sanitize -j"$jobs"
fi
stage_done "Sanitized stage"

tools/run-valgrind-soak.sh build 60
stage_done "Valgrind soak"
