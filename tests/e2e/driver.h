#pragma once
// Starts the real Pulsivo.exe (beside this test program) and drives it from outside.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

inline HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs) {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindTopLevel(pid, L"#32770")) != nullptr; }, timeoutMs);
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
        exe_ = exe;
        std::wstring cmd = L"\"" + exe_ + L"\"";
        if (!args.empty()) cmd += L" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = ::CreateProcessW(exe_.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                    &pi_) != FALSE;
        EXPECT_TRUE(started_) << "cannot start " << Narrow(exe_);
        if (started_) ::WaitForInputIdle(pi_.hProcess, 10000);
    }
    ~Pulsivo() {
        if (!started_) return;
        if (Running()) {
            ::TerminateProcess(pi_.hProcess, 1);
            ::WaitForSingleObject(pi_.hProcess, 10000);
        }
        ::CloseHandle(pi_.hThread);
        ::CloseHandle(pi_.hProcess);
    }
    Pulsivo(const Pulsivo&) = delete;
    Pulsivo& operator=(const Pulsivo&) = delete;

    DWORD ProcessId() const { return pi_.dwProcessId; }
    bool Running() const { return started_ && ::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    bool WaitForExit(DWORD ms) const { return started_ && ::WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = 0;
        ::GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    bool WaitForWindow(DWORD ms = 15000) {
        return WaitUntil([&] { return (window_ = FindMainWindow(ProcessId())) != nullptr || !Running(); }, ms) &&
               window_ != nullptr;
    }
    HWND Window() const { return window_; }
    void ShowViaMessage() const { ::PostMessageW(window_, kMsgShowSettings, 0, 0); }
    // Chooses the exit item of the settings window's menu, as a click on it does.
    void Exit() {
        if (!Running()) return;
        ::PostMessageW(window_, WM_COMMAND, kExitCommand, 0);
        EXPECT_TRUE(WaitForExit(15000)) << "Pulsivo did not end";
    }

private:
    std::wstring exe_;
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
    HWND window_ = nullptr;
};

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
