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

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

tools/run-windows-tests.sh build

CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON
cmake --build build-sanitize -j"$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ "${KELVANE_LEAK_CHECK:-0}" = 1 ]; then
    export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0"
    driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
    [ -z "$driver" ] || export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"
else
    export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
fi
# The package checks do not depend on the compiler and ran above.
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -LE '^package$'
unset LD_PRELOAD

tools/run-valgrind-soak.sh build 60
