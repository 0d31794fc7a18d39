// The web link opens on a thread of its own, in a single-threaded COM apartment: the shell may hand
// the link to extensions that need one.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "app/open_link.h"
#include "platform/shell.h"

namespace pv {
namespace {

// The shell, replaced by a record of the thread and COM apartment its request comes from.
class ApartmentRecorder : public IShell {
public:
    ApartmentRecorder() : Done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~ApartmentRecorder() override { ::CloseHandle(Done_); }
    ApartmentRecorder(const ApartmentRecorder&) = delete;
    ApartmentRecorder& operator=(const ApartmentRecorder&) = delete;

    void Execute(const TShellRequest& request) override {
        APTTYPEQUALIFIER qualifier{};
        result = ::CoGetApartmentType(&apartment, &qualifier);
        thread = ::GetCurrentThreadId();
        file = request.File;
        ::SetEvent(Done_);  // last: the test goes on and frees this object
    }
    std::u16string SystemFolder() override { return {}; }
    bool WaitForRequest() const { return ::WaitForSingleObject(Done_, 10000) == WAIT_OBJECT_0; }

    HRESULT result = E_FAIL;
    APTTYPE apartment = APTTYPE_CURRENT;
    DWORD thread = 0;
    std::u16string file;

private:
    HANDLE Done_;
};

TEST(LinkThread, ShellRequestRunsInASingleThreadedApartmentOfItsOwnThread) {
    ApartmentRecorder recorder;
    Service<IShell>::Override(&recorder);
    OpenLink(u"www.example.com");
    const bool requested = recorder.WaitForRequest();
    Service<IShell>::Override(nullptr);
    ASSERT_TRUE(requested) << "the link thread made no shell request";
    EXPECT_NE(recorder.thread, ::GetCurrentThreadId());
    EXPECT_EQ(recorder.result, S_OK) << "COM is not initialised on the link thread";
    // The first single-threaded apartment of a process is its main one.
    EXPECT_TRUE(recorder.apartment == APTTYPE_STA || recorder.apartment == APTTYPE_MAINSTA) << recorder.apartment;
    EXPECT_EQ(recorder.file, u"http://www.example.com");
}

}  // namespace
}  // namespace pv
