#!/bin/sh
# Builds Kelvane with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (and the command-line fuzz target) and runs the whole test suite on that
# build. Any sanitizer report fails the test it comes from: undefined
# behaviour aborts, memory errors end the process with an error.
#   run-sanitized-tests.sh [BUILD_DIR]   (default: build-sanitized)
#
# Leaks are left to the valgrind run (tools/run-valgrind-soak.sh): Mesa's
# driver is unloaded when the X connection closes, before LeakSanitizer
# looks, so the memory it still holds from its own globals looks leaked, in
# frames that cannot be named or suppressed. KELVANE_LEAK_CHECK=1 checks
# leaks all the same, with the driver loaded from the start so that it
# stays until the end (tools/sanitizers/lsan.supp names what is left, all
# below the toolkit); that loads the driver and its LLVM into every process
# of the run, which makes process ends slower than some tests allow for on
# a busy machine.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-sanitized}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON
cmake --build "$build" -j"$(nproc)"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ "${KELVANE_LEAK_CHECK:-0}" = 1 ]; then
    export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0"
    driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
    if [ -n "$driver" ]; then
        export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"
    fi
else
    export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
fi
# The package and cross-compile checks do not depend on the compiler.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^(windows_cross_check|tst_package)$'
