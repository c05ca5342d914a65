#!/bin/sh
# Builds a Qt for Windows for the cross build and its tests (README.md,
# Windows): qtbase 5.15.8 from Debian 12's own source package, cross-compiled
# for 64-bit Windows with Debian's mingw-w64 (x86_64-w64-mingw32-g++, the
# default win32-thread variant), shared, release, desktop OpenGL; only the
# modules and plugins a Qt Widgets + OpenGL program needs. Without tablet
# support: Debian's source has no Wintab headers, which the Windows platform
# plugin needs for it, and the program uses no tablet. About an hour on two
# cores.
#   build-qt-mingw.sh WORKDIR   -> WORKDIR/qt-5.15.8-mingw-w64.tar.xz
# Needs: deb-src entries for bookworm, dpkg-dev, build-essential, g++-mingw-w64-x86-64, python3, perl.
set -eu
work=$(realpath "$1"); mkdir -p "$work"; cd "$work"
prefix=$work/qt-5.15.8-mingw-w64
[ -d qtbase-everywhere-src-5.15.8 ] || {
    apt-get source --download-only qtbase-opensource-src=5.15.8+dfsg-11+deb12u3
    tar xf qtbase-opensource-src_5.15.8+dfsg.orig.tar.xz
    # The win32-thread compiler has no std::mutex or std::condition_variable: let QtTest's watchdog use
    # the QMutex-based twins Qt already keeps for INTEGRITY, and drop the two overloads that need
    # std::cv_status (QtTest calls only the predicate forms).
    python3 - qtbase-everywhere-src-5.15.8/src/corelib/thread/qwaitcondition_p.h <<'PY'
import sys
p = sys.argv[1]; s = open(p).read()
s = s.replace("#if defined(Q_OS_INTEGRITY)\n",
              "#if defined(Q_OS_INTEGRITY) || (defined(Q_CC_MINGW) && !defined(_GLIBCXX_HAS_GTHREADS))\n", 1)
guard = "#if !defined(Q_CC_MINGW) || defined(_GLIBCXX_HAS_GTHREADS)\n"
for head in ("    template <typename Rep, typename Period>\n    std::cv_status wait_for(",
             "    template <typename Clock, typename Duration>\n    std::cv_status wait_until("):
    i = s.index(head); j = s.index("    }\n", i) + len("    }\n")
    s = s[:i] + guard + s[i:j] + "#endif\n" + s[j:]
open(p, "w").write(s)
PY
}
mkdir -p build && cd build
../qtbase-everywhere-src-5.15.8/configure -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
    -prefix "$prefix" -opensource -confirm-license -release -shared -opengl desktop \
    -nomake examples -nomake tests -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre \
    -qt-harfbuzz -no-openssl -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql -no-sql-ibase -no-sql-tds -no-pch \
    -no-feature-tabletevent
# configure leaves the Makefiles below the top one to qmake.
make sub-src-qmake_all >/dev/null
modules="winmain gui widgets testlib platformsupport platformheaders opengl"
# The JPEG plugin links Qt's own libjpeg, which only the full build makes for it.
make -C src -j"$(nproc)" $(for m in $modules; do printf 'sub-%s ' "$m"; done) sub-3rdparty-libjpeg
plugins="platforms/windows styles/windowsvista imageformats/ico imageformats/gif imageformats/jpeg"
for p in $plugins; do make -C "src/plugins/$p" -j"$(nproc)"; done
# Install only what was built.
make sub-qmake-qmake-aux-pro-install_subtargets install_mkspecs install_syncqt
make -C src $(for m in corelib $modules moc rcc uic; do printf 'sub-%s-install_subtargets ' "$m"; done)
for p in $plugins; do make -C "src/plugins/$p" install; done
# The compiler's runtime beside the Qt DLLs, so a program linked against this Qt finds it there too.
for dll in libgcc_s_seh-1.dll libstdc++-6.dll; do cp "$(x86_64-w64-mingw32-g++ -print-file-name=$dll)" "$prefix/bin/"; done
# Found wherever the folder is unpacked, as qmake looks for its prefix beside itself.
printf '[Paths]\nPrefix=..\n' > "$prefix/bin/qt.conf"
cd "$work" && tar -cJf qt-5.15.8-mingw-w64.tar.xz qt-5.15.8-mingw-w64
echo "built $work/qt-5.15.8-mingw-w64.tar.xz"
