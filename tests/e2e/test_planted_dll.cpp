// A DLL planted beside a downloaded Pulsivo.exe under a system DLL's name is never loaded.
#include "e2e/driver.h"

namespace pv::e2e {
namespace {

class PlantedDll : public PulsivoTest {
protected:
    void SetUp() override {
        PulsivoTest::SetUp();
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"pulsivo-planted\\";
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW((ExeDir() + L"Pulsivo.exe").c_str(), (folder_ + L"Pulsivo.exe").c_str(), FALSE));
        ASSERT_TRUE(::CopyFileW((ExeDir() + L"planted\\iphlpapi.dll").c_str(), (folder_ + L"iphlpapi.dll").c_str(),
                                FALSE));
        ::DeleteFileW(Marker().c_str());
        // Under Wine a DLL in the program's folder wins only when native DLLs are preferred for it:
        // ask for that, so that a plain LoadLibrary of the name would take the planted one.
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kOverrides, L"iphlpapi", REG_SZ, L"native,builtin",
                          sizeof(L"native,builtin"));
    }
    void TearDown() override {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverrides, L"iphlpapi");
        ::DeleteFileW(Marker().c_str());
        ::DeleteFileW((folder_ + L"Pulsivo.exe").c_str());
        ::DeleteFileW((folder_ + L"iphlpapi.dll").c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    std::wstring Marker() const { return folder_ + L"planted-dll-loaded.txt"; }

    static constexpr wchar_t kOverrides[] = L"Software\\Wine\\AppDefaults\\Pulsivo.exe\\DllOverrides";
    std::wstring folder_;
};

TEST_F(PlantedDll, TheSystemCopyIsLoadedNotTheOneBesideTheProgram) {
    Pulsivo p(L"/tray", folder_ + L"Pulsivo.exe");
    ASSERT_TRUE(p.WaitForWindow());
    Sleep(1500);  // past the first ticks: the interface table has been read
    EXPECT_FALSE(FileExists(Marker())) << "the planted iphlpapi.dll was loaded";
    p.Exit();
}

}  // namespace
}  // namespace pv::e2e
