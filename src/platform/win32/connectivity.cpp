// The Network List Manager (COM, main thread): the manager object, its enumerator of the current
// connections, and of each connection its adapter and its connectivity.
#include <windows.h>

#include <netlistmgr.h>
#include <objbase.h>
#include <wrl/client.h>

#include <cstring>

#include "platform/connectivity.h"
#include "platform/win32/com.h"

namespace pv {
namespace win32 {
namespace {

using Microsoft::WRL::ComPtr;

// {DCB00C01-570F-4A9B-8D69-199FDBA5723B}
constexpr CLSID kClsidNetworkListManager = {0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
// {DCB00000-570F-4A9B-8D69-199FDBA5723B}
constexpr IID kIidNetworkListManager = {0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
// In-process server, in-process handler and local server.
constexpr DWORD kClassContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
static_assert(kClassContext == 7);

class Connection : public INlmConnection {
public:
    explicit Connection(ComPtr<INetworkConnection> c) : C_(std::move(c)) {}
    bool GetAdapterId(TGuid& adapter) override {
        GUID g{};
        if (FAILED(C_->GetAdapterId(&g))) return false;
        adapter.Data1 = g.Data1;
        adapter.Data2 = g.Data2;
        adapter.Data3 = g.Data3;
        std::memcpy(adapter.Data4.data(), g.Data4, sizeof g.Data4);
        return true;
    }
    bool GetConnectivity(std::uint32_t& connectivity) override {
        NLM_CONNECTIVITY value = NLM_CONNECTIVITY_DISCONNECTED;
        if (FAILED(C_->GetConnectivity(&value))) return false;
        connectivity = static_cast<std::uint32_t>(value);
        return true;
    }

private:
    ComPtr<INetworkConnection> C_;
};

class Connections : public INlmConnections {
public:
    explicit Connections(ComPtr<IEnumNetworkConnections> e) : E_(std::move(e)) {}
    std::unique_ptr<INlmConnection> Next() override {
        ComPtr<INetworkConnection> c;
        ULONG fetched = 0;
        const HRESULT hr = E_->Next(1, c.GetAddressOf(), &fetched);
        if (hr != S_OK || fetched == 0 || !c) return nullptr;
        return std::make_unique<Connection>(std::move(c));
    }

private:
    ComPtr<IEnumNetworkConnections> E_;
};

class Manager : public INlmManager {
public:
    explicit Manager(ComPtr<INetworkListManager> m) : M_(std::move(m)) {}
    std::unique_ptr<INlmConnections> GetNetworkConnections() override {
        ComPtr<IEnumNetworkConnections> e;
        if (FAILED(M_->GetNetworkConnections(e.GetAddressOf())) || !e) return nullptr;
        return std::make_unique<Connections>(std::move(e));
    }

private:
    ComPtr<INetworkListManager> M_;
};

class Win32Connectivity : public IConnectivity {
public:
    std::unique_ptr<INlmManager> CreateManager() override {
        ComPtr<INetworkListManager> m;
        const HRESULT hr = ComCreateInstance(kClsidNetworkListManager, kClassContext, kIidNetworkListManager,
                                             reinterpret_cast<void**>(m.GetAddressOf()));
        if (FAILED(hr) || !m) return nullptr;
        return std::make_unique<Manager>(std::move(m));
    }
};

}  // namespace
}  // namespace win32

template <>
IConnectivity& DefaultService<IConnectivity>() {
    static win32::Win32Connectivity service;
    return service;
}

}  // namespace pv
