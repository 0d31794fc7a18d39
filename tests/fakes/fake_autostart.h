#pragma once
// The current user's registry in memory, and worker threads that run at once on the caller's thread.
#include <functional>
#include <map>
#include <string>

#include "platform/threads.h"
#include "platform/user_registry.h"

namespace pv::fake {

class FakeUserRegistry : public IUserRegistry {
public:
    RegKeyHandle OpenKey(const std::u16string& path, bool create) override;
    void CloseKey(RegKeyHandle key) override { open.erase(key); }
    bool ValueExists(RegKeyHandle key, const std::u16string& name) override;
    bool DeleteValue(RegKeyHandle key, const std::u16string& name) override;
    bool WriteString(RegKeyHandle key, const std::u16string& name, const std::u16string& value) override;
    bool KeepsLogonStartElsewhere() const override { return elsewhere; }
    bool LogonStartExists() override { return entry; }
    bool SetLogonStart(bool enable) override {
        ++entryWrites;
        if (!failWrite) entry = enable;
        return !failWrite;
    }

    // A system whose log-on start is an entry of its own (as a Linux desktop's), and that entry.
    bool elsewhere = false;
    bool entry = false;
    int entryWrites = 0;
    // Keys by path, each with its string values.
    std::map<std::u16string, std::map<std::u16string, std::u16string>> keys;
    std::map<RegKeyHandle, std::u16string> open;  // keys not yet closed
    RegKeyHandle next = 0x300;
    bool failOpen = false;
    bool failWrite = false;
};

class FakeThreads : public IThreads {
public:
    void StartDetached(std::function<void()> body) override {
        ++started;
        body();
    }
    int started = 0;
};

FakeUserRegistry& UserKeys();
FakeThreads& Workers();
void ResetAutostartFakes();

}  // namespace pv::fake
