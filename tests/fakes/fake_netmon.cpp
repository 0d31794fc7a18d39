/*
 * Fakes of the network list manager and a registry reader, each a function-static instance behind
 * the default services. A manager made by CreateManager hands out enumerators. Each enumerator
 * copies the owner's connection list when it is created and hands out connection objects one at a
 * time. Every object holds a reference to its owner and bumps a live counter in its constructor
 * and destructor, so tests can check that all were released. Injected flags make each step fail.
 */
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
    // The data is copied, so later edits to the owner's list do not change a connection already
    // handed out.
    Connection(FakeConnectivity& owner, FakeConnectivity::Connection data) : Owner_(owner), Data_(data) {
        ++Owner_.liveConnections;
    }
    ~Connection() override { --Owner_.liveConnections; }
    bool GetAdapterId(TGuid& adapter) override {
        ++Owner_.adapterIdCalls;
        if (Data_.failAdapterId) return false;
        adapter = Data_.adapter;
        return true;
    }
    bool GetConnectivity(std::uint32_t& connectivity) override {
        ++Owner_.connectivityCalls;
        if (Data_.failConnectivity) return false;
        connectivity = Data_.connectivity;
        return true;
    }

private:
    FakeConnectivity& Owner_;
    FakeConnectivity::Connection Data_;
};

class Enumerator : public INlmConnections {
public:
    // Snapshots the list, so connections added after GetNetworkConnections do not show up in that
    // enumeration.
    explicit Enumerator(FakeConnectivity& owner) : Owner_(owner), Snapshot_(owner.connections) {
        ++Owner_.liveEnumerators;
    }
    ~Enumerator() override { --Owner_.liveEnumerators; }
    std::unique_ptr<INlmConnection> Next() override {
        // Next_ does not advance on failure, so once the index reaches `failNextAt`, every later
        // call also returns nullptr.
        if (static_cast<int>(Next_) == Owner_.failNextAt || Next_ >= Snapshot_.size()) return nullptr;
        return std::make_unique<Connection>(Owner_, Snapshot_[Next_++]);
    }

private:
    FakeConnectivity& Owner_;
    std::vector<FakeConnectivity::Connection> Snapshot_;
    std::size_t Next_ = 0;
};

class Manager : public INlmManager {
public:
    explicit Manager(FakeConnectivity& owner) : Owner_(owner) { ++Owner_.liveManagers; }
    ~Manager() override { --Owner_.liveManagers; }
    std::unique_ptr<INlmConnections> GetNetworkConnections() override {
        // A failed enumeration is not counted in `enumerations`.
        if (Owner_.failEnumerate) return nullptr;
        ++Owner_.enumerations;
        return std::make_unique<Enumerator>(Owner_);
    }

private:
    FakeConnectivity& Owner_;
};

}  // namespace

std::unique_ptr<INlmManager> FakeConnectivity::CreateManager() {
    // The attempt is counted even when creation fails.
    ++creates;
    if (failCreate) return nullptr;
    return std::make_unique<Manager>(*this);
}

bool FakeRegistryReader::SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names) {
    ++reads;
    const auto it = keys.find(path);
    // An unknown key gives false and leaves `names` untouched.
    if (it == keys.end()) return false;
    names.clear();
    for (const std::u16string& name : it->second) {
        // A nonnegative failAfter truncates the list but still reports success. For example,
        // failAfter 2 with five subkeys yields the first two names. A negative value yields every
        // name.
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
