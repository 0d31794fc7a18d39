#pragma once
// Starts the real Pulsivo.exe (beside this test program) and drives it from outside.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tray/icon_ids.h"

namespace pv::e2e {

// Command id of the settings window's exit item, as its menu sends it.
inline constexpr UINT kExitCommand = 100;
inline constexpr UINT kMsgShowSettings = WM_USER + 10;

inline std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

inline bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!done()) {
        if (::GetTickCount64() >= end) return false;
        ::Sleep(20);
    }
    return true;
}

inline std::wstring ExeDir() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

struct WindowQuery {
    DWORD pid;
    const wchar_t* cls;
    HWND found;
};

inline HWND FindTopLevel(DWORD pid, const wchar_t* cls) {
    WindowQuery q{pid, cls, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* q = reinterpret_cast<WindowQuery*>(lp);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            wchar_t name[64];
            if (owner == q->pid && ::GetClassNameW(h, name, 64) && lstrcmpW(name, q->cls) == 0) {
                q->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&q));
    return q.found;
}

inline HWND FindMainWindow(DWORD pid) { return FindTopLevel(pid, L"TfrmMainPLV"); }

inline std::wstring BoxText(HWND box);

// A message box of the process, once its text is in place (the dialog exists a moment before its
// text does); nullptr when none appears in time.
inline HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs) {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindTopLevel(pid, L"#32770")) != nullptr; }, timeoutMs);
    if (box != nullptr) WaitUntil([&] { return !BoxText(box).empty() || !::IsWindow(box); }, 3000);
    return box;
}

inline void DismissMessageBox(HWND box) { ::PostMessageW(box, WM_COMMAND, IDOK, 0); }

inline std::wstring BoxText(HWND box) {
    std::wstring text;
    ::EnumChildWindows(
        box,
        [](HWND h, LPARAM lp) -> BOOL {
            wchar_t cls[32];
            wchar_t buf[512];
            if (::GetClassNameW(h, cls, 32) && lstrcmpiW(cls, L"Static") == 0 && ::GetWindowTextW(h, buf, 512) > 0)
                *reinterpret_cast<std::wstring*>(lp) += buf;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

class Pulsivo {
public:
    explicit Pulsivo(const std::wstring& args, const std::wstring& exe = ExeDir() + L"Pulsivo.exe") {
        Exe_ = exe;
        std::wstring cmd = L"\"" + Exe_ + L"\"";
        if (!args.empty()) cmd += L" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        Started_ = ::CreateProcessW(Exe_.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                    &Pi_) != FALSE;
        EXPECT_TRUE(Started_) << "cannot start " << Narrow(Exe_);
        if (Started_) ::WaitForInputIdle(Pi_.hProcess, 10000);
    }
    ~Pulsivo() {
        if (!Started_) return;
        if (Running()) {
            ::TerminateProcess(Pi_.hProcess, 1);
            ::WaitForSingleObject(Pi_.hProcess, 10000);
        }
        ::CloseHandle(Pi_.hThread);
        ::CloseHandle(Pi_.hProcess);
    }
    Pulsivo(const Pulsivo&) = delete;
    Pulsivo& operator=(const Pulsivo&) = delete;

    DWORD ProcessId() const { return Pi_.dwProcessId; }
    bool Running() const { return Started_ && ::WaitForSingleObject(Pi_.hProcess, 0) == WAIT_TIMEOUT; }
    bool WaitForExit(DWORD ms) const { return Started_ && ::WaitForSingleObject(Pi_.hProcess, ms) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = 0;
        ::GetExitCodeProcess(Pi_.hProcess, &code);
        return code;
    }
    bool WaitForWindow(DWORD ms = 15000) {
        return WaitUntil([&] { return (Window_ = FindMainWindow(ProcessId())) != nullptr || !Running(); }, ms) &&
               Window_ != nullptr;
    }
    HWND Window() const { return Window_; }
    void ShowViaMessage() const { ::PostMessageW(Window_, kMsgShowSettings, 0, 0); }
    // Chooses the exit item of the settings window's menu, as a click on it does.
    void Exit() {
        if (!Running()) return;
        ::PostMessageW(Window_, WM_COMMAND, kExitCommand, 0);
        EXPECT_TRUE(WaitForExit(15000)) << "Pulsivo did not end";
    }

private:
    std::wstring Exe_;
    PROCESS_INFORMATION Pi_{};
    bool Started_ = false;
    HWND Window_ = nullptr;
};

// ---- Driving the settings window and reading the notification area from outside ----

// Ids of the settings window's controls (the default button has IDOK).
inline constexpr int kIdComboBoxIntf = 1001;
inline constexpr int kIdCheckBoxShowIcon = 1003;
inline constexpr int kIdRadioBtnAlways = 1004;
inline constexpr int kIdRadioBtnOnly = 1005;
inline constexpr int kIdComboBoxIconSet = 1008;
inline constexpr int kIdBtnOk = IDOK;
inline constexpr int kIdBtnCancel = 1010;
// Menu commands: the options items have fixed ids; the language items follow the first free one
// in the order of the language file.
inline constexpr UINT kCmdStartup = 101;
inline constexpr UINT kCmdExcludeSvc = 102;
inline constexpr UINT kCmdBytes = 103;
inline constexpr UINT kCmdShowRates = 104;
inline constexpr UINT kCmdFirstLanguage = 0x1000;

inline std::wstring WindowText(HWND h) {
    wchar_t buf[512] = {};
    DWORD_PTR n = 0;
    if (!::SendMessageTimeoutW(h, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &n))
        return L"<no answer>";
    return std::wstring(buf, static_cast<std::size_t>(n));
}

inline int ComboCount(HWND combo) { return static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0)); }
inline int ComboSelection(HWND combo) { return static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
inline std::wstring ComboItem(HWND combo, int index) {
    const LRESULT len = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (len == CB_ERR) return {};
    std::wstring text(static_cast<std::size_t>(len) + 1, L'\0');
    const LRESULT n = ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(n == CB_ERR ? 0 : static_cast<std::size_t>(n));
    return text;
}
// A new selection, as the user picking an item does: the box changes, then tells its parent.
// Sent, and answered once handled; a modal box the handler opens ends the wait after a while.
inline void ChooseComboItem(HWND parent, int id, int index) {
    HWND combo = ::GetDlgItem(parent, id);
    DWORD_PTR r = 0;
    ::SendMessageTimeoutW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 5000, &r);
    ::SendMessageTimeoutW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo),
                          SMTO_ABORTIFHUNG, 5000, &r);
}
// A click of a button, check box or radio button (the same wait as above).
inline void Click(HWND parent, int id) {
    DWORD_PTR r = 0;
    ::SendMessageTimeoutW(::GetDlgItem(parent, id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
}
inline bool IsChecked(HWND parent, int id) {
    return ::SendMessageW(::GetDlgItem(parent, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// Waits until the settings window has its controls, which it gets when it is first shown.
inline bool WaitForControls(HWND window, DWORD ms = 5000) {
    return WaitUntil([&] { return ::GetDlgItem(window, kIdBtnCancel) != nullptr; }, ms);
}
// Whether a process has loaded a DLL of that file name (any folder, any case).
inline bool ProcessHasModule(DWORD pid, const wchar_t* name) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    EXPECT_NE(process, nullptr);
    if (process == nullptr) return false;
    std::vector<HMODULE> modules(512);
    DWORD bytes = 0;
    bool found = false;
    if (::K32EnumProcessModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes)) {
        for (std::size_t i = 0; i < bytes / sizeof(HMODULE) && i < modules.size(); ++i) {
            wchar_t base[MAX_PATH] = {};
            if (::K32GetModuleBaseNameW(process, modules[i], base, MAX_PATH) != 0 && ::lstrcmpiW(base, name) == 0)
                found = true;
        }
    } else {
        ADD_FAILURE() << "the process's modules could not be listed";
    }
    ::CloseHandle(process);
    return found;
}
// Opens the settings window as another program would (message 1034), and waits for its controls.
inline bool OpenSettings(HWND window, DWORD ms = 5000) {
    return ::PostMessageW(window, kMsgShowSettings, 0, 0) && WaitForControls(window, ms);
}

inline bool Settle(HWND window) {
    DWORD_PTR r = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &r) != 0;
}

// Wine's notification area without a desktop panel: a small window "Wine System Tray" of the desktop
// process, in which every shown icon is a child window.
inline HWND TrayWindow() { return ::FindWindowW(nullptr, L"Wine System Tray"); }
inline int TrayIconCount() {
    HWND tray = TrayWindow();
    if (tray == nullptr || !::IsWindowVisible(tray)) return 0;
    int n = 0;
    ::EnumChildWindows(
        tray,
        [](HWND h, LPARAM lp) -> BOOL {
            if (::IsWindowVisible(h)) ++*reinterpret_cast<int*>(lp);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&n));
    return n;
}
inline bool WaitForTrayCount(int count, DWORD ms = 10000) {
    return WaitUntil([&] { return TrayIconCount() == count; }, ms);
}

// Every top-level window of a process with a class name.
inline std::vector<HWND> TopLevelWindows(DWORD pid, const wchar_t* cls) {
    struct Query {
        DWORD pid;
        const wchar_t* cls;
        std::vector<HWND> found;
    } q{pid, cls, {}};
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* q = reinterpret_cast<Query*>(lp);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            wchar_t name[64];
            if (owner == q->pid && ::GetClassNameW(h, name, 64) && lstrcmpW(name, q->cls) == 0) q->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&q));
    return q.found;
}

// The tips of the icons shown in Wine's notification area. The tray's tooltip control lives in the
// desktop process, so each text is fetched into that process's memory and read from there.
inline std::vector<std::wstring> TrayTips() {
    std::vector<std::wstring> tips;
    HWND tray = TrayWindow();
    DWORD pid = 0;
    if (tray == nullptr || ::GetWindowThreadProcessId(tray, &pid) == 0) return tips;
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process == nullptr) return tips;
    constexpr SIZE_T kChars = 1024;
    for (HWND tooltip : TopLevelWindows(pid, TOOLTIPS_CLASSW)) {
        const LRESULT count = ::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            auto* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, sizeof(TTTOOLINFOW) + kChars * 2,
                                                                MEM_COMMIT, PAGE_READWRITE));
            if (remote == nullptr) continue;
            TTTOOLINFOW info{};
            info.cbSize = sizeof info;
            info.lpszText = reinterpret_cast<LPWSTR>(remote + sizeof info);
            const wchar_t none = 0;
            std::wstring text(kChars, L'\0');
            DWORD_PTR found = 0;
            if (::WriteProcessMemory(process, remote, &info, sizeof info, nullptr) &&
                ::WriteProcessMemory(process, info.lpszText, &none, sizeof none, nullptr) &&
                ::SendMessageTimeoutW(tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote),
                                      SMTO_ABORTIFHUNG, 5000, &found) &&
                found != 0 && ::ReadProcessMemory(process, remote, &info, sizeof info, nullptr) &&
                ::ReadProcessMemory(process, remote + sizeof info, text.data(), (kChars - 1) * 2, nullptr) &&
                ::IsWindowVisible(info.hwnd)) {
                tips.push_back(text.c_str());
            }
            ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        }
    }
    ::CloseHandle(process);
    return tips;
}

// Every top-level window of a process, whatever its class.
inline std::vector<HWND> AllTopLevelWindows(DWORD pid) {
    struct Query {
        DWORD pid;
        std::vector<HWND> found;
    } q{pid, {}};
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* q = reinterpret_cast<Query*>(lp);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            if (owner == q->pid) q->found.push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&q));
    return q.found;
}
// A popup menu of the process on the screen; nullptr when none shows.
inline HWND ShownMenu(DWORD pid) {
    for (HWND h : TopLevelWindows(pid, L"#32768"))
        if (::IsWindowVisible(h)) return h;
    return nullptr;
}
// Takes every icon of the process out of the notification area by its window and id, as a
// crashed taskbar forgets them. The ids are the program's stable numbers: the all-interfaces
// icon's, and each interface key's (or one of the next few, where two keys meet on one number).
inline void ForgetIcons(DWORD pid, const std::vector<std::wstring>& keys) {
    std::vector<UINT> ids{kAllIntfsIconId};
    for (const std::wstring& key : keys) {
        const std::u16string text(key.begin(), key.end());
        for (UINT step = 0; step < 4; ++step) ids.push_back(static_cast<UINT>(IconIdOfKey(text)) + step);
    }
    for (HWND h : TopLevelWindows(pid, L"PulsivoTrayIconWindow")) {
        for (UINT id : ids) {
            NOTIFYICONDATAW nid{};
            nid.cbSize = sizeof nid;
            nid.hWnd = h;
            nid.uID = id;
            ::Shell_NotifyIconW(NIM_DELETE, &nid);
        }
    }
}
// The shell's announcement that the taskbar was (re)created, to every top-level window.
inline void BroadcastTaskbarCreated() {
    DWORD_PTR r = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::wstring& path) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buf[65536];
    DWORD n = 0;
    while (::ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
    ::CloseHandle(f);
    return bytes;
}
inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    const BOOL ok = ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(f);
    return ok && n == bytes.size();
}
// A settings file as text: UTF-16LE after its byte-order mark, or "" when it has none.
inline std::wstring ReadUtf16File(const std::wstring& path) {
    const std::string b = ReadBytes(path);
    if (b.size() < 2 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xFE) return {};
    std::wstring text((b.size() - 2) / 2, L'\0');
    std::memcpy(text.data(), b.data() + 2, text.size() * sizeof(wchar_t));
    return text;
}
// The lines of a text, without their line ends (CR LF or LF).
inline std::vector<std::wstring> TextLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}
// The lines of one section of an INI text ("key=value"), without regard to the case of its name.
inline std::vector<std::wstring> IniSection(const std::wstring& text, const std::wstring& section) {
    std::vector<std::wstring> lines;
    bool inside = false;
    for (const std::wstring& line : TextLines(text)) {
        if (!line.empty() && line.front() == L'[') {
            inside = lstrcmpiW(line.c_str(), (L"[" + section + L"]").c_str()) == 0;
        } else if (inside && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}
inline bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    for (const auto& l : lines)
        if (lstrcmpiW(l.c_str(), line.c_str()) == 0) return true;
    return false;
}

// The interface's key as the program writes it: the GUID in braces, upper case.
inline std::wstring KeyOf(const GUID& g) {
    wchar_t buf[64];
    ::StringFromGUID2(g, buf, 64);
    return ::CharUpperW(buf), std::wstring(buf);
}

// The per-user data folder, with a trailing delimiter.
inline std::wstring DataFolder() {
    wchar_t path[MAX_PATH];
    if (!::SHGetSpecialFolderPathW(nullptr, path, CSIDL_LOCAL_APPDATA, FALSE)) return {};
    return std::wstring(path) + L"\\Pulsivo\\";
}
inline std::wstring OptsFile() { return DataFolder() + L"PvoOpts.ini"; }
inline std::wstring IntfsFile() { return DataFolder() + L"PvoIntfs.ini"; }
inline bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The log-on start value, or "<none>".
inline std::wstring RunValue() {
    wchar_t buf[1024];
    DWORD size = sizeof buf;
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Pulsivo", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return L"<none>";
    return buf;
}

// Every test starts with no Pulsivo running and no settings files, and leaves no Pulsivo behind.
class PulsivoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::OpenMutexW(SYNCHRONIZE, FALSE, L"Pulsivo"), nullptr) << "Pulsivo runs";
        ::DeleteFileW(OptsFile().c_str());
        ::DeleteFileW(IntfsFile().c_str());
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Pulsivo");
    }
};

}  // namespace pv::e2e
