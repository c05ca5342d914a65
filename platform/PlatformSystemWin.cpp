#include "platform/PlatformSystem.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <QSettings>

namespace platform {

std::string processorBrand()
{
    const CpuidFunction cpuid = nativeCpuid();
    return cpuid ? brandFromCpuid(cpuid) : std::string();
}

unsigned processorMegahertz()
{
    const QSettings processor(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"),
                              QSettings::NativeFormat);
    const int mhz = processor.value(QStringLiteral("~MHz"), QVariant(int(0))).toInt();
    return mhz > 0 ? unsigned(mhz) : 0;
}

std::uint64_t installedMemoryKibibytes()
{
    ULONGLONG kibibytes = 0;
    // Firmware without a memory table leaves the call failing; what Windows
    // can use is then the best lower bound.
    if (!GetPhysicallyInstalledSystemMemory(&kibibytes) || kibibytes == 0)
        return usableMemoryBytes() / 1024;
    return kibibytes;
}

std::uint64_t usableMemoryBytes()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    return status.ullTotalPhys;
}

} // namespace platform
