// The control program of bench/churn.sh: what any tray program that watches the interfaces does,
// and nothing else. Every 1.6 s it reads the interface table (GetIfTable2 + FreeMibTable) and puts
// the number of rows into the tip of its one tray icon.
//
// With a probe named, it also does one of the things Pulsivo does when an interface appears or goes,
// once for every interface that appeared or went since the last read, so that the memory each of
// them costs inside Wine shows apart from Pulsivo's own:
//   window  an interface that appears gets a hidden window of its own (a class of this program's,
//           registered once), destroyed when the interface goes
//   notify  an interface that appears gets a second tray icon (add), removed when it goes (delete)
//   icon    an interface that appears gets two icons made from pixels (CreateIconIndirect), destroyed
//           when it goes
//   file    an interface that goes gets a section in churn_ref.ini beside the program, written whole
//           to a temporary file that then replaces the old one (ReplaceFileW)
//   table   every read keeps a copy of every row, in two buffers that take turns (as a program does
//           that reads the table on a timer thread and hands the copy to its window thread); the
//           buffers grow as vectors do
// Usage: churn_ref.exe [none|window|notify|icon|file|table] [seconds]   (ends by itself after that
//        many seconds; default: runs until its window is closed)
//        churn_ref.exe key ALIAS FILE   writes the key ({GUID}) of the interface with that alias to
//        FILE (UTF-8, one line) and ends; exit code 1 when no interface has that alias
#include <winsock2.h>
#include <windows.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr UINT_PTR kReadTimer = 1;
constexpr UINT_PTR kQuitTimer = 2;
constexpr UINT kReadPeriodMs = 1600;
constexpr UINT kIconId = 1;
constexpr UINT kProbeIconId = 2;
constexpr int kProbeIconSize = 16;
constexpr wchar_t kClass[] = L"PulsivoChurnRef";
constexpr wchar_t kProbeClass[] = L"PulsivoChurnRefProbe";

enum class Probe { None, Window, Notify, Icon, File, Table };

std::wstring KeyOf(const GUID& g) {
    wchar_t text[64] = {};
    ::StringFromGUID2(g, text, 64);
    return text;
}

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// What one interface holds while the window, notify or icon probe runs.
struct ProbeObjects {
    HWND window = nullptr;
    UINT iconId = 0;
    HICON icons[2] = {};
};

struct State {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    Probe probe = Probe::None;
    NOTIFYICONDATAW nid{};
    bool read = false;  // the table was read once: later differences are appearances and goings
    std::map<GUID, ProbeObjects, GuidLess> present;
    UINT nextIconId = kProbeIconId;
    std::wstring iniPath;
    std::vector<std::wstring> gone;  // the sections of churn_ref.ini
    std::vector<MIB_IF_ROW2> copies[2];  // the table probe's buffers
};

State gState;

HICON MakeIcon() {
    std::vector<DWORD> pixels(kProbeIconSize * kProbeIconSize, 0xFF2080C0u);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kProbeIconSize;
    bi.bmiHeader.biHeight = -kProbeIconSize;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP color = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (color == nullptr) return nullptr;
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(DWORD));
    std::vector<BYTE> maskBits(static_cast<std::size_t>((kProbeIconSize + 15) / 16 * 2) * kProbeIconSize, 0);
    HBITMAP mask = ::CreateBitmap(kProbeIconSize, kProbeIconSize, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = mask != nullptr ? ::CreateIconIndirect(&info) : nullptr;
    ::DeleteObject(color);
    if (mask != nullptr) ::DeleteObject(mask);
    return icon;
}

void WriteIniWhole() {
    std::wstring text = L"\xFEFF";
    for (const std::wstring& key : gState.gone) text += L"[" + key + L"]\r\nOwnIcon=0\r\nInetIcon=1\r\nIconSet=Default\r\n\r\n";
    const std::wstring temp = gState.iniPath + L".tmp";
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &wrote, nullptr);
    ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (::GetFileAttributesW(gState.iniPath.c_str()) == INVALID_FILE_ATTRIBUTES ||
        !::ReplaceFileW(gState.iniPath.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        ::MoveFileExW(temp.c_str(), gState.iniPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void ProbeAppeared(ProbeObjects& objects) {
    switch (gState.probe) {
    case Probe::Window:
        objects.window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kProbeClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                           gState.instance, nullptr);
        break;
    case Probe::Notify: {
        NOTIFYICONDATAW probe = gState.nid;
        probe.uID = objects.iconId = gState.nextIconId++;
        probe.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
        ::Shell_NotifyIconW(NIM_ADD, &probe);
        break;
    }
    case Probe::Icon:
        for (HICON& icon : objects.icons) icon = MakeIcon();
        break;
    default:
        break;
    }
}

// The program's end is no going: the file is left as it is.
void ProbeGone(const GUID& guid, ProbeObjects& objects, bool ending = false) {
    switch (gState.probe) {
    case Probe::Window:
        if (objects.window != nullptr) ::DestroyWindow(objects.window);
        break;
    case Probe::Notify: {
        if (objects.iconId == 0) break;
        NOTIFYICONDATAW probe = gState.nid;
        probe.uID = objects.iconId;
        probe.uFlags = 0;
        ::Shell_NotifyIconW(NIM_DELETE, &probe);
        break;
    }
    case Probe::Icon:
        for (HICON icon : objects.icons)
            if (icon != nullptr) ::DestroyIcon(icon);
        break;
    case Probe::File:
        if (ending) break;
        gState.gone.push_back(KeyOf(guid));
        WriteIniWhole();
        break;
    default:
        break;
    }
}

void ReadTable() {
    PMIB_IF_TABLE2 table = nullptr;
    if (::GetIfTable2(&table) != NO_ERROR || table == nullptr) return;
    // An interface is there while its media state is known: Wine keeps a row for every interface
    // that ever existed, its state unknown once it is gone (Pulsivo leaves such rows out too).
    std::set<GUID, GuidLess> now;
    for (ULONG i = 0; i < table->NumEntries; ++i)
        if (table->Table[i].MediaConnectState != MediaConnectStateUnknown) now.insert(table->Table[i].InterfaceGuid);
    const ULONG rows = table->NumEntries;
    if (gState.probe == Probe::Table) {
        std::vector<MIB_IF_ROW2>& copy = gState.copies[0];
        copy.resize(rows);
        std::copy(table->Table, table->Table + rows, copy.begin());
        std::swap(gState.copies[0], gState.copies[1]);
    }
    ::FreeMibTable(table);

    for (auto it = gState.present.begin(); it != gState.present.end();) {
        if (now.count(it->first) != 0) {
            ++it;
            continue;
        }
        ProbeGone(it->first, it->second);
        it = gState.present.erase(it);
    }
    for (const GUID& guid : now) {
        auto [it, added] = gState.present.try_emplace(guid);
        if (added && gState.read) ProbeAppeared(it->second);
    }
    gState.read = true;

    std::swprintf(gState.nid.szTip, sizeof gState.nid.szTip / sizeof(wchar_t), L"churn_ref: %lu interfaces", rows);
    gState.nid.uFlags = NIF_TIP;
    ::Shell_NotifyIconW(NIM_MODIFY, &gState.nid);
}

LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        if (wp == kReadTimer) ReadTable();
        if (wp == kQuitTimer) ::DestroyWindow(wnd);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(wnd, msg, wp, lp);
    }
}

int WriteKey(const wchar_t* alias, const wchar_t* path) {
    PMIB_IF_TABLE2 table = nullptr;
    if (::GetIfTable2(&table) != NO_ERROR || table == nullptr) return 1;
    std::wstring key;
    for (ULONG i = 0; i < table->NumEntries && key.empty(); ++i)
        if (std::wcscmp(table->Table[i].Alias, alias) == 0) key = KeyOf(table->Table[i].InterfaceGuid);
    ::FreeMibTable(table);
    if (key.empty()) return 1;
    FILE* out = _wfopen(path, L"wb");
    if (out == nullptr) return 2;
    for (wchar_t c : key) std::fputc(static_cast<char>(c), out);  // a GUID's text is ASCII
    std::fputc('\n', out);
    std::fclose(out);
    return 0;
}

bool ParseProbe(const wchar_t* name, Probe& probe) {
    static const std::pair<const wchar_t*, Probe> kNames[] = {
        {L"none", Probe::None}, {L"window", Probe::Window}, {L"notify", Probe::Notify},
        {L"icon", Probe::Icon}, {L"file", Probe::File}, {L"table", Probe::Table}};
    for (const auto& [text, value] : kNames) {
        if (std::wcscmp(name, text) == 0) {
            probe = value;
            return true;
        }
    }
    return false;
}

bool RegisterClassNamed(HINSTANCE instance, const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    return ::RegisterClassExW(&wc) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) return 2;
    if (argc == 4 && std::wcscmp(argv[1], L"key") == 0) return WriteKey(argv[2], argv[3]);
    long seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::iswdigit(argv[i][0])) seconds = std::wcstol(argv[i], nullptr, 10);
        else if (!ParseProbe(argv[i], gState.probe)) return 2;
    }
    ::LocalFree(argv);

    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    gState.iniPath = exe;
    gState.iniPath = gState.iniPath.substr(0, gState.iniPath.find_last_of(L'\\') + 1) + L"churn_ref.ini";
    gState.instance = instance;
    if (!RegisterClassNamed(instance, kClass, WndProc) || !RegisterClassNamed(instance, kProbeClass, ::DefWindowProcW))
        return 1;
    gState.window = ::CreateWindowExW(0, kClass, L"churn_ref", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                      instance, nullptr);
    if (gState.window == nullptr) return 1;

    NOTIFYICONDATAW& nid = gState.nid;
    nid.cbSize = sizeof nid;
    nid.hWnd = gState.window;
    nid.uID = kIconId;
    nid.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    nid.uCallbackMessage = kCallbackMessage;
    nid.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    std::wcscpy(nid.szTip, L"churn_ref");
    if (!::Shell_NotifyIconW(NIM_ADD, &nid)) return 3;

    ReadTable();
    ::SetTimer(gState.window, kReadTimer, kReadPeriodMs, nullptr);
    if (seconds > 0) ::SetTimer(gState.window, kQuitTimer, static_cast<UINT>(seconds * 1000), nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    for (auto& [guid, objects] : gState.present) ProbeGone(guid, objects);
    nid.uFlags = 0;
    ::Shell_NotifyIconW(NIM_DELETE, &nid);
    return 0;
}
