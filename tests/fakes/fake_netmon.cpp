#include "fakes/fake_netmon.h"

namespace pv {

template <>
IConnectivity& DefaultService<IConnectivity>() {
    return fake::Nlm();
}
template <>
IRegistryReader& DefaultService<IRegistryReader>() {
    return fake::Registry();
}

namespace fake {
namespace {

class Connection : public INlmConnection {
public:
    Connection(FakeConnectivity& owner, FakeConnectivity::Connection data) : owner_(owner), data_(data) {
        ++owner_.liveConnections;
    }
    ~Connection() override { --owner_.liveConnections; }
    bool GetAdapterId(TGuid& adapter) override {
        ++owner_.adapterIdCalls;
        if (data_.failAdapterId) return false;
        adapter = data_.adapter;
        return true;
    }
    bool GetConnectivity(std::uint32_t& connectivity) override {
        ++owner_.connectivityCalls;
        if (data_.failConnectivity) return false;
        connectivity = data_.connectivity;
        return true;
    }

private:
    FakeConnectivity& owner_;
    FakeConnectivity::Connection data_;
};

class Enumerator : public INlmConnections {
public:
    explicit Enumerator(FakeConnectivity& owner) : owner_(owner), snapshot_(owner.connections) {
        ++owner_.liveEnumerators;
    }
    ~Enumerator() override { --owner_.liveEnumerators; }
    std::unique_ptr<INlmConnection> Next() override {
        if (static_cast<int>(next_) == owner_.failNextAt || next_ >= snapshot_.size()) return nullptr;
        return std::make_unique<Connection>(owner_, snapshot_[next_++]);
    }

private:
    FakeConnectivity& owner_;
    std::vector<FakeConnectivity::Connection> snapshot_;
    std::size_t next_ = 0;
};

class Manager : public INlmManager {
public:
    explicit Manager(FakeConnectivity& owner) : owner_(owner) { ++owner_.liveManagers; }
    ~Manager() override { --owner_.liveManagers; }
    std::unique_ptr<INlmConnections> GetNetworkConnections() override {
        if (owner_.failEnumerate) return nullptr;
        ++owner_.enumerations;
        return std::make_unique<Enumerator>(owner_);
    }

private:
    FakeConnectivity& owner_;
};

}  // namespace

std::unique_ptr<INlmManager> FakeConnectivity::CreateManager() {
    ++creates;
    if (failCreate) return nullptr;
    return std::make_unique<Manager>(*this);
}

bool FakeRegistryReader::SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names) {
    ++reads;
    const auto it = keys.find(path);
    if (it == keys.end()) return false;
    names.clear();
    for (const std::u16string& name : it->second) {
        if (failAfter >= 0 && static_cast<int>(names.size()) >= failAfter) break;
        names.push_back(name);
    }
    return true;
}

FakeConnectivity& Nlm() {
    static FakeConnectivity nlm;
    return nlm;
}

FakeRegistryReader& Registry() {
    static FakeRegistryReader registry;
    return registry;
}

void ResetNetmonFakes() {
    Nlm() = FakeConnectivity{};
    Registry() = FakeRegistryReader{};
}

}  // namespace fake
}  // namespace pv
