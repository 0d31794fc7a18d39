// Linux has no registry: no key opens. The log-on start is a desktop entry in the XDG autostart
// folder instead, written whole (a temporary file renamed over it) and removed by the same switch
// as on Windows.
#include "platform/user_registry.h"

#include "platform/application.h"
#include "platform/files.h"
#include "platform/linux/autostart_entry.h"
#include "platform/linux/native_path.h"
#include "platform/linux/xdg_folders.h"
#include "platform/utf.h"

namespace pv {
namespace linuxsys {
namespace {

std::u16string AutostartFolder() { return Utf8ToUtf16(ConfigHome(RealSystem()) + "/" + kAutostartFolderName); }
std::u16string AutostartFile() { return AutostartFolder() + u"/" + Utf8ToUtf16(kAutostartFileName); }

class LinuxUserRegistry : public IUserRegistry {
public:
    RegKeyHandle OpenKey(const std::u16string&, bool) override { return 0; }
    void CloseKey(RegKeyHandle) override {}
    bool ValueExists(RegKeyHandle, const std::u16string&) override { return false; }
    bool DeleteValue(RegKeyHandle, const std::u16string&) override { return false; }
    bool WriteString(RegKeyHandle, const std::u16string&, const std::u16string&) override { return false; }

    bool KeepsLogonStartElsewhere() const override { return true; }
    bool LogonStartExists() override { return Files().FileExists(AutostartFile()); }
    bool SetLogonStart(bool enable) override {
        IFiles& files = Files();
        const std::u16string target = AutostartFile();
        if (!enable) return !files.FileExists(target) || files.DeleteFile(target);
        const std::optional<std::string> executable = NativePath(App().ExePath());
        if (!executable) return false;
        const std::u16string folder = AutostartFolder();
        if (!files.DirectoryExists(folder) && !files.CreateDir(folder)) return false;
        const std::u16string temporary = files.CreateTempFile(folder);
        if (temporary.empty()) return false;
        if (!files.WriteFile(temporary, AutostartEntry(*executable)) || !files.MoveFile(temporary, target)) {
            files.DeleteFile(temporary);
            return false;
        }
        return true;
    }
};

}  // namespace
}  // namespace linuxsys

template <> IUserRegistry& DefaultService<IUserRegistry>() {
    static linuxsys::LinuxUserRegistry s;
    return s;
}

}  // namespace pv
