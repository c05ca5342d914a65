// Tells the saver's windows what Windows tells them when the display is
// turned off, dimmed or turned on again: WM_POWERBROADCAST with
// PBT_POWERSETTINGCHANGE and the console display state, its setting placed
// in the saver's own memory as the system places it. Wine never changes the
// display's state itself.
//   displaystate off|dimmed|on
// Prints how many windows it told, and fails when it told none.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

const GUID consoleDisplayState = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };

struct Search {
    DWORD state;
    int told;
};

bool isSaver(DWORD processId)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const bool named = QueryFullProcessImageNameW(process, 0, path, &length) != FALSE;
    CloseHandle(process);
    const wchar_t *name = std::wcsrchr(path, L'\\');
    return named && name && _wcsicmp(name + 1, L"Kelvane.scr") == 0;
}

void tell(HWND window, DWORD processId, DWORD state, int &told)
{
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return;
    unsigned char setting[sizeof(POWERBROADCAST_SETTING) + sizeof(DWORD)] = {};
    auto *broadcast = reinterpret_cast<POWERBROADCAST_SETTING *>(setting);
    broadcast->PowerSetting = consoleDisplayState;
    broadcast->DataLength = sizeof(DWORD);
    std::memcpy(setting + offsetof(POWERBROADCAST_SETTING, Data), &state, sizeof state);
    void *remote = VirtualAllocEx(process, nullptr, sizeof setting, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote && WriteProcessMemory(process, remote, setting, sizeof setting, nullptr)) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(remote),
                                SMTO_ABORTIFHUNG, 5000, &result))
            ++told;
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
}

BOOL CALLBACK visit(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (IsWindowVisible(window) && isSaver(processId))
        tell(window, processId, search->state, search->told);
    return TRUE;
}

} // namespace

int main(int argc, char **argv)
{
    // The values of the console display state.
    DWORD state = 0;
    if (argc == 2 && std::strcmp(argv[1], "off") == 0) {
        state = 0;
    } else if (argc == 2 && std::strcmp(argv[1], "on") == 0) {
        state = 1;
    } else if (argc == 2 && std::strcmp(argv[1], "dimmed") == 0) {
        state = 2;
    } else {
        std::fprintf(stderr, "usage: displaystate off|dimmed|on\n");
        return 2;
    }
    Search search = { state, 0 };
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    std::printf("told %d\n", search.told);
    return search.told > 0 ? 0 : 1;
}
