// ole32 and comctl32 bound when first needed: the apartment a thread gets with its first object,
// and the common controls the manifest chooses.
#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/win32/com.h"
#include "platform/win32/common_controls.h"

namespace pv {
namespace {

using Microsoft::WRL::ComPtr;

// Runs the body on a thread of its own, which starts without an apartment.
template <class F>
void OnNewThread(F body) {
    std::thread t(body);
    t.join();
}

HRESULT CreateFactory(ComPtr<IWICImagingFactory>& factory) {
    return win32::ComCreateInstance(CLSID_WICImagingFactory1, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
}

TEST(LateBoundCom, AThreadWithoutAnApartmentEntersASingleThreadedOneWithItsFirstObjectAndLeavesIt) {
    OnNewThread([] {
        {
            ComPtr<IWICImagingFactory> factory;
            ASSERT_EQ(CreateFactory(factory), S_OK);
            ASSERT_TRUE(factory);
            ComPtr<IWICImagingFactory> second;
            EXPECT_EQ(CreateFactory(second), S_OK) << "the same apartment serves the next object";
        }
        // The thread is in a single-threaded apartment now: it cannot become multithreaded.
        EXPECT_EQ(win32::ComInitialize(COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        win32::LeaveEnteredApartment();
        const HRESULT after = win32::ComInitialize(COINIT_MULTITHREADED);
        EXPECT_EQ(after, S_OK) << "the thread left the apartment";
        if (SUCCEEDED(after)) win32::ComUninitialize();
        win32::LeaveEnteredApartment();  // a second call does nothing
    });
}

TEST(LateBoundCom, AThreadWithAnApartmentOfItsOwnKeepsIt) {
    OnNewThread([] {
        win32::ComScope com(COINIT_MULTITHREADED);
        ASSERT_TRUE(com.Ok());
        ComPtr<IWICImagingFactory> factory;
        EXPECT_EQ(CreateFactory(factory), S_OK);
        win32::LeaveEnteredApartment();  // entered none: leaves nothing
        const HRESULT again = win32::ComInitialize(COINIT_MULTITHREADED);
        EXPECT_EQ(again, S_FALSE) << "still the thread's own multithreaded apartment";
        if (SUCCEEDED(again)) win32::ComUninitialize();
    });
}

// A process whose manifest asks for the common controls 6 (as Pulsivo.exe's does): the version is
// known from the activation context; the library is not loaded to tell it.
TEST(LateBoundCommonControls, TheVersionAManifestChoosesIsKnownWithoutLoadingTheLibrary) {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring manifest = std::wstring(folder) + L"pulsivo-test-cc6.manifest";
    const char text[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><dependency><dependentAssembly>"
        "<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
        " processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"
        "</dependentAssembly></dependency></assembly>";
    {
        HANDLE file = ::CreateFileW(manifest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(::WriteFile(file, text, sizeof text - 1, &written, nullptr));
        ::CloseHandle(file);
    }
    ACTCTXW actctx{};
    actctx.cbSize = sizeof actctx;
    actctx.lpSource = manifest.c_str();
    HANDLE context = ::CreateActCtxW(&actctx);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(::ActivateActCtx(context, &cookie));
    const bool loadedBefore = ::GetModuleHandleW(L"comctl32.dll") != nullptr;  // the version 6 library
    const std::uint32_t version = win32::comctl::Version();
    const bool loadedAfter = ::GetModuleHandleW(L"comctl32.dll") != nullptr;
    ::DeactivateActCtx(0, cookie);
    ::ReleaseActCtx(context);
    ::DeleteFileW(manifest.c_str());
    EXPECT_GE(version, 0x60000u) << (version >> 16) << "." << (version & 0xFFFF);
    EXPECT_LT(version, 0x70000u);
    if (!loadedBefore) {
        EXPECT_FALSE(loadedAfter) << "the library was loaded to tell its version";
    }
}

TEST(LateBoundCommonControls, TheLibraryIsLoadedOnceByNameAndAnswers) {
    HMODULE module = win32::comctl::Module();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(win32::comctl::Module(), module);
    EXPECT_EQ(::GetModuleHandleW(L"comctl32.dll"), module) << "the library the process uses by that name";
    const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    EXPECT_TRUE(win32::comctl::InitCommonControlsEx(&icc));
    HIMAGELIST list = win32::comctl::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(win32::comctl::ImageList_GetImageCount(list), 0);
    EXPECT_TRUE(win32::comctl::ImageList_Destroy(list));
}

}  // namespace
}  // namespace pv
