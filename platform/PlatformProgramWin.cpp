#include "platform/PlatformProgram.h"

#include <QDir>

#include <windows.h>

#include <vector>

namespace platform {

namespace {

// The path of the running executable as the process was started, which may
// be the short 8.3 form; the buffer grows until the path fits.
std::wstring modulePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return std::wstring();
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// The long form of path; path itself where there is none to be had.
std::wstring longPath(const std::wstring &path)
{
    const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), size);
    if (length == 0 || length >= size)
        return path;
    return std::wstring(buffer.data(), length);
}

} // namespace

QString executablePath()
{
    return QDir::fromNativeSeparators(QString::fromStdWString(longPath(modulePath())));
}

} // namespace platform
