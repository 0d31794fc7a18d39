// The smallest useful tray program: one hidden window and one notification-area icon, nothing
// else. bench/measure.sh runs it beside Pulsivo.exe as the floor for memory and start-up time.
// Usage: ref_tray.exe [seconds]  — ends by itself after that many seconds (default: runs until
// its window is closed).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <cwctype>

namespace {

constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr UINT_PTR kQuitTimer = 1;
constexpr UINT kIconId = 1;

LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        if (wp == kQuitTimer) DestroyWindow(wnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(wnd, msg, wp, lp);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdLine, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"PulsivoRefTray";
    if (!RegisterClassExW(&wc)) return 1;
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"ref_tray", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, instance, nullptr);
    if (!wnd) return 1;

    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = wnd;
    nid.uID = kIconId;
    nid.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    nid.uCallbackMessage = kCallbackMessage;
    nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wcscpy(nid.szTip, L"ref_tray");
    if (!Shell_NotifyIconW(NIM_ADD, &nid)) return 2;

    if (cmdLine && std::iswdigit(cmdLine[0])) {
        const long seconds = std::wcstol(cmdLine, nullptr, 10);
        SetTimer(wnd, kQuitTimer, static_cast<UINT>(seconds * 1000), nullptr);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Shell_NotifyIconW(NIM_DELETE, &nid);
    return 0;
}
