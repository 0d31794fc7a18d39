/*
 * Points the registry and thread services at in-memory fakes: each DefaultService specialisation
 * returns a function-local singleton, and ResetAutostartFakes swaps both for fresh objects, so a
 * test starts with no keys, no open handles and zeroed counters. The value calls find their key
 * through the open-handle map, so they fail once CloseKey has dropped the handle.
 */
#include "fakes/fake_autostart.h"

namespace pv {

template <> IUserRegistry& DefaultService<IUserRegistry>() { return fake::UserKeys(); }
template <> IThreads& DefaultService<IThreads>() { return fake::Workers(); }

namespace fake {

FakeUserRegistry& UserKeys() {
    static FakeUserRegistry s;
    return s;
}
FakeThreads& Workers() {
    static FakeThreads s;
    return s;
}
void ResetAutostartFakes() {
    UserKeys() = FakeUserRegistry{};
    Workers() = FakeThreads{};
}

RegKeyHandle FakeUserRegistry::OpenKey(const std::u16string& path, bool create) {
    if (failOpen) return 0;
    if (keys.count(path) == 0) {
        if (!create) return 0;
        // A missing key is created, with no values, only when create is set.
        keys[path];
    }
    // Every open gets a new handle, even for a path that is already open.
    open[next] = path;
    return next++;
}

bool FakeUserRegistry::ValueExists(RegKeyHandle key, const std::u16string& name) {
    auto k = open.find(key);
    return k != open.end() && keys[k->second].count(name) != 0;
}

bool FakeUserRegistry::DeleteValue(RegKeyHandle key, const std::u16string& name) {
    auto k = open.find(key);
    return k != open.end() && keys[k->second].erase(name) != 0;
}

bool FakeUserRegistry::WriteString(RegKeyHandle key, const std::u16string& name, const std::u16string& value) {
    auto k = open.find(key);
    if (k == open.end() || failWrite) return false;
    keys[k->second][name] = value;
    return true;
}

}  // namespace fake
}  // namespace pv
