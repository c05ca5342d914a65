#!/bin/sh
# Builds Kelvane with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (and the command-line fuzz target) and runs the whole test suite on that
# build. Any sanitizer report fails the test it comes from: undefined
# behaviour aborts, memory errors and leaks end the process with an error.
#   run-sanitized-tests.sh [BUILD_DIR]   (default: build-sanitized)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-sanitized}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON
cmake --build "$build" -j"$(nproc)"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0"
# Mesa's driver is unloaded when the X connection closes, before the leak
# check; the memory it still points to from its own globals would then look
# leaked, and its reports could not even be told apart from ours. Loaded
# from the start, it stays until the process ends.
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
if [ -n "$driver" ]; then
    export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"
fi
# The package and cross-compile checks do not depend on the compiler.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^(windows_cross_check|tst_package)$'
