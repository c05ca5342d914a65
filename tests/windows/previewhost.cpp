// A stand-in for the display settings' preview pane: a window with a
// 152 x 112 child pane, whose handle it prints in decimal, the way the
// screensaver host hands it to "Kelvane.scr /p". Commands on standard input:
//   children  lists the pane's child windows, one line each, as
//             "child X Y WIDTH HEIGHT CHILD-STYLE VISIBLE" relative to the
//             pane's client area, then "end"
//   destroy   destroys the pane (answers "destroyed")
//   quit      ends the program
// The end of the input ends it too.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const int paneWidth = 152;
const int paneHeight = 112;
const UINT destroyPane = WM_APP + 1;
const UINT listChildren = WM_APP + 2;

HWND frame = nullptr;
HWND pane = nullptr;

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case destroyPane:
        DestroyWindow(pane);
        pane = nullptr;
        std::printf("destroyed\n");
        std::fflush(stdout);
        return 0;
    case listChildren:
        for (HWND child = pane ? GetWindow(pane, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT rect = {};
            GetWindowRect(child, &rect);
            MapWindowPoints(HWND_DESKTOP, pane, reinterpret_cast<POINT *>(&rect), 2);
            const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
            std::printf("child %ld %ld %ld %ld %d %d\n", rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, (style & WS_CHILD) ? 1 : 0, IsWindowVisible(child) ? 1 : 0);
        }
        std::printf("end\n");
        std::fflush(stdout);
        return 0;
    case WM_DESTROY:
        if (window == frame)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI readCommands(void *)
{
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "children", 8) == 0)
            PostMessageW(frame, listChildren, 0, 0);
        else if (std::strncmp(line, "destroy", 7) == 0)
            PostMessageW(frame, destroyPane, 0, 0);
        else if (std::strncmp(line, "quit", 4) == 0)
            break;
    }
    PostMessageW(frame, WM_CLOSE, 0, 0);
    return 0;
}

} // namespace

int main()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = frameProcedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = L"KelvanePreviewHost";
    RegisterClassW(&windowClass);

    // The pane's own class paints it white, so that anything else seen
    // there was drawn by the preview.
    WNDCLASSW paneClass = windowClass;
    paneClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    paneClass.lpszClassName = L"KelvanePreviewPane";
    RegisterClassW(&paneClass);

    frame = CreateWindowExW(0, windowClass.lpszClassName, L"Preview host", WS_POPUP | WS_VISIBLE, 24, 24,
                            paneWidth + 48, paneHeight + 48, nullptr, nullptr, instance, nullptr);
    pane = CreateWindowExW(0, paneClass.lpszClassName, L"Preview pane", WS_CHILD | WS_VISIBLE, 24, 24, paneWidth,
                           paneHeight, frame, nullptr, instance, nullptr);
    if (!frame || !pane)
        return 1;
    UpdateWindow(frame);

    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(pane)));
    std::fflush(stdout);
    CloseHandle(CreateThread(nullptr, 0, readCommands, nullptr, 0, nullptr));

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
