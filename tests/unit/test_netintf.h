#pragma once
// A small world for the interface-list tests: an in-memory data folder, shell, registry and
// Network List Manager, the interface table snapshot, and the errors the application would show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_files.h"
#include "fakes/fake_icons.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_netmon.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_tray.h"
#include "netmon/connectivity_map.h"
#include "netmon/interface_list.h"
#include "netmon/interface_table.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/utf.h"
#include "base/data_folder.h"
#include "base/text.h"
#include "timing/tick_timer.h"
#include "unit/reported_errors.h"

namespace pv::test {

inline constexpr char16_t kLocal[] = u"C:\\Users\\me\\AppData\\Local";
inline constexpr char16_t kDataDir[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo";
inline constexpr char16_t kIntfsFile[] = u"C:\\Users\\me\\AppData\\Local\\Pulsivo\\PvoIntfs.ini";

inline std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + EncodeUtf16Le(text); }
inline std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

class NetIntfTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetAllFakes();
        disk.AddDir(kDataDir);
        disk.specialFolders[kCsidlLocalAppData] = kLocal;
        CollectReportedErrors();
    }
    void TearDown() override {
        intfs.reset();
        connectivity.reset();
        SetErrorHandler(nullptr);
        fake::ResetAllFakes();
    }

    // The list as the program sets it up: entry and change handlers, Reset. The entry handlers
    // log the keys of the entries that joined and left, and whether a leaving one was still listed.
    TInterfaceList& MakeList() {
        intfs = std::make_unique<TInterfaceList>(snapshot, connectivity.get());
        intfs->OnEntryAdded = [this](TInterfaceEntry& e) { added.push_back(e.Key); };
        intfs->OnEntryRemoved = [this, list = intfs.get()](TInterfaceEntry& e) {
            removed.push_back(e.Key);
            bool listed = false;
            for (int i = 0; i < list->Count(); ++i) listed = listed || list->ByIndex(i) == &e;
            if (!listed) removedUnlisted = true;
        };
        intfs->OnChange = [this](TInterfaceList&) { ++changes; };
        intfs->Reset();
        return *intfs;
    }
    void SetTable(std::vector<TMibIfRow2> rows) {
        TInterfaceTable& s = snapshot.Table();
        s.NumEntries = static_cast<std::uint32_t>(rows.size());
        s.Table = std::move(rows);
    }
    static std::u16string KeyOf(const TMibIfRow2& row) { return GuidToString(row.InterfaceGuid); }
    // A row with only kind-specific counters set, so that both counter pairs see the same change.
    static TMibIfRow2 CountedRow(std::uint32_t n, std::uint64_t in = 0, std::uint64_t out = 0) {
        TMibIfRow2 r = fake::MakeRow(n);
        r.InOctets = r.InUcastOctets = in;
        r.OutOctets = r.OutUcastOctets = out;
        return r;
    }
    // Entry keys in list order.
    std::vector<std::u16string> Keys() const {
        std::vector<std::u16string> keys;
        int i = 0;
        TInterfaceEntry* e = nullptr;
        while (intfs->Next(i, e)) keys.push_back(e->Key);
        return keys;
    }
    TInterfaceEntry& All() const { return *intfs->ByIndex(0); }
    std::u16string FileText() const {
        const std::string& bytes = disk.files.at(kIntfsFile);
        EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
        return DecodeUtf16(std::string_view(bytes).substr(2), false);
    }

    fake::FakeFiles& disk = fake::Disk();
    fake::FakeShell& shell = fake::Shell();
    fake::FakeConnectivity& nlm = fake::Nlm();
    fake::FakeRegistryReader& registry = fake::Registry();
    // What the program would own besides the list: the table the passes sample, and (when a test
    // makes it before the list) the connectivity map.
    TTableSnapshot snapshot;
    std::unique_ptr<TConnectivityMap> connectivity;
    std::unique_ptr<TInterfaceList> intfs;
    int changes = 0;
    std::vector<std::u16string> added, removed;  // keys of the entries that joined and left
    bool removedUnlisted = false;                // an entry was reported gone after it left
};

}  // namespace pv::test
