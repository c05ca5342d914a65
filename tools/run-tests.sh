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

cmake --preset linux
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"

tools/run-windows-tests.sh build

cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
if [ "${KELVANE_LEAK_CHECK:-0}" = 1 ]; then
    driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
    [ -z "$driver" ] || export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"
    ctest --preset sanitize-leaks -j"$jobs"
    unset LD_PRELOAD
else
    ctest --preset sanitize -j"$jobs"
fi

tools/run-valgrind-soak.sh build 60
