// The least a program can do to draw with OpenGL inside another program's
// window, the way a preview does: a child window of the window whose decimal
// handle is the argument, cleared to pure red through plain WGL until that
// window goes. It prints "drawing" once the first frame is swapped. Beside
// the preview it tells whether the window system shows OpenGL drawn there
// at all.
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    const HWND host = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(argv[1], nullptr, 10)));
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"KelvaneOpenGLChild";
    RegisterClassW(&windowClass);

    RECT client = {};
    GetClientRect(host, &client);
    const HWND child = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                       0, 0, client.right, client.bottom, host, nullptr, instance, nullptr);
    if (!child)
        return 1;
    const HDC dc = GetDC(child);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format))
        return 1;
    const HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context))
        return 1;

    bool first = true;
    while (IsWindow(host)) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        glViewport(0, 0, client.right, client.bottom);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(dc);
        if (first) {
            std::printf("drawing\n");
            std::fflush(stdout);
            first = false;
        }
        Sleep(40);
    }
    return 0;
}
