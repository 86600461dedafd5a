#pragma once
// Drawing the launcher window into a memory bitmap: the verification run's preview.

#include "launcher/launcher_window_win32.hpp"

#include <windows.h>

namespace vorn {

// WM_PRINT for the launcher window: its own background and client area, then each control
// in creation order at its place, so that the capture holds what the screen shows.
void printWithChildren(const LauncherWindow& launcher, HWND window, HDC dc, LPARAM flags);

} // namespace vorn
