/*
 * Sets the window's title bar to match the user's light or dark app setting, read from the
 * registry.
 */
#include "windows/win_theme.h"

#include <QWidget>

#include <dwmapi.h>
#include <windows.h>

namespace kovalta::host {

void applyWindowsTitleBarTheme(QWidget* window) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    // Any nonzero value counts as light, and FALSE is still sent, so the bar is set explicitly
    // either way.
    const BOOL dark = light == 0;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark,
                          sizeof(dark));
}

}  // namespace kovalta::host
