#pragma once
// The program with its real window, set up as Pulsivo.exe sets itself up, over an interface settings
// file the test writes into this user's data folder (and no options file). Both settings files go
// again afterwards, and the folder too when the test made it: the tests after this one find none.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/process_setup.h"
#include "app/program.h"
#include "platform/win32/application.h"
#include "platform/win32/com.h"
#include "win32app/main_window.h"

namespace pv::test {

// %LOCALAPPDATA%\Pulsivo, without a closing backslash.
inline std::wstring DataFolder() {
    wchar_t path[MAX_PATH];
    ::SHGetSpecialFolderPathW(nullptr, path, CSIDL_LOCAL_APPDATA, FALSE);
    return std::wstring(path) + L"\\Pulsivo";
}

class ProgramWithIntfsFileTest : public ::testing::Test {
protected:
    // Writes the interface settings (UTF-16 after its byte-order mark), removes the options file, and
    // sets the process up as the program does before its window exists. Call it from SetUp, inside
    // ASSERT_NO_FATAL_FAILURE; the window and the program are the test's to make.
    void SetUpWithIntfsFile(const std::wstring& text) {
        CreatedFolder_ = ::CreateDirectoryW(DataFolder().c_str(), nullptr) != FALSE;
        IntfsFile_ = DataFolder() + L"\\PvoIntfs.ini";
        ::DeleteFileW(OptsFile().c_str());
        HANDLE f = ::CreateFileW(IntfsFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        const unsigned char bom[2] = {0xFF, 0xFE};
        ::WriteFile(f, bom, 2, &n, nullptr);
        ::WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &n, nullptr);
        ::CloseHandle(f);
        SetUpProcessWide();
        ProcessSetUp_ = true;
        win32::TheApplication().CreateOwnerWindow();
    }
    void TearDown() override {
        if (program) program->ShutDown();
        program.reset();
        window.reset();
        if (ProcessSetUp_) TearDownProcessWide();
        if (IntfsFile_.empty()) return;  // the test ended before it wrote anything
        ::DeleteFileW(IntfsFile_.c_str());
        ::DeleteFileW(OptsFile().c_str());
        if (CreatedFolder_) ::RemoveDirectoryW(DataFolder().c_str());
    }
    static std::wstring OptsFile() { return DataFolder() + L"\\PvoOpts.ini"; }

    win32::ComScope com{COINIT_APARTMENTTHREADED};  // the icon sets' pictures are decoded through COM
    std::unique_ptr<win32::MainWindow> window;
    std::unique_ptr<TProgram> program;

private:
    std::wstring IntfsFile_;
    bool CreatedFolder_ = false;
    bool ProcessSetUp_ = false;
};

}  // namespace pv::test
