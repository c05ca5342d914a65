#!/bin/sh
# Builds Kelvane and runs the whole test suite: the suite itself; Kelvane.scr
# built for Windows and its tests under Wine (tools/run-windows-tests.sh);
# the same suite built by clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# with the command-line fuzzer; and a minute of the saver under valgrind.
# Every test starts its own Xvfb (tests/with-xvfb), so no display is needed.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

tools/run-windows-tests.sh build

CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_SANITIZE=ON -DKELVANE_FUZZ=ON
cmake --build build-sanitize -j"$jobs"
# Leaks are the valgrind run's to find: LeakSanitizer cannot name the frames
# of the OpenGL driver, which is unloaded before it reports. The package
# check does not depend on the compiler and ran above.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs" \
    -E '^tst_package$'

tools/run-valgrind-soak.sh build 60
