// ole32 and comctl32 bound when first needed: the apartment a thread gets with its first object,
// and the common controls the manifest chooses.
#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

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
