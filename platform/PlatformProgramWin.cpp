#include "platform/PlatformProgram.h"

#include <QDir>

#include <windows.h>

#include <vector>

namespace platform {

namespace {

// The path of the running executable as the process was started, which may
// be the short 8.3 form; the buffer grows until the path fits.
QString modulePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return QString();
        if (length < buffer.size())
            return QString::fromWCharArray(buffer.data(), int(length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

QString executablePath()
{
    return longPath(modulePath());
}

QString longPath(const QString &path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const DWORD size = GetLongPathNameW(native.c_str(), nullptr, 0);
    std::vector<wchar_t> buffer(size);
    const DWORD length = size == 0 ? 0 : GetLongPathNameW(native.c_str(), buffer.data(), size);
    if (length == 0 || length >= size)
        return QDir::fromNativeSeparators(path);
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
}

const bool answersUnixQuestions = false;

} // namespace platform
