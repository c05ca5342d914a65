#pragma once

#include <cstdint>

namespace platform {

// A native window of any process: an X11 window id, or an HWND on Windows.
using NativeWindow = std::uintptr_t;

} // namespace platform
