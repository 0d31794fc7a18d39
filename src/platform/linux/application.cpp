// The application object on Linux: title, owner window, the executable, the command line, and the
// folders the desktop's conventions give.
#include "platform/linux/application.h"

#include <glib.h>
#include <unistd.h>

#include "platform/application.h"
#include "platform/linux/glib_handles.h"
#include "platform/linux/native_path.h"
#include "platform/linux/xdg_folders.h"
#include "platform/utf.h"

namespace pv {
namespace linuxsys {
namespace {

constexpr char kSelfExe[] = "/proc/self/exe";
// What the kernel appends to the link when the executable was replaced or removed since the start.
constexpr std::string_view kDeletedSuffix = " (deleted)";

std::string ReadExeLink() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(kSelfExe, buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.ends_with(kDeletedSuffix)) buffer.resize(buffer.size() - kDeletedSuffix.size());
    return buffer;
}

std::u16string ProgramText(const std::string& path) { return ProgramPath(path).value_or(std::u16string()); }

class LinuxApplication : public IApplication {
public:
    std::u16string Title() const override { return Title_; }
    void SetTitle(const std::u16string& title) override { Title_ = title; }
    WindowHandle OwnerWindow() const override { return Owner_; }
    std::u16string ExePath() const override { return ProgramText(ReadExeLink()); }
    std::vector<std::u16string> Arguments() const override { return Arguments_; }
    std::u16string ProgramDataFolder() const override { return ProgramText(DataFolder(RealSystem(), ReadExeLink())); }
    std::u16string UserSettingsFolder() const override { return ProgramText(SettingsFolder(RealSystem())); }

    void SetArguments(std::vector<std::u16string> arguments) { Arguments_ = std::move(arguments); }
    void SetOwner(WindowHandle window) { Owner_ = window; }

private:
    std::u16string Title_ = kDefaultTitle;
    WindowHandle Owner_ = 0;
    std::vector<std::u16string> Arguments_;
};

LinuxApplication& TheApplication() {
    static LinuxApplication app;
    return app;
}

}  // namespace

std::u16string ArgumentText(const char* argument) {
    if (argument == nullptr) return {};
    const glib::TString valid(g_utf8_make_valid(argument, -1));
    return Utf8ToUtf16(valid.get());
}

void SetArguments(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc && argv != nullptr; ++i) arguments.push_back(ArgumentText(argv[i]));
    TheApplication().SetArguments(std::move(arguments));
}

void SetProgramArguments(std::vector<std::u16string> arguments) {
    TheApplication().SetArguments(std::move(arguments));
}

void SetOwnerWindow(WindowHandle window) { TheApplication().SetOwner(window); }

}  // namespace linuxsys

template <> IApplication& DefaultService<IApplication>() { return linuxsys::TheApplication(); }

}  // namespace pv
