#!/bin/sh
# Builds Kelvane and runs the whole test suite. Every test starts its own
# Xvfb (tests/with-xvfb), so no display is needed.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
