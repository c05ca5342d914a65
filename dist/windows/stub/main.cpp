// Kelvane.scr in the system folder, where Windows lists the screensavers it
// offers: starts the installed Kelvane.scr, found through the uninstall
// entry, with the same arguments (window handles included), and ends with
// its exit code. The installed program keeps its own name, and with it its
// settings. Self-contained: Windows' own libraries only.
#include <windows.h>

#include <string>

namespace {

const wchar_t uninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvane";
const wchar_t programName[] = L"\\Kelvane.scr";

std::wstring installedProgram()
{
    wchar_t folder[4 * MAX_PATH];
    DWORD size = sizeof folder;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, uninstallKey, L"InstallLocation", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                     nullptr, folder, &size)
        != ERROR_SUCCESS) {
        return std::wstring();
    }
    return folder + std::wstring(programName);
}

// What follows the program's own name on the command line, as it came.
std::wstring arguments()
{
    const wchar_t *line = GetCommandLineW();
    bool quoted = false;
    for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
        if (*line == L'"')
            quoted = !quoted;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::wstring program = installedProgram();
    if (program.empty())
        return 1;
    std::wstring commandLine = L"\"" + program + L"\" " + arguments();

    // Where Windows ends this process (the display settings end a preview
    // when another saver is picked), the installed program ends with it.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process)) {
        return 1;
    }
    if (job)
        AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    if (job)
        CloseHandle(job);
    return int(exitCode);
}
