// System DLLs come from the system folder even when a DLL of the same name lies beside the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/system_dll.h"

namespace pv {
namespace {

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

std::wstring ModulePath(HMODULE m) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(m, path, MAX_PATH);
    return std::wstring(path, n);
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

class SystemDllTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t sys[MAX_PATH];
        const UINT n = ::GetSystemDirectoryW(sys, MAX_PATH);
        ASSERT_GT(n, 0u);
        systemDir = std::wstring(sys, n) + L"\\";
        exeDir = FolderOf(ModulePath(nullptr));
        // The same stand-in DLL in both places, under a name that no other DLL of the process uses.
        const std::wstring source = exeDir + L"planted\\iphlpapi.dll";
        ASSERT_TRUE(::CopyFileW(source.c_str(), (exeDir + kName).c_str(), FALSE));
        if (!::CopyFileW(source.c_str(), (systemDir + kName).c_str(), FALSE))
            GTEST_SKIP() << "the system folder is not writable here";
        copiedToSystem = true;
    }
    void TearDown() override {
        ::DeleteFileW((exeDir + kName).c_str());
        if (copiedToSystem) ::DeleteFileW((systemDir + kName).c_str());
    }
    static constexpr wchar_t kName[] = L"pvprobe.dll";
    std::wstring systemDir, exeDir;
    bool copiedToSystem = false;
};

TEST_F(SystemDllTest, LoadsFromTheSystemFolderWhereAPlainLoadTakesTheProgramsFolder) {
    HMODULE system = win32::LoadSystemLibrary(kName);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(SameFolder(FolderOf(ModulePath(system)), systemDir)) << "loaded " << ModulePath(system).size();
    ::FreeLibrary(system);

    // The control: a plain load by name searches the program's folder first.
    HMODULE plain = ::LoadLibraryW(kName);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(SameFolder(FolderOf(ModulePath(plain)), exeDir));
    ::FreeLibrary(plain);
}

}  // namespace
}  // namespace pv
