#!/bin/sh
# The Windows stage: cross-builds Kelvane.scr and the portable tests against
# Qt for Windows (tools/windows/find-qt.sh says where it is looked for), lays
# out the Windows folder in build-windows/Kelvane and the ZIP download, and
# runs the Windows tests under Wine, each on its own Xvfb, two at a time on
# the two Wine lanes of the test preset (tests/wine-lanes).
#   run-windows-tests.sh [--build-only | --test-only] [<Linux build dir>]
# With the Linux build (default build/), whose test drivers watch the
# program from the X server, the end-to-end tests of every mode run too.
# --build-only stops after the build; --test-only goes on from one, as
# tools/run-tests.sh does to build while other tests run.
# Without Qt for Windows it reports one line and passes, except under CI.
set -eu
cd "$(dirname "$0")/.."
steps=all
case "${1:-}" in
    --build-only) steps=build; shift ;;
    --test-only) steps=test; shift ;;
esac
host_build=$(cd "${1:-build}" 2>/dev/null && pwd || true)
jobs=$(nproc)
start=$(date +%s)

if ! qt=$(tools/windows/find-qt.sh .); then
    echo "skipped: no Qt for Windows"
    [ "${CI:-}" = true ] && { echo "CI needs Qt for Windows (KELVANE_QT_WINDOWS or ../shared/windows/)" >&2; exit 1; }
    exit 0
fi

if [ "$steps" != test ]; then
    cmake --preset windows -DCMAKE_PREFIX_PATH="$qt" -DKELVANE_HOST_BUILD="$host_build"
    cmake --build --preset windows -j"$jobs"
fi
[ "$steps" != build ] || exit 0

# The folder, laid out once (cmake --install build-windows --prefix
# build-windows/Kelvane, with its DLLs found and stripped), is what both
# packages and the tests take.
ctest --preset windows -R '^windows_folder$'
(cd build-windows && cpack -G "ZIP;NSIS")
for package in build-windows/Kelvane-*.zip build-windows/Kelvane-*-setup.exe; do
    echo "$(basename "$package"): $(du -k "$package" | cut -f1) KiB"
done
# The installer's test installs the installer made above.
ctest --preset windows -j"$jobs"

echo "Windows stage took $(( $(date +%s) - start )) s"
